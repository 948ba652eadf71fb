/*
 * Keeps three flags (pointer inside, pointer down, selected) fed by event handlers, and derives
 * the visible state from them on demand. Handlers and setters that affect the look end in
 * EvaluateAndTransition, which passes the current state to the virtual DoStateTransition, where
 * the target graphic is tinted.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"

namespace engine {

Color ColorBlock::ColorFor(SelectionState state) const {
  Color c = normalColor;
  switch (state) {
    case SelectionState::Normal: c = normalColor; break;
    case SelectionState::Highlighted: c = highlightedColor; break;
    case SelectionState::Pressed: c = pressedColor; break;
    case SelectionState::Selected: c = selectedColor; break;
    case SelectionState::Disabled: c = disabledColor; break;
  }
  // Alpha is multiplied too and nothing is clamped here: a multiplier of 2 turns the default
  // disabled alpha of 0.5 into 1.
  return {c.r * colorMultiplier, c.g * colorMultiplier, c.b * colorMultiplier,
          c.a * colorMultiplier};
}

void Selectable::set_interactable(bool value) {
  if (m_Interactable == value) return;
  m_Interactable = value;
  // A control that stops being interactable drops its selection, as a press elsewhere would.
  if (!value) {
    EventSystem* es = EventSystem::current();
    // Another control's selection is left alone.
    if (es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
  }
  EvaluateAndTransition();
}

bool Selectable::IsInteractable() const {
  return m_Interactable && isActiveAndEnabled() && CanvasGroup::IsInteractable(gameObject());
}

void Selectable::set_targetGraphic(Graphic* graphic) {
  m_TargetGraphic = graphic;
  EvaluateAndTransition();
}

void Selectable::set_transition(Transition t) {
  m_Transition = t;
  EvaluateAndTransition();
}

void Selectable::set_colors(const ColorBlock& colors) {
  m_Colors = colors;
  EvaluateAndTransition();
}

// The order of the tests is the priority: a selected control under the pointer shows Pressed while
// held, then Selected rather than Highlighted on release.
SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  // Does nothing while a selection change is already under way, so a selection handler can't start
  // another through this method.
  if (!es || es->alreadySelecting()) return;
  es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (!IsInteractable()) return;
  if (EventSystem* es = eventData.eventSystem();
      es && es->currentSelectedGameObject() != gameObject())
    es->SetSelectedGameObject(gameObject(), eventData);
  // Set after selecting, so a transition run by the selection doesn't see this press yet.
  pointerDown_ = true;
  EvaluateAndTransition();
}

// Has no interactable check, unlike OnPointerDown: a control disabled in mid-press must still drop
// the flag, or it would show Pressed once enabled again.
void Selectable::OnPointerUp(PointerEventData&) {
  pointerDown_ = false;
  EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
  hasSelection_ = true;
  EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
  hasSelection_ = false;
  EvaluateAndTransition();
}

void Selectable::OnEnable() {
  UIBehaviour::OnEnable();
  EvaluateAndTransition();
}

void Selectable::OnDisable() {
  // Cleared before the transition, so the last tint can't be a pressed, selected or highlighted
  // one, and none of these states survives until the next enable.
  pointerInside_ = pointerDown_ = hasSelection_ = false;
  EvaluateAndTransition();
  UIBehaviour::OnDisable();
}

void Selectable::EvaluateAndTransition() { DoStateTransition(currentSelectionState()); }

void Selectable::DoStateTransition(SelectionState state) {
  // Switching to None keeps the last tint, as nothing restores the graphic's earlier colour.
  if (m_Transition != Transition::ColorTint) return;
  if (Graphic* g = m_TargetGraphic.get()) g->set_color(m_Colors.ColorFor(state));
}

}  // namespace engine
