#pragma once
// Toggle: an on/off Selectable; a click flips it while interactable.
//
// - set_isOn raises onValueChanged(isOn) when the state changes; SetIsOnWithoutNotify changes it
//   silently. Setting the current state does nothing (no event).
// - In a ToggleGroup (set_group or the authored m_Group; joined while enabled): turning on turns
//   the other members off; turning off the only member that is on is refused unless the group
//   allows switching off.
// - The `graphic` (the check mark) is enabled exactly while the toggle is on.
#include "engine/ui/Selectable.h"
#include "engine/ui/SelectableEvent.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  bool isOn() const { return m_IsOn; }
  void set_isOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }

  ToggleGroup* group() const { return m_Group.get(); }
  void set_group(ToggleGroup* group);
  Graphic* graphic() const { return m_Graphic.get(); }
  void set_graphic(Graphic* graphic);

  ControlEvent<bool>& onValueChanged() { return m_OnValueChanged; }

  void OnPointerClick(PointerEventData& eventData) override;
  void OnEnable() override;
  void OnDisable() override;

  // Authored fields.
  bool m_IsOn = false;
  Ref<ToggleGroup> m_Group;
  Ref<Graphic> m_Graphic;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool sendCallback);
  void JoinGroup(ToggleGroup* group);
  void LeaveGroup();
  void ShowGraphic();

  ControlEvent<bool> m_OnValueChanged;
  Ref<ToggleGroup> joined_;
};

}  // namespace engine
