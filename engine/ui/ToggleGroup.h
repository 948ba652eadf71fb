#pragma once
// ToggleGroup: toggles that switch each other off, keeping at most one on.
//
// - Toggles join through Toggle::set_group (or their authored m_Group) while they are enabled and
//   leave when disabled or destroyed; the group holds no ownership.
// - When a member turns on, every other member turns off (with or without their change events,
//   as the turning-on call was made).
// - Without allowSwitchOff the group keeps exactly one member on: turning the only one off is
//   refused. When the group starts (Start), and whenever a member joins a started group, the group
//   is brought to its rule (EnsureValidState): with none on, the first member is turned on; with
//   several on, the first of them (in join order) stays on. These changes raise change events.
#include <vector>

#include "engine/ui/RectTransform.h"

namespace engine {

class Toggle;

class ToggleGroup : public UIBehaviour {
 public:
  bool allowSwitchOff() const { return m_AllowSwitchOff; }
  void set_allowSwitchOff(bool value) { m_AllowSwitchOff = value; }

  bool AnyTogglesOn() const;
  // Members that are on, in join order.
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  const std::vector<Toggle*>& toggles() const { return toggles_; }

  // Turns every member off, even without allowSwitchOff.
  void SetAllTogglesOff(bool sendCallback = true);
  // Brings the group to its rule: one member on unless switch-off is allowed, never two.
  void EnsureValidState();

  // Called by Toggle.
  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

  // Authored field.
  bool m_AllowSwitchOff = false;

 private:
  std::vector<Toggle*> toggles_;  // members unregister before they go
  bool started_ = false;
};

}  // namespace engine
