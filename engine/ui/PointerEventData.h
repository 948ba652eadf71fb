#pragma once
// Event data handed to UI event handlers.
//
// - BaseEventData: what every UI event carries (the event system, the selected object, a used flag
//   that handlers may set to tell later receivers the event has been dealt with).
// - PointerEventData: one record per pointer id, owned by the event system and reused for every
//   event of that pointer, so a handler may keep a pointer to it for the length of a press or drag
//   but must not keep it past the event system's life. Object fields are weak handles.
// - TextEventData: typed text or an editing key, sent to the selected object.
// Raycast results (pointerCurrentRaycast, pointerPressRaycast) hold plain pointers; they are
// refreshed by the event system every frame and cleared when their object is destroyed, so read
// them during an event, not across frames.
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/GraphicRaycaster.h"

namespace engine {

class Canvas;
class EventSystem;
class GameObject;
class Graphic;

class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* eventSystem = nullptr);
  virtual ~BaseEventData() = default;

  EventSystem* eventSystem() const;
  // The event system's selected object (null without one).
  GameObject* selectedObject() const;

  bool used() const { return used_; }
  void Use() { used_ = true; }
  // Clears the used flag; the event system does this before each delivery.
  void Reset() { used_ = false; }

 private:
  Ref<EventSystem> eventSystem_;
  bool used_ = false;
};

class PointerEventData : public BaseEventData {
 public:
  explicit PointerEventData(EventSystem* eventSystem = nullptr) : BaseEventData(eventSystem) {}

  int pointerId = 0;
  // Screen pixels, origin bottom-left. delta: since this pointer's previous event.
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  // Of the scroll event being delivered; zero otherwise.
  Vector2 scrollDelta;

  // The deepest object the pointer is over (the top raycast hit), and every object from there up
  // to the root that has received an enter and no exit yet.
  Ref<GameObject> pointerEnter;
  std::vector<Ref<GameObject>> hovered;
  // The object that took the press (first down handler up from the hit, else first click handler),
  // the object actually hit at the press, and the previous press target (for click counting).
  Ref<GameObject> pointerPress;
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> lastPress;
  // The first drag handler up from the pressed hit; set from the press until the release.
  Ref<GameObject> pointerDrag;

  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;

  bool eligibleForClick = false;
  bool dragging = false;
  // Drag starts only after the pointer left the threshold circle; a potential-drag handler may
  // clear it to start dragging at the first move.
  bool useDragThreshold = true;
  // Presses on the same target within kMultiClickSeconds of the previous one count up.
  int clickCount = 0;
  float clickTime = 0;  // unscaled time of the last press
  static constexpr float kMultiClickSeconds = 0.3f;

  bool pressed() const { return pressed_; }
  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
  bool IsScrolling() const { return scrollDelta.x != 0 || scrollDelta.y != 0; }
  // The camera that maps screen points for the current hit and for the press hit (null for
  // overlay canvases, or when nothing was hit). Use these with ScreenPointToLocalPointInRectangle.
  const Camera* enterEventCamera() const { return enterCamera_.get(); }
  const Camera* pressEventCamera() const { return pressCamera_.get(); }

 private:
  friend class PointerInputModule;
  bool pressed_ = false;
  Ref<Camera> enterCamera_;
  Ref<Camera> pressCamera_;
  // Guards for the plain pointers of the raycast results.
  struct RaycastGuard {
    Ref<GameObject> gameObject;
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;
    Ref<GraphicRaycaster> module;
  };
  RaycastGuard currentGuard_;
  RaycastGuard pressGuard_;
};

class TextEventData : public BaseEventData {
 public:
  explicit TextEventData(EventSystem* eventSystem = nullptr) : BaseEventData(eventSystem) {}
  // Typed UTF-8 text (may contain '\b', '\n', '\r'); empty for a key event. Valid during the call.
  std::string_view text;
  KeyCode key = KeyCode::None;
};

}  // namespace engine
