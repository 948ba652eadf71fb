#pragma once
// Input: a queue of pointer events (mouse and touch alike), scroll, typed text and editing keys; the
// mouse messages that colliders' behaviours receive from it; and the list of this frame's handled
// events that the UI event system reads.
//
// Feeding:
// - PushPointerDown/Move/Up queue an event in screen pixels (origin bottom-left, y up, as
//   engine::Camera expects) for a pointer id (the mouse is 0; touches use their finger ids). Any
//   thread may push; events are handled in push order.
// - PushScroll: a wheel or two-finger scroll at a screen point, delta in scroll steps; +y scrolls
//   up (wheel turned away from the user), +x scrolls right.
// - PushText: typed text as UTF-8, as the platform's text input delivered it (one character or a
//   whole composed or pasted string). The control characters '\b' (erase back) and '\n' / '\r'
//   (submit) may appear inside it; receivers treat them like the keys of the same meaning.
// - PushKey: an editing key that has no text of its own.
// Draining:
// - ProcessEvents() handles everything queued so far. The engine calls it once per frame from a
//   hidden "InputModule" object (don't-save, survives scene loads) that the first push creates and
//   that runs before every other Update (execution order kInputExecutionOrder). Calling it more
//   often is harmless: an empty queue does nothing. Events pushed by a handler wait for the next
//   drain.
// - The queue, the acting pointer and the frame's record belong to one engine: they are reset when
//   it goes (engine::EngineOwned), whatever was still queued.
// Mouse messages (IPointerHandler):
// - One pointer at a time acts as the mouse: the first one pressed while none is down. Until it is
//   released, other pointers' events are ignored altogether (they neither move mousePosition nor
//   press anything).
// - Down: the topmost collider under the point, seen through Camera::main() (Physics2D's order),
//   becomes the pressed one and its object's handlers get OnMouseDown. No camera or no collider:
//   nothing is pressed, but the pointer still owns the mouse until it is released.
// - Move: while pressed, the pressed object's handlers get OnMouseDrag, once per move event,
//   wherever the pointer now is.
// - Up: the pressed object's handlers get OnMouseUp, then OnMouseUpAsButton when the topmost
//   collider under the release point is on that same object.
// - Receivers are the components of the collider's object that implement IPointerHandler, enabled
//   or not (a handler that cares checks its own enabled flag); a handler destroyed by an earlier one
//   is skipped. A handler's exception is logged with it as context; the others still run.
// - mousePosition() is the position of the last handled event of the acting pointer (z is 0);
//   handlers read it while they run. Scroll, text and key events do not touch the mouse.
// This frame's events (frameEvents()):
// - Every event handled during the current frame, in handling order, each with a sequence number
//   that grows by one per event for the life of the process. The list starts empty in each frame
//   and grows with every drain, so a reader that runs after the drain (the UI event system runs in
//   Update, after the InputModule) sees the frame's input; a reader that drains again itself skips
//   the sequence numbers it has already seen.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

// Implemented by behaviours that want the mouse messages of the collider on their object.
class IPointerHandler {
 public:
  virtual void OnMouseDown() {}
  virtual void OnMouseDrag() {}
  virtual void OnMouseUp() {}
  virtual void OnMouseUpAsButton() {}

 protected:
  ~IPointerHandler() = default;
};

enum class PointerEventType : uint8_t { Down, Move, Up };

enum class InputEventType : uint8_t { PointerDown, PointerMove, PointerUp, Scroll, Text, Key };

// Editing keys that arrive without text.
enum class KeyCode : uint16_t {
  None,
  Backspace,
  Delete,
  Tab,
  Return,
  KeypadEnter,
  Escape,
  LeftArrow,
  RightArrow,
  Home,
  End,
};

struct InputEvent {
  InputEventType type = InputEventType::PointerMove;
  int pointerId = 0;            // pointer and scroll events
  Vector2 position{};           // pointer and scroll events: screen pixels
  Vector2 scrollDelta{};        // scroll events
  KeyCode key = KeyCode::None;  // key events
  std::string text;             // text events: UTF-8
  uint64_t sequence = 0;        // set when handled; 1 for the first event of the process
};

class Input {
 public:
  // Early enough that every Update of the frame sees this frame's input, after the framework's
  // clock capture (-32100) so handlers read the current frame's time.
  static constexpr int kInputExecutionOrder = -32050;

  static void PushPointerDown(Vector2 screenPosition, int pointerId = 0);
  static void PushPointerMove(Vector2 screenPosition, int pointerId = 0);
  static void PushPointerUp(Vector2 screenPosition, int pointerId = 0);
  static void PushScroll(Vector2 screenPosition, Vector2 delta, int pointerId = 0);
  // Empty text is ignored.
  static void PushText(std::string utf8);
  static void PushKey(KeyCode key);

  static void ProcessEvents();
  // The events handled so far in this frame (see above). Main thread only; the reference stays
  // valid, but its contents change with the next drain.
  static const std::vector<InputEvent>& frameEvents();

  static Vector3 mousePosition();
  // True while the acting pointer is down.
  static bool mousePressed();
  // The object whose collider took the current press, or null.
  static GameObject* pressedObject();

 private:
  static void Push(InputEvent event);
};

}  // namespace engine
