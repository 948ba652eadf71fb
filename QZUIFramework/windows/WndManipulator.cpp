/*
 * Carries out UI operations for scripts, which name their target by a window id, a node id and a
 * child name. A component call resolves the window through WndPool, then the node, then the
 * component, acts on it and keeps no pointer to it afterwards. Some window, node-creation and
 * sibling-order calls throw when the target is gone; component calls usually report the problem
 * and return a neutral value. Shader changes share one cache of materials, reached through
 * Materials(). The animation calls go through a component created on demand, and some of them are
 * handed to the scroll lists as callbacks.
 */
#include "QZUIFramework/windows/WndManipulator.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "QZUIFramework/images/ImageLoader.h"
#include "QZUIFramework/lists/GridAnimation.h"
#include "QZUIFramework/animation/UIAnimation.h"
#include "QZUIFramework/sorting/CanvasShifter.h"
#include "QZUIFramework/sorting/PropertyObject.h"
#include "QZUIFramework/sorting/RaycastTarget.h"
#include "QZUIFramework/sorting/SortingOrder.h"
#include "QZUIFramework/widgets/EventListener.h"
#include "QZUIFramework/widgets/GlobalMouseEventListener.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/widgets/UIButton.h"
#include "QZUIFramework/widgets/UICheck.h"
#include "QZUIFramework/widgets/UIEdit.h"
#include "QZUIFramework/widgets/UIText.h"
#include "QZUIFramework/windows/UIWnd.h"
#include "QZUtility/log/Common.h"
#include "engine/animation/Animation.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/Material.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "support/PrefabList.h"

