// The engine's UI types: rect transforms, canvases, canvas groups, the graphics (Image, RawImage,
// Text) and the controls (Button, Toggle, ToggleGroup, Slider, InputField, ScrollRect), with their
// listener lists.
//
// A control's event (button.onClick, toggle.onValueChanged, ...) reads as a listener object bound
// to the control: AddListener(fn) / AddListener(delegate(fn, self)), RemoveListener(fn),
// RemoveAllListeners(), Invoke(...), listenerCount. Listeners are plain callbacks of the registered
// signatures (void(), void(bool), void(float), void(string)), kept while the control lives; a Lua
// error in one is logged and the others still run. Using the object after its control is destroyed
// raises.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/input/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/graphics/Material.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Components.h"
#include "shell/exports/engine/Values.h"

namespace qz::lua {

namespace {
using namespace engine;

// ---- listener lists -----------------------------------------------------------------------------

// A control's ControlEvent<A...> as scripts hold it. Scripts pass callbacks of the decayed
// signature (a string by value where the control passes a const reference); where the two differ
// each listener is wrapped, and `wrapped_` remembers which wrapper belongs to which callback so
// RemoveListener finds it again.
template <class... A>
class ListenerEvent {
 public:
  using Event = ControlEvent<A...>;
  using Handler = typename Event::Handler;
  using Callback = Delegate<void(std::decay_t<A>...)>;

  ListenerEvent(Object* owner, Event* event) : owner_(owner), event_(event) {}

  void AddListener(Callback callback) {
    if (!callback || callback.IsNoOp()) return;
    Event& e = event();
    if constexpr (std::is_same_v<Callback, Handler>) {
      e.AddListener(std::move(callback));
    } else {
      Handler handler =
          Handler::Bind(owner_.get(), [callback](const A&... args) { callback(args...); });
      Wrapped().push_back({event_, owner_, callback, handler});
      e.AddListener(std::move(handler));
    }
  }
  void RemoveListener(Callback callback) {
    Event& e = event();
    if constexpr (std::is_same_v<Callback, Handler>) {
      e.RemoveListener(callback);
    } else {
      auto& wrapped = Wrapped();
      for (auto it = wrapped.rbegin(); it != wrapped.rend(); ++it) {
        if (it->event == event_ && it->owner == owner_ && it->callback == callback) {
          e.RemoveListener(it->handler);
          wrapped.erase(std::next(it).base());
          return;
        }
      }
    }
  }
  void RemoveAllListeners() {
    event().RemoveAllListeners();
    if constexpr (!std::is_same_v<Callback, Handler>)
      std::erase_if(Wrapped(), [this](const Entry& w) { return w.event == event_; });
  }
  void Invoke(std::decay_t<A>... args) { event().Invoke(args...); }
  int listenerCount() const { return static_cast<int>(event().listenerCount()); }

 private:
  struct Entry {
    const Event* event;
    Ref<Object> owner;
    Callback callback;
    Handler handler;
  };
  // Entries of destroyed controls go at the next use (their event's memory may be reused).
  static std::vector<Entry>& Wrapped() {
    static std::vector<Entry> entries;
    std::erase_if(entries, [](const Entry& w) { return !w.owner; });
    return entries;
  }
  Event& event() const {
    if (!owner_) throw std::runtime_error("the control of this event has been destroyed");
    return *event_;
  }

