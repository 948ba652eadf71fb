/*
 * Runs clicks and setter calls through Set, which checks the group's rule, stores the state, then
 * tells the group, the graphic and the listeners in that order. m_Group is the chosen group, while
 * joined_ is the one this toggle registered with.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/ToggleGroup.h"

namespace engine {

void Toggle::Set(bool value, bool sendCallback) {
  if (m_IsOn == value) return;
  ToggleGroup* g = joined_.get();
  if (!value && g && !g->allowSwitchOff()) {
    bool otherOn = false;
    for (const Toggle* t : g->toggles())
      if (t != this && t->isOn()) otherOn = true;
    if (!otherOn) return;  // the group's last one on stays on
  }
  // Stored before the group is told: the others' Set(false) then finds this toggle on and is not
  // refused.
  m_IsOn = value;
  if (value && g) g->NotifyToggleOn(this, sendCallback);
  ShowGraphic();
  if (sendCallback) m_OnValueChanged.Invoke(m_IsOn);
}

void Toggle::set_group(ToggleGroup* group) {
  m_Group = group;
  if (!isActiveAndEnabled()) return;
  LeaveGroup();
  JoinGroup(group);
}

void Toggle::set_graphic(Graphic* graphic) {
  m_Graphic = graphic;
  ShowGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  set_isOn(!m_IsOn);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  JoinGroup(m_Group.get());
  ShowGraphic();
}

void Toggle::OnDisable() {
  LeaveGroup();
  Selectable::OnDisable();
}

void Toggle::JoinGroup(ToggleGroup* group) {
  if (!group) return;
  // Set before registering, because RegisterToggle may call Set on this toggle, which reads
  // joined_.
  joined_ = group;
  group->RegisterToggle(this);
}

void Toggle::LeaveGroup() {
  if (ToggleGroup* g = joined_.get()) g->UnregisterToggle(this);
  joined_.reset();
}

void Toggle::ShowGraphic() {
  if (Graphic* g = m_Graphic.get(); g && g->enabled() != m_IsOn) g->set_enabled(m_IsOn);
}

}  // namespace engine