namespace QZ::Framework {

namespace {

using engine::GameObject;
using L = WndLogLevel;

// Scripts hold ids; a dead one is a script error, raised with the id. Plain concatenation: the
// composite formatter's argument list trips GCC's -Wmaybe-uninitialized at -O1.
WndBase& LiveWindow(const char* operation, int32_t wndId) {
  // The id is resolved anew on each call, and the result is a reference, so callers chain straight
  // onto it without a null test. It should not be stored, as the window can be freed later by its
  // id.
  WndBase* wnd = WndPool::Get(wndId);
  if (!wnd) {
    throw std::runtime_error(std::string("WndManipulator.") + operation +
                             ": WndBase is null. wndId: " + std::to_string(wndId));
  }
  return *wnd;
}

// The float arguments of this class: a NaN or an infinity is a bad argument.
bool Finite(std::initializer_list<float> values) {
  for (const float v : values) {
    // The first bad value ends the check, so one call logs at most one message however many
    // arguments are bad. Callers run this before any lookup, which means a rejected call leaves
    // the node untouched and adds no component to it.
    if (!std::isfinite(v)) {
      Common::LogError("参数错误");
      return false;
    }
  }
  return true;
}

// Clamping comes before the narrowing cast because the cast alone would wrap: 300 would become 44,
// while here it becomes 255, and -5 becomes 0.
uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The component kinds AddComponent and SetComponentEnable accept by name.
struct ComponentKind {
  // Compared with the script's type name character for character, so case matters: "Image" matches
  // and "image" does not.
  const char* name;
  // Looks up the component without creating it; null means the object has none of this kind.
  engine::Component* (*get)(GameObject*);
  // Creates the component. AddComponent calls it only after get has returned null, so it need not
  // look for an existing one itself.
  engine::Component* (*add)(GameObject*);
};
template <class T>
engine::Component* GetKind(GameObject* go) {
  return go->GetComponent<T>();
}
template <class T>
engine::Component* AddKind(GameObject* go) {
  return go->AddComponent<T>();
}
template <class T>
constexpr ComponentKind Kind(const char* name) {
  return {name, &GetKind<T>, &AddKind<T>};
}
// To accept a new type name, add a row here; AddComponent and SetComponentEnable both read this
// table. RectTransform has its own lambdas because it is obtained through Of and Upgrade instead
// of the generic component calls. Those lambdas must stay without captures, or they no longer
// convert to plain function pointers.
constexpr ComponentKind s_ComponentTypes[] = {
    Kind<engine::Image>("Image"),
    Kind<CanvasShifter>("CanvasShifter"),
    Kind<engine::HorizontalLayoutGroup>("HorizontalLayoutGroup"),
    {"RectTransform",
     [](GameObject* go) -> engine::Component* { return engine::RectTransform::Of(go); },
     [](GameObject* go) -> engine::Component* { return engine::RectTransform::Upgrade(go); }},
    Kind<engine::VerticalLayoutGroup>("VerticalLayoutGroup"),
    Kind<engine::GridLayoutGroup>("GridLayoutGroup"),
    Kind<engine::ContentSizeFitter>("ContentSizeFitter"),
    Kind<engine::LayoutElement>("LayoutElement"),
    Kind<engine::Mask>("Mask"),
    Kind<engine::RawImage>("RawImage"),
    Kind<engine::Text>("Text"),
};

// Returns a pointer into the static table, so it stays valid and is not owned by the caller. An
// unknown name logs a warning here, so callers just stop on null.
const ComponentKind* FindKind(std::string_view typeName) {
  for (const ComponentKind& kind : s_ComponentTypes)
    if (typeName == kind.name) return &kind;
  engine::Debug::LogWarning("Type Name: " + std::string(typeName) + " not found");
  return nullptr;
}

// One shared material per shader name (s_NoArgsMaterials), for the engine's life, and the reused
// image list of Images_SetShader (s_SubImagesCache).
struct MaterialState {
  std::unordered_map<std::string, engine::Ref<engine::Material>> s_NoArgsMaterials;
  std::vector<engine::Image*> s_SubImagesCache;
};
MaterialState& Materials() { return engine::EngineOwned<MaterialState>(); }

// The material for `shaderName` ("" is the default, which is no material object); false with a
// warning for a shader no one has.
bool MaterialFor(const std::string& shaderName, engine::Material*& material) {
  material = nullptr;
  // A null material together with true is a valid answer meaning "use the default", so callers
  // must test the returned bool and not the pointer.
  if (shaderName.empty()) return true;
  // Indexing the map inserts an empty slot for a new name. Either the slot is filled below or it
  // is erased again, so no empty entry outlives the call.
  engine::Ref<engine::Material>& slot = Materials().s_NoArgsMaterials[shaderName];
  if (!slot) {
    engine::Shader* shader = engine::Shader::Find(shaderName);
    if (!shader) {
      // Removes the slot just inserted, so a later call with the same name searches for the shader
      // again. The reference `slot` is dead from here on, which is why the function returns
      // without touching it.
      Materials().s_NoArgsMaterials.erase(shaderName);
      Common::LogWarning("WndManipulator.Image_SetShader: shader not found: " + shaderName);
      return false;
    }
    slot = engine::Material::Create(shader);
  }
  // A borrowed pointer: the cache keeps the owning reference. Images given the same shader name
  // share this one object, so changing a property on it would show on all of them.
  material = slot.get();
  return true;
}

// A null material means the default. In that case the image's own material is reset along with the
// shared one, so neither of the two settings keeps an earlier choice.
void ApplyMaterial(engine::Image* image, engine::Material* material) {
  image->set_sharedMaterial(material);
  if (!material) image->set_material({});
}

// The sibling rows act on the node itself and raise when it has no object.
GameObject& NodeObject(const char* operation, int32_t wndId, int32_t nodeId) {
  // The empty child name addresses the node itself. For a dead window GetChildGameObject has
  // already logged an error before the null comes back, so that case is both logged and thrown.
  GameObject* go = WndManipulator::GetChildGameObject(wndId, nodeId, {}, L::Log);
  if (!go) {
    throw std::runtime_error(std::string("WndManipulator.") + operation + ": no object at node " +
                             std::to_string(nodeId) + " of window " + std::to_string(wndId));
  }
  return *go;
}

// Counts the object itself as well. An object without a parent is a scene root, so its siblings
// are the roots of the scene.
int32_t SiblingCount(const GameObject& go) {
  const engine::Transform* parent = go.transform()->parent();
  if (parent) return parent->childCount();
  return static_cast<int32_t>(engine::SceneManager::roots().size());
}

// The engine text label, or else the rich one; false when the object has neither.
bool MeasureText(GameObject* go, const std::string& str, bool restore, float& width,
                 float& height) {
  // Both results are zeroed before any test, so a caller that ignores the returned false still
  // reads defined numbers.
  width = height = 0;
  if (!go) return false;
  // A generic lambda, because the two label classes are handled by the same steps through the same
  // method names. The label has to carry the new string before its preferred size is read, so
  // measuring changes the label for a moment even when the old text is put back.
  auto measure = [&](auto* label) {
    std::string previous = label->text();
    label->set_text(str);
    width = label->preferredWidth();
    height = label->preferredHeight();
    // Without restore the measured string stays on the label; Text_SetTextAndGetSize relies on
    // that, while Text_GetPreferredSize asks for the old text back.
    if (restore) label->set_text(std::move(previous));
  };
  if (auto* text = go->GetComponent<engine::Text>()) measure(text);
  else if (auto* rich = go->GetComponent<engine::RichText>()) measure(rich);
  else return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------
void WndManipulator::ReportDeadWindow(std::string_view lookup, Id wndId) {
  // Builds the exception only to log it and does not throw, unlike LiveWindow. Lookups can
  // therefore return null and let the script carry on.
  Common::LogException(std::runtime_error("WndManipulator." + std::string(lookup) +
                                          ": WndBase is null. wndId: " + std::to_string(wndId)));
}

// The common first step of the node calls here. The log level is handed to the window and governs
// only a missing child; a dead window is reported whatever level was asked for, even L::None.
GameObject* WndManipulator::GetChildGameObject(Id wndId, Id rootId, Name name,
                                               WndLogLevel logLevel) {
  WndBase* wnd = WndPool::Get(wndId);
  if (!wnd) return ReportDeadWindow("GetChildGameObject", wndId), nullptr;
  return wnd->GetChildGameObject(rootId, name, logLevel);
}

// ---------------------------------------------------------------------------------------------
// Windows and nodes
// ---------------------------------------------------------------------------------------------
void WndManipulator::ShowWindow(Id wndId) { LiveWindow("ShowWindow", wndId).ShowWindow(true); }

void WndManipulator::HideWindow(Id wndId) { LiveWindow("HideWindow", wndId).HideWindow(); }

// The id goes straight to the pool without the LiveWindow check, so this function itself raises
// nothing for an id that has no window.
void WndManipulator::Destroy(Id wndId) { WndPool::Free(wndId); }

// A dead window gives NULL_ID with neither a log entry nor an exception, in contrast to
// CreateNode, which throws for the same id.
int32_t WndManipulator::GetSubWnd(Id wndId, Id nodeId, Name name) {
  WndBase* wnd = WndPool::Get(wndId);
  return wnd ? wnd->GetChildNodeId(nodeId, name, L::Log).intValue() : RAID::NULL_ID;
}

int32_t WndManipulator::CreateNode(Id wndId, Id nodeId, Name name, Name newNodeName) {
  return LiveWindow("CreateNode", wndId)
      .CreateChildGameObject(nodeId, name, newNodeName)
      .intValue();
}

// Two places in the same window are involved: nodeId and name say where the new node goes, while
// prefabRootId and prefabListName say where the PrefabList sits. A dead window throws, but a
// missing list or an unknown prefab name returns NULL_ID and creates nothing.
int32_t WndManipulator::CreateNodeFromPrefab(Id wndId, Id nodeId, Name name, Name newNodeName,
                                             Id prefabRootId, Name prefabListName,
                                             Name prefabName) {
  // Comes first so that a dead window raises an error before the list lookup, which would only log
  // it and lead to NULL_ID.
  WndBase& wnd = LiveWindow("CreateNodeFromPrefab", wndId);
  PrefabList* list = GetChildComponent<PrefabList>(wndId, prefabRootId, prefabListName, L::Warning);
  if (!list) return RAID::NULL_ID;
  const engine::Ref<engine::Template> prefab = list->GetPrefab(prefabName);
  if (!prefab) {
    engine::Debug::LogWarning("PrefabList: " + std::string(prefabListName) +
                              " not found prefab: " + std::string(prefabName));
    return RAID::NULL_ID;
  }
  return wnd.CreateChildGameObjectFromPrefab(nodeId, name, newNodeName, prefab).intValue();
}

void WndManipulator::DestroyNode(Id wndId, Id nodeId, Name name) {
  LiveWindow("DestroyNode", wndId).DestroyChildGameObject(nodeId, name);
}

// A missing child is an expected answer here, so the lookup is made with L::None to keep it from
// being logged.
bool WndManipulator::HasChild(Id wndId, Id nodeId, Name name) {
  return GetChildGameObject(wndId, nodeId, name, L::None) != nullptr;
}

bool WndManipulator::AddComponent(Id wndId, Id nodeId, Name name, Name typeName) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Warning);
  if (!go) return false;
  const ComponentKind* kind = FindKind(typeName);
  // An object that already has the component yields false, the same as an unknown name. False
  // therefore means "nothing was added" and not that the component is absent.
  if (!kind || kind->get(go)) return false;
  // A refused add (a second graphic, say) is logged by the engine and is no success.
  return kind->add(go) != nullptr;
}

void WndManipulator::SetComponentEnable(Id wndId, Id nodeId, Name name, Name typeName,
                                        bool enable) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Warning);
  if (!go) return;
  const ComponentKind* kind = FindKind(typeName);
  if (!kind) return;
  // A missing component gives a null pointer, which the cast passes on as null. Both that and a
  // component that is not a Behaviour, and so has no enabled flag, are skipped without a message.
  if (auto* behaviour = dynamic_cast<engine::Behaviour*>(kind->get(go)))
    behaviour->set_enabled(enable);
}

