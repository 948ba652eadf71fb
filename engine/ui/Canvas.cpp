/*
 * Places root canvases on the screen or in front of a camera, and finds which canvas decides a
 * nested one's sorting, scale and camera. Enabled canvases share one list, which UpdateAll walks;
 * setters that affect placement also call PlaceRoot at once. Changes to mode, camera, sorting or
 * parent call ui_detail::BumpVersion, and GetDrawList filters the cache that EnsureCache returns.
 * The parent canvas is not stored but searched for on each query.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SortingLayer.h"

namespace engine {

namespace {
std::vector<Canvas*>& enabledCanvases() {
  static std::vector<Canvas*> list;
  return list;
}
}  // namespace

// Scalers and root placement first (stretched rects depend on the canvas size), then layouts,
// then meshes (which depend on the laid-out rects).
void Canvas::UpdateAll() {
  // Raised first, so what subscribers change is still placed, laid out and rebuilt in this same
  // update.
  willRenderCanvases().Raise();
  CanvasScaler::HandleAll();
  auto& list = enabledCanvases();
  // Indexing with a fresh size() stays valid if placing one canvas leads to another being
  // appended, where an iterator could dangle. Placing here also picks up a new screen size when
  // the scale factor has not changed.
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->PlaceRoot();
  LayoutRebuilder::RebuildQueued();
  ui_detail::RebuildDirtyGraphics();
}

void Canvas::ForceUpdateCanvases() { UpdateAll(); }

const std::vector<Canvas*>& Canvas::all() { return enabledCanvases(); }

Event<>& Canvas::willRenderCanvases() {
  struct WillRender {  // subscribers belong to one engine's content
    Event<> event;
  };
  return EngineOwned<WillRender>().event;
}

void Canvas::OnEnable() {
  UIBehaviour::OnEnable();
  if (!rectTransform())
    Debug::LogWarning(
        "A Canvas needs an object made with a RectTransform (RectTransform::CreateUIObject); this "
        "one draws nothing",
        gameObject());
  enabledCanvases().push_back(this);
  Engine::RegisterFrameHook(Engine::FramePhase::WillRender, &Canvas::ForceUpdateCanvases);
  PlaceRoot();
}

void Canvas::OnDisable() {
  std::erase(enabledCanvases(), this);
  UIBehaviour::OnDisable();
}

void Canvas::OnTransformParentChanged() {
  ui_detail::BumpVersion();
  PlaceRoot();
}

void Canvas::set_renderMode(RenderMode mode) {
  if (mode == m_RenderMode) return;
  m_RenderMode = mode;
  ui_detail::BumpVersion();
  PlaceRoot();
}

void Canvas::set_worldCamera(Camera* camera) {
  m_Camera = camera;
  ui_detail::BumpVersion();
  PlaceRoot();
}

void Canvas::set_planeDistance(float d) {
  m_PlaneDistance = d;
  PlaceRoot();
}

Canvas* Canvas::parentCanvas() const {
  const Transform* t = transform();
  for (t = t ? t->parent() : nullptr; t; t = t->parent())
    if (const RectTransform* rt = RectTransform::Of(const_cast<Transform*>(t));
        rt && rt->canvasComponent())
      return rt->canvasComponent();
  return nullptr;
}

bool Canvas::isRootCanvas() const { return parentCanvas() == nullptr; }

Canvas* Canvas::rootCanvas() const {
  Canvas* c = const_cast<Canvas*>(this);
  while (Canvas* p = c->parentCanvas()) c = p;
  return c;
}

// Climbs from this canvas and stops at the first one with m_OverrideSorting, or at the root when
// none has it.
Canvas* Canvas::sortingRoot() const {
  Canvas* c = const_cast<Canvas*>(this);
  while (!c->m_OverrideSorting)
    if (Canvas* p = c->parentCanvas()) c = p;
    else break;
  return c;
}

const std::string& Canvas::sortingLayerName() const { return sortingRoot()->m_SortingLayerName; }

// Writes this canvas's own value, while the getter reads the sorting root's. On a nested canvas
// without override the name takes effect once it overrides sorting or becomes a root.
void Canvas::set_sortingLayerName(const std::string& name) {
  m_SortingLayerName = name;
  ui_detail::BumpVersion();
}

int Canvas::sortingLayerID() const { return SortingLayer::NameToID(sortingLayerName()); }

void Canvas::set_sortingLayerID(int id) {
  set_sortingLayerName(SortingLayer::IsValid(id) ? SortingLayer::IDToName(id) : "Default");
}

int Canvas::sortingOrder() const { return sortingRoot()->m_SortingOrder; }

void Canvas::set_sortingOrder(int order) {
  m_SortingOrder = order;
  ui_detail::BumpVersion();
}

void Canvas::set_overrideSorting(bool v) {
  if (v == m_OverrideSorting) return;
  m_OverrideSorting = v;
  ui_detail::BumpVersion();
}

int Canvas::sortingLayerValue() const {
  return SortingLayer::GetLayerValueFromID(sortingLayerID());
}

float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  return root->scaleFactor_;
}

void Canvas::set_scaleFactor(float f) {
  // The test !(f > 0) rejects NaN as well as zero and negatives, which matters because PlaceRoot
  // divides by the factor.
  if (!isRootCanvas() || !(f > 0) || f == scaleFactor_) return;
  scaleFactor_ = f;
  PlaceRoot();
}

const Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  switch (root->m_RenderMode) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return root->m_Camera.get();
    case RenderMode::WorldSpace:
      if (Camera* c = root->m_Camera.get()) return c;
      return Camera::main();
  }
  return nullptr;
}

void Canvas::PlaceRoot() {
  if (!isActiveAndEnabled()) return;
  RectTransform* rt = rectTransform();
  if (!rt) return;
  if (!isRootCanvas()) {
    if (!driving_) return;
    driving_ = false;
    const AuthoredRect& a = authored_;
    rt->set_anchorMin(a.anchorMin);
    rt->set_anchorMax(a.anchorMax);
    rt->set_pivot(a.pivot);
    rt->set_sizeDelta(a.sizeDelta);
    rt->set_localRotation(a.localRotation);
    rt->set_localScale(a.localScale);
    rt->set_anchoredPosition(a.anchoredPosition);
    // x and y are read back after the anchored position is set, so that only z is replaced.
    const Vector3 p = rt->localPosition();
    rt->set_localPosition({p.x, p.y, a.z});
    return;
  }
  if (m_RenderMode == RenderMode::WorldSpace) return;
  // Saved only when driving starts. Saving again on a later pass would overwrite the authored
  // values with the ones written below.
  if (!driving_) {
    driving_ = true;
    authored_ = {rt->anchorMin(),     rt->anchorMax(),        rt->pivot(),
                 rt->sizeDelta(),     rt->anchoredPosition(), rt->localPosition().z,
                 rt->localRotation(), rt->localScale()};
  }
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  const float sf = scaleFactor_;
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  rt->set_pivot({0.5f, 0.5f});
  // A 1920 by 1080 screen with factor 2 gives a 960 by 540 rect, which a world scale of 2 brings
  // back to full screen size.
  rt->set_sizeDelta({sw / sf, sh / sf});

  const Camera* cam = m_RenderMode == RenderMode::ScreenSpaceCamera ? m_Camera.get() : nullptr;
  Vector3 worldPos{sw / 2, sh / 2, 0};
  Quaternion worldRot = Quaternion::identity();
  float worldScale = sf;
  if (cam) {
    const Transform* ct = cam->transform();
    worldRot = ct->rotation();
    worldPos = ct->position() + worldRot * Vector3{0, 0, m_PlaneDistance};
    // The view is 2 * orthographicSize world units high. With size 5, sh 1000 and sf 2, the rect
    // is 500 units high at 0.02 world units each, so it spans the same 10.
    worldScale = 2 * cam->orthographicSize() / sh * sf;
  }
  // Setting only what differs keeps a still canvas from invalidating the raycast cache each frame.
  Transform* parent = rt->parent();
  // The world targets become local values by undoing the parent's rotation, scale and position, so
  // an ordinary parent object does not shift the canvas.
  const Quaternion localRot = parent ? parent->rotation().inverse() * worldRot : worldRot;
  if (!(localRot == rt->localRotation())) rt->set_localRotation(localRot);
  const Vector3 parentScale = parent ? parent->lossyScale() : Vector3::one();
  // A parent axis scaled to 0 can't be undone, so the wanted scale is used as it is instead of
  // dividing by zero.
  auto div = [](float a, float b) { return b == 0 ? a : a / b; };
  const Vector3 localScale{div(worldScale, parentScale.x), div(worldScale, parentScale.y),
                           div(worldScale, parentScale.z)};
  if (!(localScale == rt->localScale())) rt->set_localScale(localScale);
  const Vector3 localPos = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
  if (!(localPos == rt->localPosition())) rt->set_localPosition(localPos);
}

void Canvas::GetDrawList(std::vector<Graphic*>& out) const {
  out.clear();
  // Entries keep the cache's order. Comparing sorting roots means a nested canvas without override
  // returns its sorting root's whole list.
  const ui_detail::Cache& c = ui_detail::EnsureCache();
  const Canvas* root = sortingRoot();
  for (const ui_detail::GraphicEntry& e : c.graphics)
    if (e.sortingRoot == root && !e.culled && !e.hiddenMaskGraphic && !e.graphic->drawsNothing())
      out.push_back(e.graphic);
}

}  // namespace engine
