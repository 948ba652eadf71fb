/*
 * Numbers the windows under the layer roots in one pass and writes the numbers to their canvases,
 * effects and shifters. One counter goes by reference from InternalResort through SortWnd and
 * Sorter::Sort to SortingUnit::Sort, and whatever takes a slot advances it. Sorter::Awake decides
 * whether the window root or its children carry the units. Each unit keeps its last number, which
 * GetRootOrder reads back for components that place themselves between passes.
 */
#include "QZUIFramework/sorting/SortingOrder.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "QZUIFramework/sorting/PropertyObject.h"
#include "QZUIFramework/widgets/UIRoots.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SortingLayer.h"

namespace QZ::Framework {

int& SortingOrder::s_SortingLayerId = s().s_SortingLayerId;
bool& SortingOrder::m_IsSortingOrderDirty = s().m_IsSortingOrderDirty;

namespace {
bool IsRect(const engine::Transform* t) {
  return dynamic_cast<const engine::RectTransform*>(t) != nullptr;
}

bool ParsesAsTrue(const std::string& s) {
  constexpr std::string_view kTrue = "true";
  // The size test comes first because std::equal reads kTrue for the whole length of s. "TRUE"
  // matches, "true " does not.
  return s.size() == kTrue.size() &&
         std::equal(s.begin(), s.end(), kTrue.begin(), [](char a, char b) {
           // tolower is undefined for negative values other than EOF, and a plain char may hold
           // them.
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

void ApplyCanvasSorting(engine::Canvas* canvas, int layerId, int order) {
  canvas->set_overrideSorting(true);
  canvas->set_sortingLayerID(layerId);
  canvas->set_sortingOrder(order);
}

// Effects and shifters below a unit, inactive ones included. components()[0] is always the
// transform, so it is skipped without a test.
void PlaceReceivers(const engine::GameObject* go, int layerId, int order) {
  const auto& components = go->components();
  for (std::size_t i = 1; i < components.size(); ++i) {
    engine::Component* c = components[i].get();
    // The whole subtree gets the same base order: in a unit at 20 an effect gets 25 at any depth,
    // while a shifter gets 20 and adds its own offset.
    if (auto* r = dynamic_cast<ASortingInfoReceiver*>(c); r && !r->destroyed())
      r->SetSortingInfo(layerId, order + r->orderFromUnit());
  }
  for (const auto& child : go->children()) PlaceReceivers(child.get(), layerId, order);
}
}  // namespace

// -------------------------------------------------------------------------------------------------
// SortingOrder
// -------------------------------------------------------------------------------------------------
int SortingOrder::sortingLayerId() {
  if (s_SortingLayerId < 0) s_SortingLayerId = engine::SortingLayer::NameToID("UI");
  return s_SortingLayerId;
}

int SortingOrder::GetRootOrder(const engine::Transform* t) {
  // The search starts at t itself. A unit that no pass has reached yet still reports its initial
  // 0.
  for (; t; t = t->parent())
    if (IsRect(t))
      if (const auto* unit = t->GetComponent<SortingUnit>()) return unit->sortingOrder();
  return -1;
}

void SortingOrder::LastLateUpdate() {
  if (!m_IsSortingOrderDirty) return;
  // Cleared before the pass: clearing it afterwards would drop a Resort made while the pass runs.
  m_IsSortingOrderDirty = false;
  InternalResort();
}

void SortingOrder::SortWnd(engine::Transform* t, int& order) {
  if (!t) return;
  engine::GameObject* go = t->gameObject();
  // Later passes find the same Sorter, so a window's mixed setting is read once, in Sorter::Awake.
  auto* sorter = go->GetComponent<Sorter>();
  if (!sorter) sorter = go->AddComponent<Sorter>();
  if (sorter) sorter->Sort(order);
}

void SortingOrder::InternalResort() {
  int order = 0;
  for (const auto& rootRef : UIRoots::layerRoots()) {
    engine::RectTransform* root = rootRef.get();
    if (!root) continue;
    // Index loop over a live list: a mixed window's set-up may add units below, never siblings here.
    for (int i = 0; i < root->childCount(); ++i) SortWnd(root->GetChild(i), order);
  }
}

// -------------------------------------------------------------------------------------------------
// Sorter
// -------------------------------------------------------------------------------------------------
void Sorter::Awake() {
  engine::GameObject* go = gameObject();
  const auto* properties = go->GetComponent<PropertyObject>();
  const std::string* mix =
      properties ? properties->GetValue(std::string(SortingOrder::MIX_SORTINGORDER)) : nullptr;
  m_Mix = mix && ParsesAsTrue(*mix);
  // Only reported; the set-up below still runs.
  if (!IsRect(transform()))
    engine::Debug::LogError(go->name() + " SortingOrder must be attached to a RectTransform", go);
  if (m_Mix) {
    // The raycaster first: it requires the canvas.
    if (auto* raycaster = go->GetComponent<engine::GraphicRaycaster>())
      engine::DestroyImmediate(raycaster);
    if (auto* canvas = go->GetComponent<engine::Canvas>()) engine::DestroyImmediate(canvas);
    for (const auto& child : go->children())
      if (child->activeSelf() && !child->GetComponent<SortingUnit>())
        child->AddComponent<SortingUnit>();
  } else if (!go->GetComponent<SortingUnit>()) {
    go->AddComponent<SortingUnit>();
  }
}

void Sorter::Sort(int& order) {
  if (!isActiveAndEnabled()) return;
  engine::GameObject* go = gameObject();
  // A mixed root gets no unit from Awake, so it is the missing unit, not m_Mix, that leads to the
  // children.
  if (auto* unit = go->GetComponent<SortingUnit>()) {
    unit->Sort(order);
  } else {
    for (const auto& child : go->children())
      if (child->activeSelf())
        if (auto* unit = child->GetComponent<SortingUnit>()) unit->Sort(order);
  }
  // One step more than the units took: a plain window at 0 has its unit move the counter to 10 and
  // this line to 20. A mixed one starting at 40 with two units ends at 70.
  order += SortingOrder::Step;
}

// -------------------------------------------------------------------------------------------------
// SortingUnit
// -------------------------------------------------------------------------------------------------
void SortingUnit::Awake() {
  engine::GameObject* go = gameObject();
  if (!IsRect(transform())) {
    const engine::Transform* parent = transform()->parent();
    engine::Debug::LogError((parent ? parent->gameObject()->name() : std::string()) + "." +
                                go->name() + " SortingUnit must be attached to a RectTransform",
                            go);
  }
  // Canvas first, since the raycaster requires one.
  auto* canvas = go->GetComponent<engine::Canvas>();
  if (!canvas) canvas = go->AddComponent<engine::Canvas>();
  m_Canvas = canvas;
  if (!go->GetComponent<engine::GraphicRaycaster>()) go->AddComponent<engine::GraphicRaycaster>();
}

void SortingUnit::Sort(int& order) {
  if (!isActiveAndEnabled()) return;
  // Stored before the receivers are placed, so a GetRootOrder call made from there reads this
  // pass's number.
  m_SortingOrder = order;
  const int layer = SortingOrder::sortingLayerId();
  // With the canvas gone, the receivers are still placed and the slot is still taken.
  if (engine::Canvas* canvas = m_Canvas.get()) ApplyCanvasSorting(canvas, layer, order);
  PlaceReceivers(gameObject(), layer, order);
  order += SortingOrder::Step;
}

}  // namespace QZ::Framework