void WndManipulator::SendMessage(Id wndId, Id nodeId, Name name, Name message) {
  if (GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Warning))
    go->SendMessage(message);
}

void WndManipulator::SendMessageWithParam(Id wndId, Id nodeId, Name name, Name message,
                                          const std::any& param) {
  if (GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Warning))
    go->SendMessage(message, param);
}

// Returns an empty string for a missing node, a missing PropertyObject and a missing key alike, so
// a script cannot tell these from a stored empty value.
std::string WndManipulator::PropertyObject_GetValue(Id wndId, Id nodeId, Name name,
                                                    const std::string& key) {
  const PropertyObject* property = GetChildComponent<PropertyObject>(wndId, nodeId, name, L::None);
  const std::string* value = property ? property->GetValue(key) : nullptr;
  return value ? *value : std::string();
}


// ---------------------------------------------------------------------------------------------
// Showing, hiding and order of children
// ---------------------------------------------------------------------------------------------
void WndManipulator::ShowChild(Id wndId, Id nodeId, Name name) {
  if (UIWnd* wnd = GetOrAddChildComponent<UIWnd>(wndId, nodeId, name, L::Log)) {
    // The flag is set to hidden before the call, so ShowWindow starts from the hidden state even
    // when the child was already shown. Swapping these two lines would leave the child marked as
    // hidden at the end.
    wnd->set_IsShow(false);
    wnd->ShowWindow();
  }
}

// The mirror of ShowChild: the flag is first set to shown, so HideWindow starts from the shown
// state whatever the child's state was before.
void WndManipulator::HideChild(Id wndId, Id nodeId, Name name) {
  if (UIWnd* wnd = GetOrAddChildComponent<UIWnd>(wndId, nodeId, name, L::Log)) {
    wnd->set_IsShow(true);
    wnd->HideWindow();
  }
}

bool WndManipulator::GetChildShowState(Id wndId, Id nodeId, Name name) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  if (!go) return false;
  const UIWnd* wnd = go->GetComponent<UIWnd>();
  // A node without a UIWnd counts as shown, as nothing has put it under show and hide control.
  // This only reads, so asking does not add the component.
  return !wnd || wnd->IsShow();
}

