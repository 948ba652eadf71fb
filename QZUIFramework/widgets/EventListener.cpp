/*
 * Forwards a pointer click to OnClick when a callback is set.
 */
#include "QZUIFramework/widgets/EventListener.h"

namespace QZ::Framework {

void EventListener::OnPointerClick(engine::PointerEventData&) {
  if (IsCallbackSet(OnClick)) OnClick();
}

}  // namespace QZ::Framework
