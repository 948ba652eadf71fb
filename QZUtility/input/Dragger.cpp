#include "QZUtility/input/Dragger.h"

#include <cmath>

#include "QZUtility/extend/VectorExtend.h"

namespace QZ::Framework {

namespace {
// By value: the callback may replace the field it came from (or destroy its owner) while it runs.
void Invoke(Dragger::Process process, engine::Vector3 value) {
  if (process.alive()) process(value);
}
}  // namespace

void Dragger::OnMouseDown() {
  const engine::Vector3 mouse = engine::Input::mousePosition();
  if (const RaycastBlockedFunction blocked = IsRaycastBlocked; blocked.alive()) {
    // The blocking test is a callback that may destroy this dragger, so the reference is checked
    // before any field is written.
    const engine::Ref<Dragger> self(this);
    const bool isBlocked = blocked(static_cast<engine::Vector2>(mouse));
    if (!self || isBlocked) return;
  }
  _originalMousePosition = mouse;
  _lastMousePosition = mouse;
  _canClick = true;
  _down = true;
}

void Dragger::OnMouseDrag() {
  if (!enabled() || !_down) return;
  const engine::Vector3 mouse = engine::Input::mousePosition();
  engine::Vector3 movement;
  if (_canClick) {
    const engine::Vector3 offset = VectorExtend::ScaleTo(mouse - _originalMousePosition, sizeRate);
    if (std::abs(offset.x) < clickLimitOffset && std::abs(offset.y) < clickLimitOffset) return;
    _canClick = false;
    _lastMousePosition = mouse;
    movement = offset;
    const engine::Ref<Dragger> self(this);
    Invoke(dragBeginProcess, offset);
    if (!self) return;
  } else {
    movement = VectorExtend::ScaleTo(mouse - _lastMousePosition, sizeRate);
    _lastMousePosition = mouse;
  }
  if (engine::Transform* target = moveTarget.get())
    target->set_localPosition(target->localPosition() + movement);
  else Invoke(moveProcess, movement);
}

void Dragger::OnMouseUp() {
  if (!enabled() || !_down) return;
  const engine::Vector3 pressPosition = VectorExtend::ScaleTo(_originalMousePosition, sizeRate);
  const Process process = _canClick ? clickProcess : dragEndProcess;
  _down = false;
  Invoke(process, pressPosition);
}

}  // namespace QZ::Framework