void WndManipulator::SetChildAlpha(Id wndId, Id nodeId, Name name, float alpha) {
  if (!Finite({alpha})) return;
  if (UIWnd* wnd = GetOrAddChildComponent<UIWnd>(wndId, nodeId, name, L::Log))
    wnd->set_alpha(alpha);
}

// Scripts count siblings from the end, starting at 1, while the engine counts from the front,
// starting at 0. With five siblings, index 1 becomes place 4 (the last), and index 5 becomes place
// 0. Out-of-range values are clamped: 0 gives place 4 and 9 gives place 0. The upper bound is kept
// at 0 or more because std::clamp needs a range that is not reversed.
void WndManipulator::SetSiblingIndex(Id wndId, Id nodeId, int64_t index) {
  GameObject& go = NodeObject("SetSiblingIndex", wndId, nodeId);
  const int64_t count = SiblingCount(go);
  // 64 bits: count - index must not wrap for any index a script can pass.
  const int64_t place = std::clamp<int64_t>(count - index, 0, std::max<int64_t>(count - 1, 0));
  go.transform()->SetSiblingIndex(static_cast<int>(place));
  // Runs after the move, so that the sorting pass sees the new sibling order.
  SortingOrder::Resort();
}

int32_t WndManipulator::GetSiblingCount(Id wndId, Id nodeId) {
  return SiblingCount(NodeObject("GetSiblingCount", wndId, nodeId));
}

// The inverse of SetSiblingIndex: with five siblings the engine's last place, 4, is reported as 1
// and its first, 0, as 5. Change the two together, or a script that writes back an index it has
// read will move the node.
int32_t WndManipulator::GetSiblingIndex(Id wndId, Id nodeId) {
  const GameObject& go = NodeObject("GetSiblingIndex", wndId, nodeId);
  return SiblingCount(go) - go.transform()->GetSiblingIndex();
}

void WndManipulator::CanvasShifter_SetOffset(Id wndId, Id nodeId, Name name, int32_t offset) {
  if (CanvasShifter* shifter = GetChildComponent<CanvasShifter>(wndId, nodeId, name, L::Log))
    shifter->SetSortingOrderOffset(offset);
}

// The UIWnd is added when absent even if isBlock is false, so this call can leave a new component
// on the node.
void WndManipulator::RaycastBlocker_SetBlock(Id wndId, Id nodeId, Name name, bool isBlock) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  if (!go) return;
  UIWnd* wnd = go->GetComponent<UIWnd>();
  if (!wnd) wnd = go->AddComponent<UIWnd>();
  if (wnd) wnd->SetBlock(isBlock);
}

// ---------------------------------------------------------------------------------------------
// Pointer input
// ---------------------------------------------------------------------------------------------
void WndManipulator::SetClickListener(Id wndId, Id nodeId, Name name, Action action,
                                      int32_t raycastTargetAction) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  if (!go) return;
  engine::Graphic* graphic = go->GetComponent<engine::Graphic>();
  // A node with no graphic at all receives a RaycastTarget in the clear colour to serve as its
  // graphic. If that add fails, the raycast setting below is skipped but the listener is still
  // installed.
  if (!graphic) {
    auto* target = go->AddComponent<RaycastTarget>();
    if (target) target->set_color(engine::Color::clear());
    graphic = target;
  }
  // 1 turns the raycast target on and 2 turns it off; any other value leaves the graphic's present
  // setting alone.
  if (graphic && raycastTargetAction == 1) graphic->set_raycastTarget(true);
  else if (graphic && raycastTargetAction == 2) graphic->set_raycastTarget(false);
  EventListener* listener = go->GetComponent<EventListener>();
  if (!listener) listener = go->AddComponent<EventListener>();
  // Assignment replaces the earlier handler, so a node has one click action set through this call
  // and repeated calls do not pile up.
  if (listener) listener->OnClick = std::move(action);
}

void WndManipulator::GlobalMouseEvent_SetOnDown(Id wndId, Id nodeId, Name name, BoolAction onDown) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  if (!go) return;
  auto* listener = go->GetComponent<GlobalMouseEventListener>();
  if (!listener) listener = go->AddComponent<GlobalMouseEventListener>();
  if (!listener) return;
  // Must be read before the move on the next line, since a moved-from callback can no longer be
  // relied on to tell whether it was set.
  const bool set = IsCallbackSet(onDown);
  listener->_onGlobalMouseDown = std::move(onDown);
  // The component follows the callback: passing an unset one disables the listener but leaves it
  // on the node, ready to be enabled by a later call.
  listener->set_enabled(set);
}

// ---------------------------------------------------------------------------------------------
// Graphics and images
// ---------------------------------------------------------------------------------------------
void WndManipulator::Graphic_SetRaycastTarget(Id wndId, Id nodeId, Name name, bool raycastTarget) {
  if (auto* graphic = GetChildComponent<engine::Graphic>(wndId, nodeId, name, L::Log))
    graphic->set_raycastTarget(raycastTarget);
}

// One NaN or infinity among the four channels rejects the whole colour, so no partly updated
// colour is set. Finite values are passed on without clamping, unlike in Graphic_SetColor32.
void WndManipulator::Graphic_SetColorFloat(Id wndId, Id nodeId, Name name, float r, float g,
                                           float b, float a) {
  if (!Finite({r, g, b, a})) return;
  if (auto* graphic = GetChildComponent<engine::Graphic>(wndId, nodeId, name, L::Log))
    graphic->set_color({r, g, b, a});
}