  Ref<Object> owner_;
  Event* event_;
};

template <class... A>
void RegisterListenerEvent(LuaState& state, const char* name) {
  using E = ListenerEvent<A...>;
  state.Class<E>(name)
      .template Method<&E::AddListener>("AddListener")
      .template Method<&E::RemoveListener>("RemoveListener")
      .template Method<&E::RemoveAllListeners>("RemoveAllListeners")
      .template Method<&E::Invoke>("Invoke")
      .template Property<&E::listenerCount>("listenerCount");
}

template <auto Member, class C, class... A>
std::shared_ptr<ListenerEvent<A...>> EventOf(C& control) {
  return std::make_shared<ListenerEvent<A...>>(&control, &(control.*Member)());
}

// ---- rect transforms ----------------------------------------------------------------------------

std::vector<Vector3> WorldCorners(const RectTransform& rt) {
  Vector3 corners[4];
  rt.GetWorldCorners(corners);
  return {corners, corners + 4};
}
std::vector<Vector3> LocalCorners(const RectTransform& rt) {
  Vector3 corners[4];
  rt.GetLocalCorners(corners);
  return {corners, corners + 4};
}
/*# RectTransform.CreateUIObject(name [, parent]) -> GameObject — a new active object with a
    RectTransform (anchors and pivot centred, size 100 x 100), under the Transform parent when
    given. */
GameObject* CreateUIObject(std::string name, Transform* parent) {
  return RectTransform::CreateUIObject(std::move(name), parent);
}

/*# RectTransformUtility.WorldToScreenPoint(camera, world) -> Vector2 — screen pixels (origin
    bottom-left); a nil camera takes world x, y as pixels (overlay canvases). */
Vector2 WorldToScreen(Camera* cam, Vector3 world) { return WorldToScreenPoint(cam, world); }
/*# RectTransformUtility.RectangleContainsScreenPoint(rt, screen [, camera]) -> bool */
bool ContainsScreenPoint(const RectTransform& rt, Vector2 screen, Camera* cam) {
  return RectangleContainsScreenPoint(rt, screen, cam);
}
/*# RectTransformUtility.ScreenPointToLocalPointInRectangle(rt, screen [, camera]) -> ok, local —
    the point relative to rt's pivot; ok false (local (0, 0)) when the rect is seen edge-on. */
bool ScreenToLocal(const RectTransform& rt, Vector2 screen, Camera* cam, Vector2& local) {
  return ScreenPointToLocalPointInRectangle(rt, screen, cam, local);
}
/*# RectTransformUtility.ScreenPointToWorldPointInRectangle(rt, screen [, camera]) -> ok, world */
bool ScreenToWorld(const RectTransform& rt, Vector2 screen, Camera* cam, Vector3& world) {
  return ScreenPointToWorldPointInRectangle(rt, screen, cam, world);
}
struct RectTransformUtility {};

// ---- graphics and controls ----------------------------------------------------------------------

Sprite* ImageSprite(const Image& image) { return image.sprite(); }
void SetImageSprite(Image& image, Sprite* sprite) { image.set_sprite(sprite); }
Texture2D* RawTexture(const RawImage& image) { return image.texture(); }
void SetRawTexture(RawImage& image, Texture2D* texture) { image.set_texture(texture); }
void SetMaterial(Graphic& g, std::string name) { g.set_material(std::move(name)); }
void SetText(Text& t, std::string text) { t.set_text(std::move(text)); }
void SetInputText(InputField& f, std::string text) { f.set_text(std::move(text)); }
void SetInputTextSilently(InputField& f, std::string text) {
  f.SetTextWithoutNotify(std::move(text));
}
std::vector<Toggle*> ActiveToggles(const ToggleGroup& g) { return g.ActiveToggles(); }
void SetAllTogglesOff(ToggleGroup& g, std::optional<bool> sendCallback) {
  g.SetAllTogglesOff(sendCallback.value_or(true));
}
}  // namespace

void OpenEngineUi(LuaState& state) {
  /*# UIEvent — a control's event without arguments (Button.onClick, InputField.onCharacterLimit):
      AddListener(fn) (a function added twice is called twice; nil does nothing), RemoveListener(fn)
      (its latest registration), RemoveAllListeners(), Invoke() (calls the listeners now),
      listenerCount (read only). Any of them raises once the control is destroyed. */
  /*# UIEventBool — the same with listeners(isOn) (Toggle.onValueChanged): AddListener,
      RemoveListener, RemoveAllListeners, Invoke(isOn), listenerCount. */
  /*# UIEventFloat — the same with listeners(value) (Slider.onValueChanged): AddListener,
      RemoveListener, RemoveAllListeners, Invoke(value), listenerCount. */
  /*# UIEventString — the same with listeners(text) (InputField.onValueChanged, onEndEdit):
      AddListener, RemoveListener, RemoveAllListeners, Invoke(text), listenerCount. */
  RegisterListenerEvent<>(state, "UIEvent");
  RegisterListenerEvent<bool>(state, "UIEventBool");
  RegisterListenerEvent<float>(state, "UIEventFloat");
  RegisterListenerEvent<const std::string&>(state, "UIEventString");

  /*# RectTransform — the transform of UI objects (a Transform). anchorMin, anchorMax, pivot,
      sizeDelta, anchoredPosition, offsetMin, offsetMax (Vector2, read/write), anchoredPosition3D
      (Vector3, read/write), rect (Rect local to the pivot, read only);
      SetSizeWithCurrentAnchors(axis, size) (axis 0 horizontal, 1 vertical),
      SetInsetAndSizeFromParentEdge(edge, inset, size) (edge 0 left, 1 right, 2 top, 3 bottom),
      GetWorldCorners() / GetLocalCorners() -> 4 Vector3 (bottom-left, top-left, top-right,
      bottom-right); static CreateUIObject(name [, parent]). Setting pivot keeps the anchored
      position. */
  EngineClass<RectTransform, Transform>(state, "RectTransform")
      .Property<&RectTransform::anchorMin, &RectTransform::set_anchorMin>("anchorMin")
      .Property<&RectTransform::anchorMax, &RectTransform::set_anchorMax>("anchorMax")
      .Property<&RectTransform::pivot, &RectTransform::set_pivot>("pivot")
      .Property<&RectTransform::sizeDelta, &RectTransform::set_sizeDelta>("sizeDelta")
      .Property<&RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition>(
          "anchoredPosition")
      .Property<&RectTransform::anchoredPosition3D, &RectTransform::set_anchoredPosition3D>(
          "anchoredPosition3D")
      .Property<&RectTransform::offsetMin, &RectTransform::set_offsetMin>("offsetMin")
      .Property<&RectTransform::offsetMax, &RectTransform::set_offsetMax>("offsetMax")
      .Property<&RectTransform::rect>("rect")
      .Method<&RectTransform::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors")
      .Method<&RectTransform::SetInsetAndSizeFromParentEdge>("SetInsetAndSizeFromParentEdge")
      .Method<&WorldCorners>("GetWorldCorners")
      .Method<&LocalCorners>("GetLocalCorners")
      .Function<&CreateUIObject>("CreateUIObject");

  state.Class<RectTransformUtility>("RectTransformUtility")
      .Function<&WorldToScreen>("WorldToScreenPoint")
      .Function<&ContainsScreenPoint>("RectangleContainsScreenPoint")
      .Function<&ScreenToLocal>("ScreenPointToLocalPointInRectangle")
      .Function<&ScreenToWorld>("ScreenPointToWorldPointInRectangle");

  /*# UIBehaviour — the base of UI components (a Behaviour): rectTransform (read only; nil on an
      object made with a plain Transform). */
  EngineClass<UIBehaviour, Behaviour>(state, "UIBehaviour")
      .Property<&UIBehaviour::rectTransform>("rectTransform");

  /*# Canvas — renderMode (0 screen-space overlay, 1 screen-space camera, 2 world space),
      worldCamera, planeDistance, sortingLayerName, sortingLayerID, sortingOrder, overrideSorting,
      scaleFactor, referencePixelsPerUnit (read/write; a nested canvas without overrideSorting reads
      its parent's sorting); isRootCanvas, rootCanvas (read only); static ForceUpdateCanvases()
      (layout and graphics rebuilt now). */
  EngineClass<Canvas, UIBehaviour, kAddable>(state, "Canvas")
      .Property<&Canvas::renderMode, &Canvas::set_renderMode>("renderMode")
      .Property<&Canvas::worldCamera, &Canvas::set_worldCamera>("worldCamera")
      .Property<&Canvas::planeDistance, &Canvas::set_planeDistance>("planeDistance")
      .Property<&Canvas::sortingLayerName, &Canvas::set_sortingLayerName>("sortingLayerName")
      .Property<&Canvas::sortingLayerID, &Canvas::set_sortingLayerID>("sortingLayerID")
      .Property<&Canvas::sortingOrder, &Canvas::set_sortingOrder>("sortingOrder")
      .Property<&Canvas::overrideSorting, &Canvas::set_overrideSorting>("overrideSorting")
      .Property<&Canvas::scaleFactor, &Canvas::set_scaleFactor>("scaleFactor")
      .Property<&Canvas::referencePixelsPerUnit, &Canvas::set_referencePixelsPerUnit>(
          "referencePixelsPerUnit")
      .Property<&Canvas::isRootCanvas>("isRootCanvas")
      .Property<&Canvas::rootCanvas>("rootCanvas")
      .Function<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases");

  /*# CanvasGroup — alpha, interactable, blocksRaycasts, ignoreParentGroups (read/write); they act
      on the whole subtree at once (the next raycast sees them). */
  EngineClass<CanvasGroup, UIBehaviour, kAddable>(state, "CanvasGroup")
      .Property<&CanvasGroup::alpha, &CanvasGroup::set_alpha>("alpha")
      .Property<&CanvasGroup::interactable, &CanvasGroup::set_interactable>("interactable")
      .Property<&CanvasGroup::blocksRaycasts, &CanvasGroup::set_blocksRaycasts>("blocksRaycasts")
      .Property<&CanvasGroup::ignoreParentGroups, &CanvasGroup::set_ignoreParentGroups>(
          "ignoreParentGroups");

  /*# Graphic — the base of drawable UI: color (Color), raycastTarget, material (a material name;
      "" the default UI material), sharedMaterial (a Material shared between graphics, or nil:
      the named material is in charge) (read/write); canvas (the nearest enabled canvas or nil), depth
      (drawing order on its canvas, -1 on none) (read only); SetAllDirty(). */
  EngineClass<Graphic, UIBehaviour>(state, "Graphic")
      .Property<&Graphic::color, &Graphic::set_color>("color")
      .Property<&Graphic::raycastTarget, &Graphic::set_raycastTarget>("raycastTarget")
      .Property<&Graphic::material, &SetMaterial>("material")
      .Property<&Graphic::sharedMaterial, &Graphic::set_sharedMaterial>("sharedMaterial")
      .Property<&Graphic::canvas>("canvas")
      .Property<&Graphic::depth>("depth")
      .Method<&Graphic::SetAllDirty>("SetAllDirty");

  /*# Image — sprite (Sprite or nil), type (0 simple, 1 sliced, 2 tiled, 3 filled), preserveAspect,
      fillCenter, fillMethod (0 horizontal, 1 vertical, 2..4 radial 90/180/360), fillAmount (clamped
      to 0..1), fillClockwise, fillOrigin (read/write); preferredWidth, preferredHeight (read only);
      SetNativeSize(). */
  EngineClass<Image, Graphic, kAddable>(state, "Image")
      .Property<&ImageSprite, &SetImageSprite>("sprite")
      .Property<&Image::type, &Image::set_type>("type")
      .Property<&Image::preserveAspect, &Image::set_preserveAspect>("preserveAspect")
      .Property<&Image::fillCenter, &Image::set_fillCenter>("fillCenter")
      .Property<&Image::fillMethod, &Image::set_fillMethod>("fillMethod")
      .Property<&Image::fillAmount, &Image::set_fillAmount>("fillAmount")
      .Property<&Image::fillClockwise, &Image::set_fillClockwise>("fillClockwise")
      .Property<&Image::fillOrigin, &Image::set_fillOrigin>("fillOrigin")
      .Property<&Image::preferredWidth>("preferredWidth")
      .Property<&Image::preferredHeight>("preferredHeight")
      .Method<&Image::SetNativeSize>("SetNativeSize");

  /*# RawImage — texture (Texture2D or nil), uvRect (Rect in 0..1 texture space) (read/write);
      SetNativeSize(). */
  EngineClass<RawImage, Graphic, kAddable>(state, "RawImage")
      .Property<&RawTexture, &SetRawTexture>("texture")
      .Property<&RawImage::uvRect, &RawImage::set_uvRect>("uvRect")
      .Method<&RawImage::SetNativeSize>("SetNativeSize");

  /*# Text — the text label: text, fontSize, fontStyle (0 normal, 1 bold, 2 italic, 3 both),
      alignment (0..8: upper/middle/lower x left/center/right), lineSpacing, supportRichText,
      horizontalOverflow (0 wrap, 1 overflow), verticalOverflow (0 truncate, 1 overflow),
      resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize (read/write); preferredWidth,
      preferredHeight (from the font's metrics), lineCount (read only). */
  EngineClass<Text, Graphic, kAddable>(state, "Text")
      .Property<&Text::text, &SetText>("text")
      .Property<&Text::fontSize, &Text::set_fontSize>("fontSize")
      .Property<&Text::fontStyle, &Text::set_fontStyle>("fontStyle")
      .Property<&Text::alignment, &Text::set_alignment>("alignment")
      .Property<&Text::lineSpacing, &Text::set_lineSpacing>("lineSpacing")
      .Property<&Text::supportRichText, &Text::set_supportRichText>("supportRichText")
      .Property<&Text::horizontalOverflow, &Text::set_horizontalOverflow>("horizontalOverflow")
      .Property<&Text::verticalOverflow, &Text::set_verticalOverflow>("verticalOverflow")
      .Property<&Text::resizeTextForBestFit, &Text::set_resizeTextForBestFit>(
          "resizeTextForBestFit")
      .Property<&Text::resizeTextMinSize, &Text::set_resizeTextMinSize>("resizeTextMinSize")
      .Property<&Text::resizeTextMaxSize, &Text::set_resizeTextMaxSize>("resizeTextMaxSize")
      .Property<&Text::preferredWidth>("preferredWidth")
      .Property<&Text::preferredHeight>("preferredHeight")
      .Property<&Text::lineCount>("lineCount");

  /*# Selectable — the base of the controls: interactable, targetGraphic, transition (0 none, 1
      colour tint) (read/write); IsInteractable() (its flag, the canvas groups above, enabled and
      active), Select() (selects it in the event system). */
  EngineClass<Selectable, UIBehaviour>(state, "Selectable")
      .Property<&Selectable::interactable, &Selectable::set_interactable>("interactable")
      .Property<&Selectable::targetGraphic, &Selectable::set_targetGraphic>("targetGraphic")
      .Property<&Selectable::transition, &Selectable::set_transition>("transition")
      .Method<&Selectable::IsInteractable>("IsInteractable")
      .Method<&Selectable::Select>("Select");

  /*# Button — onClick (UIEvent: listeners(), raised by a click released on the button without a
      drag while it is interactable). */
  EngineClass<Button, Selectable, kAddable>(state, "Button")
      .Property<&EventOf<&Button::onClick, Button>>("onClick");

  /*# Toggle — isOn (read/write; raises onValueChanged when it changes), group (ToggleGroup or nil),
      graphic (the check mark, shown while on) (read/write); SetIsOnWithoutNotify(bool);
      onValueChanged (UIEventBool: listeners(isOn)). */
  EngineClass<Toggle, Selectable, kAddable>(state, "Toggle")
      .Property<&Toggle::isOn, &Toggle::set_isOn>("isOn")
      .Property<&Toggle::group, &Toggle::set_group>("group")
      .Property<&Toggle::graphic, &Toggle::set_graphic>("graphic")
      .Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
      .Property<&EventOf<&Toggle::onValueChanged, Toggle, bool>>("onValueChanged");

  /*# ToggleGroup — allowSwitchOff (read/write); AnyTogglesOn(), ActiveToggles() -> array,
      GetFirstActiveToggle() -> Toggle or nil, SetAllTogglesOff([sendCallback = true]). */
  EngineClass<ToggleGroup, UIBehaviour, kAddable>(state, "ToggleGroup")
      .Property<&ToggleGroup::allowSwitchOff, &ToggleGroup::set_allowSwitchOff>("allowSwitchOff")
      .Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
      .Method<&ActiveToggles>("ActiveToggles")
      .Method<&ToggleGroup::GetFirstActiveToggle>("GetFirstActiveToggle")
      .Method<&SetAllTogglesOff>("SetAllTogglesOff");

  /*# Slider — value (clamped to the range, rounded with wholeNumbers; raises onValueChanged when it
      changes), minValue, maxValue, wholeNumbers, direction (0 left-to-right, 1 right-to-left, 2
      bottom-to-top, 3 top-to-bottom), normalizedValue, fillRect, handleRect (read/write);
      SetValueWithoutNotify(v); onValueChanged (UIEventFloat: listeners(value)). */
  EngineClass<Slider, Selectable, kAddable>(state, "Slider")
      .Property<&Slider::value, &Slider::set_value>("value")
      .Property<&Slider::minValue, &Slider::set_minValue>("minValue")
      .Property<&Slider::maxValue, &Slider::set_maxValue>("maxValue")
      .Property<&Slider::wholeNumbers, &Slider::set_wholeNumbers>("wholeNumbers")
      .Property<&Slider::direction, &Slider::set_direction>("direction")
      .Property<&Slider::normalizedValue, &Slider::set_normalizedValue>("normalizedValue")
      .Property<&Slider::fillRect, &Slider::set_fillRect>("fillRect")
      .Property<&Slider::handleRect, &Slider::set_handleRect>("handleRect")
      .Method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify")
      .Property<&EventOf<&Slider::onValueChanged, Slider, float>>("onValueChanged");

  /*# InputField — text (read/write; cut to characterLimit; raises onValueChanged when it changes),
      characterLimit (code points, 0 none), lineType (0 single line, 1 multi line), readOnly,
      textComponent (Text), placeholder (Graphic), caretPosition (read/write); isFocused (read
      only); SetTextWithoutNotify(text), ActivateInputField(), DeactivateInputField();
      onValueChanged, onEndEdit (UIEventString: listeners(text)), onCharacterLimit (UIEvent: a typed
      character did not fit). Typed text comes from the engine's input queue (Input.PushText) while
      focused. */
  EngineClass<InputField, Selectable, kAddable>(state, "InputField")
      .Property<&InputField::text, &SetInputText>("text")
      .Property<&InputField::characterLimit, &InputField::set_characterLimit>("characterLimit")
      .Property<&InputField::lineType, &InputField::set_lineType>("lineType")
      .Property<&InputField::readOnly, &InputField::set_readOnly>("readOnly")
      .Property<&InputField::textComponent, &InputField::set_textComponent>("textComponent")
      .Property<&InputField::placeholder, &InputField::set_placeholder>("placeholder")
      .Property<&InputField::caretPosition, &InputField::set_caretPosition>("caretPosition")
      .Property<&InputField::isFocused>("isFocused")
      .Method<&SetInputTextSilently>("SetTextWithoutNotify")
      .Method<&InputField::ActivateInputField>("ActivateInputField")
      .Method<&InputField::DeactivateInputField>("DeactivateInputField")
      .Property<&EventOf<&InputField::onValueChanged, InputField, const std::string&>>(
          "onValueChanged")
      .Property<&EventOf<&InputField::onEndEdit, InputField, const std::string&>>("onEndEdit")
      .Property<&EventOf<&InputField::onCharacterLimit, InputField>>("onCharacterLimit");

  /*# ScrollRect — content, viewport (RectTransform), horizontal, vertical, movementType (0
      unrestricted, 1 elastic, 2 clamped), elasticity, inertia, decelerationRate, scrollSensitivity,
      velocity (Vector2), normalizedPosition (Vector2), horizontalNormalizedPosition,
      verticalNormalizedPosition (0 left/bottom .. 1 right/top) (read/write); dragging (read only);
      StopMovement(). No onValueChanged listener: the callback set has no 2D-vector action; read
      normalizedPosition instead. */
  EngineClass<ScrollRect, UIBehaviour, kAddable>(state, "ScrollRect")
      .Property<&ScrollRect::content, &ScrollRect::set_content>("content")
      .Property<&ScrollRect::viewport, &ScrollRect::set_viewport>("viewport")
      .Property<&ScrollRect::horizontal, &ScrollRect::set_horizontal>("horizontal")
      .Property<&ScrollRect::vertical, &ScrollRect::set_vertical>("vertical")
      .Property<&ScrollRect::movementType, &ScrollRect::set_movementType>("movementType")
      .Property<&ScrollRect::elasticity, &ScrollRect::set_elasticity>("elasticity")
      .Property<&ScrollRect::inertia, &ScrollRect::set_inertia>("inertia")
      .Property<&ScrollRect::decelerationRate, &ScrollRect::set_decelerationRate>(
          "decelerationRate")
      .Property<&ScrollRect::scrollSensitivity, &ScrollRect::set_scrollSensitivity>(
          "scrollSensitivity")
      .Property<&ScrollRect::velocity, &ScrollRect::set_velocity>("velocity")
      .Property<&ScrollRect::normalizedPosition, &ScrollRect::set_normalizedPosition>(
          "normalizedPosition")
      .Property<&ScrollRect::horizontalNormalizedPosition,
                &ScrollRect::set_horizontalNormalizedPosition>("horizontalNormalizedPosition")
      .Property<&ScrollRect::verticalNormalizedPosition,
                &ScrollRect::set_verticalNormalizedPosition>("verticalNormalizedPosition")
      .Property<&ScrollRect::dragging>("dragging")
      .Method<&ScrollRect::StopMovement>("StopMovement");
}

}  // namespace qz::lua
