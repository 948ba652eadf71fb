#pragma once
// Pointer input: a queue of pointer events (mouse and touch alike) and the mouse messages that
// colliders' behaviours receive from it.
//
// Feeding:
// - PushPointerDown/Move/Up queue an event in screen pixels (origin bottom-left, y up, as
//   engine::Camera expects) for a pointer id (the mouse is 0; touches use their finger ids). Any
//   thread may push; events are handled in push order.
// Draining:
// - ProcessEvents() handles everything queued so far. The engine calls it once per frame from a
//   hidden "InputModule" object (don't-save, survives scene loads) that the first push creates and
//   that runs before every other Update (execution order kInputExecutionOrder). Calling it more
//   often is harmless: an empty queue does nothing. Events pushed by a handler wait for the next
//   drain.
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
//   handlers read it while they run.
#include <cstdint>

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

class Input {
 public:
  // Early enough that every Update of the frame sees this frame's input, after the framework's
  // clock capture (-32100) so handlers read the current frame's time.
  static constexpr int kInputExecutionOrder = -32050;

  static void PushPointerDown(Vector2 screenPosition, int pointerId = 0);
  static void PushPointerMove(Vector2 screenPosition, int pointerId = 0);
  static void PushPointerUp(Vector2 screenPosition, int pointerId = 0);

  static void ProcessEvents();

  static Vector3 mousePosition();
  // True while the acting pointer is down.
  static bool mousePressed();
  // The object whose collider took the current press, or null.
  static GameObject* pressedObject();

 private:
  static void Push(PointerEventType type, Vector2 screenPosition, int pointerId);
};

}  // namespace engine