// Each channel is an integer meant for 0 to 255 and is clamped to that range, so (300, -5, 128,
// 255) is set as (255, 0, 128, 255).
void WndManipulator::Graphic_SetColor32(Id wndId, Id nodeId, Name name, int32_t r, int32_t g,
                                        int32_t b, int32_t a) {
  if (auto* graphic = GetChildComponent<engine::Graphic>(wndId, nodeId, name, L::Log)) {
    graphic->set_color(
        engine::Color32{ClampByte(r), ClampByte(g), ClampByte(b), ClampByte(a)}.ToColor());
  }
}

bool WndManipulator::Graphic_TryGetColorFloat(Id wndId, Id nodeId, Name name, float& r, float& g,
                                              float& b, float& a) {
  // The outputs are cleared first, so on false they hold zeros and not the caller's old values.
  r = g = b = a = 0;
  const auto* graphic = GetChildComponent<engine::Graphic>(wndId, nodeId, name, L::Log);
  if (!graphic) return false;
  const engine::Color c = graphic->color();
  r = c.r, g = c.g, b = c.b, a = c.a;
  return true;
}

bool WndManipulator::Graphic_TryGetColor32(Id wndId, Id nodeId, Name name, int32_t& r, int32_t& g,
                                           int32_t& b, int32_t& a) {
  r = g = b = a = 0;
  const auto* graphic = GetChildComponent<engine::Graphic>(wndId, nodeId, name, L::Log);
  if (!graphic) return false;
  const engine::Color32 c = engine::Color32::FromColor(graphic->color());
  r = c.r, g = c.g, b = c.b, a = c.a;
  return true;
}

void WndManipulator::Image_SetFillAmount(Id wndId, Id nodeId, Name name, float fillAmount) {
  if (!Finite({fillAmount})) return;
  if (auto* image = GetChildComponent<engine::Image>(wndId, nodeId, name, L::Log))
    image->set_fillAmount(fillAmount);
}

void WndManipulator::Image_SetShader(Id wndId, Id nodeId, Name name,
                                     const std::string& shaderName) {
  auto* image = GetChildComponent<engine::Image>(wndId, nodeId, name, L::Log);
  engine::Material* material = nullptr;
  // The image is tested first, so a missing image neither looks up a shader nor adds a material to
  // the cache. An unknown shader leaves the image's current material in place.
  if (image && MaterialFor(shaderName, material)) ApplyMaterial(image, material);
}

void WndManipulator::Image_SetImage(Id wndId, Id nodeId, Name name, const std::string& path,
                                    Action onComplete) {
  auto* image = GetChildComponent<engine::Image>(wndId, nodeId, name, L::Log);
  if (!image) return;
  // The loader is looked up before one is added, so repeated calls on the same image go through
  // the same ImageLoader.
  auto* loader = image->GetComponent<ImageLoader>();
  if (!loader) loader = image->gameObject()->AddComponent<ImageLoader>();
  loader->SetImage(path, std::move(onComplete));
}

// Applies the shader to the images found under the node. The material is resolved once before the
// search, so an unknown shader gives one warning and changes no image.
void WndManipulator::Images_SetShader(Id wndId, Id nodeId, Name name,
                                      const std::string& shaderName) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  engine::Material* material = nullptr;
  if (!go || !MaterialFor(shaderName, material)) return;
  std::vector<engine::Image*>& images = Materials().s_SubImagesCache;
  go->GetComponentsInChildren(images);
  for (engine::Image* image : images) ApplyMaterial(image, material);
  // The list is shared by all calls and holds raw pointers, so it must not keep them once the
  // images may be destroyed. Clearing a vector keeps its capacity, which lets the next call reuse
  // the memory.
  images.clear();
}

void WndManipulator::Mask_SetShowMaskGraphic(Id wndId, Id nodeId, Name name, bool show) {
  if (auto* mask = GetOrAddChildComponent<engine::Mask>(wndId, nodeId, name, L::Log))
    mask->set_showMaskGraphic(show);
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling
// ---------------------------------------------------------------------------------------------
void WndManipulator::LayoutElement_IgnoreLayout(Id wndId, Id nodeId, Name name) {
  if (auto* element = GetOrAddChildComponent<engine::LayoutElement>(wndId, nodeId, name, L::Log))
    element->set_ignoreLayout(true);
}

// Uses a plain lookup where LayoutElement_IgnoreLayout uses the get-or-add one: a node without a
// LayoutElement has no ignore flag to clear, so none is created.
void WndManipulator::LayoutElement_RestoreLayout(Id wndId, Id nodeId, Name name) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  if (auto* element = go ? go->GetComponent<engine::LayoutElement>() : nullptr)
    element->set_ignoreLayout(false);
}

void WndManipulator::ForceRebuildLayoutImmediate(Id wndId, Id nodeId, Name name) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  if (engine::RectTransform* rt = engine::RectTransform::Of(go))
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
}

void WndManipulator::LayoutGroup(Id wndId, Id nodeId, Name name) {
  GetChildComponent<engine::HorizontalOrVerticalLayoutGroup>(wndId, nodeId, name, L::Log);
}

