#pragma once
// EventListener: a click receiver that calls a script callback.
//
// - Receives the event system's pointer click (released on the object that took the press, no drag
//   in between; see engine/ui/EventHandlers.h) and calls OnClick when it is set (IsCallbackSet: the
//   script no-op counts as not set). A click with no callback does nothing.
// - OnDrag is stored for scripts and never called.
// - Added at run time (the window manipulator's SetClickListener) or authored in templates
//   (registered as "EventListener"; the callbacks are not authored).
#include "QZUIFramework/widgets/UIBase.h"
#include "engine/core/Delegate.h"
#include "engine/ui/EventHandlers.h"

namespace QZ::Framework {

class EventListener : public engine::Behaviour, public engine::IPointerClickHandler {
 public:
  void OnPointerClick(engine::PointerEventData& eventData) override;

  engine::Delegate<void()> OnClick;
  engine::Delegate<void()> OnDrag;
};

}  // namespace QZ::Framework
