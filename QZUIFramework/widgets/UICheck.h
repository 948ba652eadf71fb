#pragma once
// UICheck and UICheckGroup: check boxes over engine::Toggle and their groups.
// Each requires its engine control on the same object (added with the widget when missing).
// Script listeners are single-slot: setting one replaces the last. Main thread.
//
// UICheck (engine::Toggle)
// - On creation: joins the UICheckGroup on the object of the toggle's group (when there is one),
//   listens to the toggle, takes the toggle's state and tints. On destruction it leaves the group;
//   a group that is gone counts as none.
// - set_isOn(v): nothing when v is the current state; else the state and the toggle's follow, the
//   listener is called unless suppressed(), and the graphics are tinted.
// - SetCheck(isOn, suppressCallback): nothing when isOn is the current state; with a group, the
//   group's SetCheck; else the toggle is set with the listener suppressed when asked.
// - suppressed(): the group's flag when there is a group, else the check's own.
// - TintAllGraphics(): every unit's graphic cross-fades to its check or uncheck colour over its
//   fade duration, on unscaled time, alpha included.
// - set_listener: nothing without a toggle.
//
// UICheckGroup (engine::ToggleGroup)
// - Checks register themselves (in order) and leave when destroyed.
// - AddListener(name, listener) / SetCheck(name, ...): the first registered check whose object has
//   that name; none: nothing.
// - SetCheck(check, isOn, suppressCallback): nothing for no check or one in that state; else
//   check.isOn := isOn, with every check of the group suppressed meanwhile when asked (including
//   those the engine group switches off).
//
// Suppression flags are restored by scope guards, so a throwing listener leaves no callback
// suppressed for good.
#include <string>
#include <vector>

#include "QZUIFramework/widgets/UITemplate.h"
#include "engine/core/Delegate.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace QZ::Framework {

class UICheckGroup;

class UICheck : public UITemplate<engine::Toggle> {
 public:
  using RequiredComponents = engine::Requires<engine::Toggle>;
  using Action = engine::Delegate<void(bool)>;

  struct ControllUnit {
    engine::Color m_CheckColor = engine::Color::white();
    engine::Color m_UncheckColor = engine::Color::white();
    float m_FadeDuration = 0;
    engine::Ref<engine::Graphic> m_Graphic;
  };

  engine::Toggle* toggle() { return baseUI(); }
  bool isOn() const { return m_IsOn; }
  void set_isOn(bool value);
  bool suppressed() const;
  const Action& listener() const { return m_Action; }
  void set_listener(Action value);
  void OnValueChanged(bool value);
  void SetCheck(bool isOn, bool suppressCallback);
  void TintAllGraphics();
  UICheckGroup* group() const { return m_Group.get(); }

  void Awake() override;
  void OnDestroy() override;

  engine::Ref<UICheckGroup> m_Group;
  bool m_Suppressed = false;
  bool m_IsOn = false;
  Action m_Action;
  std::vector<ControllUnit> m_HandleGraphics;  // authored
};

class UICheckGroup : public UITemplate<engine::ToggleGroup> {
 public:
  using RequiredComponents = engine::Requires<engine::ToggleGroup>;

  void RegisterCheck(UICheck* check);
  void UnregisterCheck(UICheck* check);
  bool suppresed() const { return m_Suppressed; }
  void AddListener(const std::string& name, UICheck::Action listener);
  void SetCheck(const std::string& name, bool isOn, bool suppressCallback);
  void SetCheck(UICheck* check, bool isOn, bool suppressCallback);
  // The live checks, in registration order.
  std::vector<UICheck*> checks() const;

  std::vector<engine::Ref<UICheck>> m_Checks;
  bool m_Suppressed = false;

 private:
  UICheck* Find(const std::string& name) const;
};

}  // namespace QZ::Framework