void WndManipulator::ScrollRect_SetScroll(Id wndId, Id nodeId, Name name, bool horizontal,
                                          bool vertical) {
  if (auto* scroll = GetChildComponent<engine::ScrollRect>(wndId, nodeId, name, L::Log)) {
    scroll->set_horizontal(horizontal);
    scroll->set_vertical(vertical);
  }
}

void WndManipulator::ScrollRect_SetInertia(Id wndId, Id nodeId, Name name, bool inertia) {
  if (auto* scroll = GetChildComponent<engine::ScrollRect>(wndId, nodeId, name, L::Log))
    scroll->set_inertia(inertia);
}

// ---------------------------------------------------------------------------------------------
// Engine controls
// ---------------------------------------------------------------------------------------------
void WndManipulator::Button_SetInteractable(Id wndId, Id nodeId, Name name, bool interactable) {
  // Acts on the engine's Button component, whereas Button_Init and Button_SetText act on the
  // UIButton widget. A node with only one of the two answers only its own calls.
  if (auto* button = GetChildComponent<engine::Button>(wndId, nodeId, name, L::Log))
    button->set_interactable(interactable);
}

void WndManipulator::Slider_SetOnValueChanged(Id wndId, Id nodeId, Name name, FloatAction action) {
  auto* slider = GetChildComponent<engine::Slider>(wndId, nodeId, name, L::Log);
  if (!slider) return;
  // Removing the old listeners first makes this a replacement; without it each call would add one
  // more. It also drops listeners attached to this slider by other code.
  slider->onValueChanged().RemoveAllListeners();
  slider->onValueChanged().AddListener(std::move(action));
}

void WndManipulator::Slider_SetValue(Id wndId, Id nodeId, Name name, float value) {
  if (!Finite({value})) return;
  if (auto* slider = GetChildComponent<engine::Slider>(wndId, nodeId, name, L::Log))
    slider->set_value(value);
}

bool WndManipulator::Slider_TryGetValue(Id wndId, Id nodeId, Name name, float& value) {
  // Cleared first, so the caller gets 0 with false. A slider standing at 0 gives the same number
  // with true, so only the result tells them apart.
  value = 0;
  const auto* slider = GetChildComponent<engine::Slider>(wndId, nodeId, name, L::Log);
  if (!slider) return false;
  value = slider->value();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Engine text labels
// ---------------------------------------------------------------------------------------------
bool WndManipulator::Text_SetTextAndGetSize(Id wndId, Id nodeId, Name name, const std::string& str,
                                            float& width, float& height) {
  return MeasureText(GetChildGameObject(wndId, nodeId, name, L::Log), str, false, width, height);
}

// Answers how large the label would be with this text and then puts the old text back, whereas
// Text_SetTextAndGetSize leaves the new text in place.
bool WndManipulator::Text_GetPreferredSize(Id wndId, Id nodeId, Name name, const std::string& str,
                                           float& width, float& height) {
  return MeasureText(GetChildGameObject(wndId, nodeId, name, L::Log), str, true, width, height);
}

// ---------------------------------------------------------------------------------------------
// Widgets
// ---------------------------------------------------------------------------------------------
void WndManipulator::Button_Init(Id wndId, Id nodeId, Name name, Action onClick) {
  if (auto* button = GetChildComponent<UIButton>(wndId, nodeId, name, L::Log))
    button->set_listener(std::move(onClick));
}

void WndManipulator::Button_SetText(Id wndId, Id nodeId, Name name, const std::string& text) {
  auto* button = GetChildComponent<UIButton>(wndId, nodeId, name, L::Log);
  if (UIText* label = button ? button->uiText() : nullptr) label->set_text(text);
}

void WndManipulator::Check_AddListener(Id wndId, Id nodeId, Name name, BoolAction listener) {
  if (auto* check = GetChildComponent<UICheck>(wndId, nodeId, name, L::Log))
    check->set_listener(std::move(listener));
}

void WndManipulator::Check_SetCheck(Id wndId, Id nodeId, Name name, bool isOn,
                                    bool suppressCallback) {
  if (auto* check = GetChildComponent<UICheck>(wndId, nodeId, name, L::Log))
    check->SetCheck(isOn, suppressCallback);
}

void WndManipulator::CheckGroup_AddListener(Id wndId, Id nodeId, Name name,
                                            const std::string& check, BoolAction listener) {
  if (auto* group = GetChildComponent<UICheckGroup>(wndId, nodeId, name, L::Log))
    group->AddListener(check, std::move(listener));
}

void WndManipulator::CheckGroup_SetCheck(Id wndId, Id nodeId, Name name, const std::string& check,
                                         bool isOn, bool suppressCallback) {
  if (auto* group = GetChildComponent<UICheckGroup>(wndId, nodeId, name, L::Log))
    group->SetCheck(check, isOn, suppressCallback);
}

std::string WndManipulator::Edit_GetText(Id wndId, Id nodeId, Name name) {
  auto* edit = GetChildComponent<UIEdit>(wndId, nodeId, name, L::Log);
  return edit ? edit->text() : std::string();
}

// Accepts optional blanks at both ends, one optional sign and then decimal digits only. " -42 "
// gives -42 and "+7" gives 7, while "12a", "1.5", "- 5", "-" and an empty text all give 0. A
// result of 0 therefore does not show whether the text was a number.
int32_t WndManipulator::ParseNum(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches both blank text and a lone sign, neither of which has a digit to read.
  if (text.empty()) return 0;
  for (const char c : text)
    if (c < '0' || c > '9') return 0;
  // In 64 bits with the sign, so that -2147483648 parses and anything beyond 32 bits gives 0.
  uint64_t value = 0;
  // The limit is tested after each digit, so the value is at most 2147483648 when the next digit
  // arrives. Ten times that plus nine is far below the 64-bit limit, so digit strings of any
  // length cannot overflow.
  for (const char c : text) {
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 2147483648ull) return 0;
  }
  // The loop lets 2147483648 through because it is valid with a minus sign. Without one it is one
  // too large for int32_t and gives 0 here.
  if (!negative && value > 2147483647ull) return 0;
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(value))
                  : static_cast<int32_t>(value);
}

