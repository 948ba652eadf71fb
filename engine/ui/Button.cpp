/*
 * Raises onClick for pointer clicks and code alike, both through Press.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::Press() {
  if (!IsInteractable()) return;
  m_OnClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

}  // namespace engine
