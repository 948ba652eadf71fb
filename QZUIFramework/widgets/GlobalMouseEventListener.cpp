/*
 * Turns this frame's primary-pointer presses into one inside-or-outside answer each for a script
 * callback. Update filters the input events and passes each press to HandlePress, which compares
 * it with the object's rectangle in world space.
 */
#include "QZUIFramework/widgets/GlobalMouseEventListener.h"

#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/widgets/UIRoots.h"
#include "engine/core/Log.h"
#include "engine/input/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

namespace QZ::Framework {

void GlobalMouseEventListener::Update() {
  // Indexed walk: a callback may push input, but the list only changes with the next drain.
  const auto& events = engine::Input::frameEvents();
  for (std::size_t i = 0; i < events.size(); ++i) {
    const engine::InputEvent& e = events[i];
    if (e.type != engine::InputEventType::PointerDown || e.pointerId != 0) continue;
    HandlePress(e.position);
    // A callback may have disabled this listener, so the remaining presses of the frame are
    // dropped.
    if (!isActiveAndEnabled()) return;  // the callback may switch us off
  }
}

void GlobalMouseEventListener::HandlePress(engine::Vector2 screen) {
  if (!IsCallbackSet(_onGlobalMouseDown)) return;
  engine::RectTransform* rt = engine::RectTransform::Of(transform());
  if (!rt) {
    engine::Debug::LogError("GlobalMouseListener处于非RectTransform组件上", gameObject());
    return;
  }
  const engine::Camera* cam = UIRoots::camera();
  const engine::Vector3 world = cam ? cam->ScreenToWorldPoint({screen.x, screen.y, 0})
                                    : engine::Vector3{screen.x, screen.y, 0};
  rt->GetWorldCorners(corners);
  const engine::Rect r = rt->rect();
  const engine::Vector3 scale = rt->lossyScale();
  // Built before the callback runs, so a nested HandlePress may overwrite the shared corners.
  // Corner (100, 50), size 200 x 80 and scale 0.5 give x 100 to 200 and y 50 to 90.
  const engine::Rect area{corners[0].x, corners[0].y, r.width * scale.x, r.height * scale.y};
  _onGlobalMouseDown(area.Contains({world.x, world.y}));
}

}  // namespace QZ::Framework