// A missing edit field reads as empty text, so it too comes out as 0.
int32_t WndManipulator::Edit_GetNum(Id wndId, Id nodeId, Name name) {
  return ParseNum(Edit_GetText(wndId, nodeId, name));
}

void WndManipulator::Edit_SetText(Id wndId, Id nodeId, Name name, const std::string& text,
                                  bool suppressCallback) {
  if (auto* edit = GetChildComponent<UIEdit>(wndId, nodeId, name, L::Log))
    edit->SetText(text, suppressCallback);
}

void WndManipulator::Edit_SetListener(Id wndId, Id nodeId, Name name, StringAction listener) {
  if (auto* edit = GetChildComponent<UIEdit>(wndId, nodeId, name, L::Log))
    edit->set_callback(std::move(listener));
}

bool WndManipulator::Edit_TryGetCharactorLimit(Id wndId, Id nodeId, Name name, int32_t& limit) {
  limit = 0;
  auto* edit = GetChildComponent<UIEdit>(wndId, nodeId, name, L::Log);
  if (!edit) return false;
  limit = edit->charactorLimit();
  return true;
}

void WndManipulator::Edit_SetCharactorLimit(Id wndId, Id nodeId, Name name, int32_t limit) {
  if (auto* edit = GetChildComponent<UIEdit>(wndId, nodeId, name, L::Log))
    edit->set_charactorLimit(limit);
}

void WndManipulator::Edit_SetOnCharactorLimit(Id wndId, Id nodeId, Name name, Action listener) {
  if (auto* edit = GetChildComponent<UIEdit>(wndId, nodeId, name, L::Log))
    edit->set_onCharactorLimit(std::move(listener));
}

// ---------------------------------------------------------------------------------------------
// Widget texts
// ---------------------------------------------------------------------------------------------
void WndManipulator::SetText(Id wndId, Id nodeId, Name name, const std::string& text) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  if (!go) return;
  // The first widget found in this order receives the text and the others are left alone, so a
  // node with both a UIText and a UIButton changes only the UIText. A button passes the text to
  // its own label, if it has one. A node with none of the four is ignored without a message.
  if (auto* label = go->GetComponent<UIText>()) label->set_text(text);
  else if (auto* edit = go->GetComponent<UIEdit>()) edit->set_text(text);
  else if (auto* glyphane = go->GetComponent<UIGlyphane>()) glyphane->set_text(text);
  else if (auto* button = go->GetComponent<UIButton>()) {
    if (UIText* buttonLabel = button->uiText()) buttonLabel->set_text(text);
  }
}

void WndManipulator::Text_SetText(Id wndId, Id nodeId, Name name, const std::string& text) {
  if (auto* label = GetChildComponent<UIText>(wndId, nodeId, name, L::Log)) label->set_text(text);
}

void WndManipulator::Glyphane_SetText(Id wndId, Id nodeId, Name name, const std::string& text) {
  if (auto* label = GetChildComponent<UIGlyphane>(wndId, nodeId, name, L::Log))
    label->set_text(text);
}

void WndManipulator::Text_SetColor(Id wndId, Id nodeId, Name name, int32_t r, int32_t g, int32_t b,
                                   int32_t a) {
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  if (!go) return;
  const engine::Color color =
      engine::Color32{ClampByte(r), ClampByte(g), ClampByte(b), ClampByte(a)}.ToColor();
  // UIText takes precedence over UIGlyphane, and only one of them is coloured. Edit fields and
  // buttons are not handled here, unlike in SetText.
  if (auto* label = go->GetComponent<UIText>()) label->set_color(color);
  else if (auto* glyphane = go->GetComponent<UIGlyphane>()) glyphane->set_color(color);
}

// Packs the colour into a string of exactly four raw bytes in the order r, g, b, a. Opaque red is
// the bytes 255, 0, 0, 255, so the result can contain zero bytes and must be read by its length
// and not as C text.
std::string WndManipulator::Text_GetColor(Id wndId, Id nodeId, Name name) {
  auto* label = GetChildComponent<UIText>(wndId, nodeId, name, L::Log);
  // A missing label throws here, where the setters just return, because no four-byte result could
  // stand for "no label".
  if (!label) throw std::runtime_error("UIText组件不存在");
  const engine::Color32 c = engine::Color32::FromColor(label->color());
  return std::string{static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b),
                     static_cast<char>(c.a)};
}

