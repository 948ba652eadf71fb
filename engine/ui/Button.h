#pragma once
// Button: a Selectable that raises onClick when clicked (released on itself without a drag, see
// InputModule.h) while interactable.
// - Press() raises onClick from code under the same condition (active, enabled, interactable).
#include "engine/ui/Selectable.h"
#include "engine/ui/SelectableEvent.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  ControlEvent<>& onClick() { return m_OnClick; }

  void Press();
  void OnPointerClick(PointerEventData& eventData) override;

 private:
  ControlEvent<> m_OnClick;
};

}  // namespace engine
