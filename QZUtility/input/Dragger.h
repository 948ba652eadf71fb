#pragma once
// Dragger: turns presses and drags on the collider of its object into move, click and drag
// callbacks (the map pans its view with one on a screen-sized box).
//
// - Needs a 2D collider on the same object; the pointer input (engine/input) sends it the mouse
//   messages, which touches produce too. Positions are the pointer's screen pixels.
// - Press: ignored when IsRaycastBlocked is set and returns true for the press point. Otherwise the
//   press position is remembered and the press may still become a click. A press registers even
//   while the component is disabled; drags and the release do not.
// - Drag: while the movement since the press, scaled by sizeRate, stays below clickLimitOffset in
//   both x and y (absolute values), nothing happens. The first step that reaches it ends the click
//   and calls dragBeginProcess with that offset, which is also the step's movement; later steps
//   move by the pointer's change since the previous step, scaled. Each step's movement is added to
//   moveTarget's local position, or passed to moveProcess when there is no moveTarget.
// - Release: clickProcess when the press never became a drag, else dragEndProcess, each with the
//   press position scaled by sizeRate.
// - Callbacks run after the dragger has updated its own state, so a callback may destroy the
//   dragger (or its object): nothing of it is touched afterwards, which means a drag step whose
//   dragBeginProcess destroyed the dragger moves nothing. Empty callbacks, and callbacks whose
//   bound object is gone, are skipped. A callback's exception reaches the input's handler, which
//   logs it; the dragger's state is already consistent.
#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace QZ::Framework {

class Dragger : public engine::Behaviour, public engine::IPointerHandler {
 public:
  using Process = engine::Delegate<void(engine::Vector3)>;
  using RaycastBlockedFunction = engine::Delegate<bool(engine::Vector2)>;

  // The settings shared by every dragger, reset when an engine goes (engine::EngineOwned); the two
  // names below refer into it (its address never changes).
  struct Settings {
    // Movement in each axis, after scaling, below which a press still counts as a click.
    float clickLimitOffset = 5;
    // Tells whether a press at this screen point is taken by something above; may be empty.
    RaycastBlockedFunction IsRaycastBlocked;
  };
  static inline float& clickLimitOffset = engine::EngineOwned<Settings>().clickLimitOffset;
  static inline RaycastBlockedFunction& IsRaycastBlocked =
      engine::EngineOwned<Settings>().IsRaycastBlocked;

  engine::Ref<engine::Transform> moveTarget;
  Process moveProcess;
  Process clickProcess;
  Process dragBeginProcess;
  Process dragEndProcess;
  engine::Vector3 sizeRate{1, 1, 1};

  void OnMouseDown() override;
  void OnMouseDrag() override;
  void OnMouseUp() override;

 private:
  bool _down = false;
  bool _canClick = false;
  engine::Vector3 _originalMousePosition{};
  engine::Vector3 _lastMousePosition{};
};

}  // namespace QZ::Framework