// ---------------------------------------------------------------------------------------------
// Clip animation
// ---------------------------------------------------------------------------------------------
UIAnimation* WndManipulator::GetUIAnimation(Id wndId, Id nodeId, Name name) {
  // Finds the UIAnimation or creates it, so even a stop, speed or sample call can leave new
  // components on the node. Callers test the result, since it is null when the node is missing or
  // the component could not be added.
  GameObject* go = GetChildGameObject(wndId, nodeId, name, L::Log);
  if (!go) return nullptr;
  if (auto* ui = go->GetComponent<UIAnimation>()) return ui;
  // The engine animation first: UIAnimation takes its clips when it is made.
  if (!go->GetComponent<engine::Animation>()) go->AddComponent<engine::Animation>();
  return go->AddComponent<UIAnimation>();
}

// Gives ScrollList a table of functions through which it can drive grid animations without calling
// this class by name. The lambdas capture nothing and receive the window and node ids on each
// call, so no object has to outlive the table.
void WndManipulator::InstallGridAnimationRows() {
  ScrollList::GridAnimationRows rows;
  rows.hasClip = [](Id wnd, Id node, std::string_view path, std::string_view clip) {
    // The clip name arrives as a view and is copied into a string because the animation calls take
    // a std::string reference. The temporary lasts until the call returns.
    return Animation_Contains(wnd, node, path, std::string(clip));
  };
  rows.sampleAt = [](Id wnd, Id node, std::string_view path, std::string_view clip, float time) {
    Animation_SampleAt(wnd, node, path, std::string(clip), time);
  };
  rows.playAndCallbackEnd = [](Id wnd, Id node, std::string_view path, std::string_view clip) {
    // The rows interface has no parameter for a callback, so an empty action is passed on.
    Animation_PlayAndCallbackEnd(wnd, node, path, std::string(clip), {});
  };
  rows.sample = [](Id wnd, Id node, std::string_view path) { Animation_Sample(wnd, node, path); };
  rows.stop = [](Id wnd, Id node, std::string_view path) { Animation_Stop(wnd, node, path); };
  ScrollList::SetGridAnimationRows(rows);
}

// Asks the engine animation directly instead of using GetUIAnimation, so a query does not add
// components. A node without an Animation simply contains no clip.
bool WndManipulator::Animation_Contains(Id wndId, Id nodeId, Name name,
                                        const std::string& animName) {
  const auto* animation = GetChildComponent<engine::Animation>(wndId, nodeId, name, L::Log);
  return animation && animation->GetState(animName);
}

// The time says when the action is due and is passed on unchanged; the rewriting of -1 belongs to
// Animation_State_Play alone. The action is registered with the Once event type.
void WndManipulator::Animation_Play(Id wndId, Id nodeId, Name name, const std::string& animName,
                                    Action action, float time) {
  if (UIAnimation* ui = GetUIAnimation(wndId, nodeId, name))
    ui->Play(animName, time, std::move(action), AnimationTrackEventType::Once);
}

void WndManipulator::Animation_PlayAndCallbackEnd(Id wndId, Id nodeId, Name name,
                                                  const std::string& animName, Action action) {
  // The same path as Animation_Play, with the clip's end as the callback time.
  Animation_Play(wndId, nodeId, name, animName, std::move(action), UIAnimation::kClipEnd);
}

void WndManipulator::Animation_State_Play(Id wndId, Id nodeId, Name name,
                                          const std::string& animName, Action action, float time) {
  // Exactly -1 is the "clip's end" of this row; every other time (other negatives included) is an
  // ordinary callback time.
  if (time == -1.0f) time = UIAnimation::kClipEnd;
  if (UIAnimation* ui = GetUIAnimation(wndId, nodeId, name))
    ui->PlayState(animName, time, std::move(action), AnimationTrackEventType::Once);
}

void WndManipulator::Animation_State_Stop(Id wndId, Id nodeId, Name name,
                                          const std::string& animName) {
  if (UIAnimation* ui = GetUIAnimation(wndId, nodeId, name)) ui->StopState(animName);
}

void WndManipulator::Animation_State_SetSpeed(Id wndId, Id nodeId, Name name,
                                              const std::string& animName, float speed) {
  if (UIAnimation* ui = GetUIAnimation(wndId, nodeId, name)) ui->SetStateSpeed(animName, speed);
}

void WndManipulator::Animation_Stop(Id wndId, Id nodeId, Name name) {
  if (UIAnimation* ui = GetUIAnimation(wndId, nodeId, name)) ui->Stop();
}

void WndManipulator::Animation_SetSpeed(Id wndId, Id nodeId, Name name, float speed) {
  if (UIAnimation* ui = GetUIAnimation(wndId, nodeId, name)) ui->SetSpeed(speed);
}

void WndManipulator::Animation_Sample(Id wndId, Id nodeId, Name name) {
  if (UIAnimation* ui = GetUIAnimation(wndId, nodeId, name)) ui->Sample();
}

void WndManipulator::Animation_SampleAt(Id wndId, Id nodeId, Name name, const std::string& animName,
                                        float time) {
  if (UIAnimation* ui = GetUIAnimation(wndId, nodeId, name)) ui->Sample(animName, time);
}

// False covers a missing node as well as a UIAnimation that reports no current playback time. The
// output is set to 0 first, so it is defined when the node is missing.
bool WndManipulator::Animation_TryGetPlaybackTime(Id wndId, Id nodeId, Name name, float& time) {
  time = 0;
  UIAnimation* ui = GetUIAnimation(wndId, nodeId, name);
  return ui && ui->TryGetCurrentPlaybackTime(time);
}

}  // namespace QZ::Framework
