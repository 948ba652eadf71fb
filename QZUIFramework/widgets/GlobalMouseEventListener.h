#pragma once
// GlobalMouseEventListener: reports every press of the primary pointer anywhere on the screen, and
// whether it landed inside this object's rectangle, whatever UI lies on top.
//
// Each frame (Update), for each press of pointer 0 handled by the input drain this frame
// (engine::Input::frameEvents), in order:
// - nothing when _onGlobalMouseDown is not set (IsCallbackSet);
// - on an object made with a plain transform: the engine error "GlobalMouseListener处于非RectTransform组件上"
//   with the object as context, and no call;
// - otherwise the press point goes to the world through the UI camera (UIRoots::camera(), set by
//   UIManager::Init; screen = world xy when there is none), and the callback gets whether its x and
//   y lie in the rectangle that starts at the object's lower-left world corner and measures rect
//   size x world scale (min edges included, max edges not).
// - Run-time only: not registered with the template reader, so it is never saved into content.
//   The window manipulator enables it while a callback is set.
// - `corners` is one scratch array shared by every instance (main thread only).
#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

class GlobalMouseEventListener : public engine::Behaviour {
 public:
  void Update() override;

  // Calls the callback for one press at `screen`, with the checks above (Update's step per press).
  void HandlePress(engine::Vector2 screen);

  engine::Delegate<void(bool)> _onGlobalMouseDown;
  static inline engine::Vector3 corners[4];
};

}  // namespace QZ::Framework
