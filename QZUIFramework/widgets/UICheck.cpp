/*
 * Keeps a check box's own state in step with its engine toggle, and lets a group silence the
 * listeners of all its checks together. Changes from either side meet in set_isOn: a click arrives
 * through OnValueChanged, while script calls push the value to the toggle. The state is compared
 * first, which ends the echo between the two.
 */
#include "QZUIFramework/widgets/UICheck.h"

#include <algorithm>

#include "QZUIFramework/widgets/FlagScope.h"

namespace QZ::Framework {

void UICheck::Awake() {
  engine::Toggle* t = toggle();
  if (!t) return;
  if (engine::ToggleGroup* g = t->group()) {
    if (auto* group = g->gameObject()->GetComponent<UICheckGroup>()) {
      m_Group = group;
      group->RegisterCheck(this);
    }
  }
  t->onValueChanged().AddListener(
      engine::Delegate<void(bool)>::Bind<&UICheck::OnValueChanged>(this));
  // Copied straight into the field rather than through set_isOn, so the starting state does not
  // call the listener.
  m_IsOn = t->isOn();
  TintAllGraphics();
}

void UICheck::OnDestroy() {
  if (UICheckGroup* group = m_Group.get()) group->UnregisterCheck(this);
  m_Group = nullptr;
}

bool UICheck::suppressed() const {
  const UICheckGroup* group = m_Group.get();
  return group ? group->m_Suppressed : m_Suppressed;
}

void UICheck::set_isOn(bool value) {
  if (value == m_IsOn) return;
  m_IsOn = value;
  if (engine::Toggle* t = toggle()) t->set_isOn(value);  // comes back to OnValueChanged: equal
  if (!suppressed() && IsCallbackSet(m_Action)) m_Action(value);
  // The tint reads m_IsOn, not `value`, so if the listener has just changed the check again, the
  // graphics still end on the latest state.
  TintAllGraphics();
}

void UICheck::set_listener(Action value) {
  if (!toggle()) return;
  m_Action = std::move(value);
}

void UICheck::OnValueChanged(bool value) { set_isOn(value); }

void UICheck::SetCheck(bool isOn, bool suppressCallback) {
  if (isOn == m_IsOn) return;
  if (UICheckGroup* group = m_Group.get()) {
    group->SetCheck(this, isOn, suppressCallback);
    return;
  }
  engine::Toggle* t = toggle();
  if (!t) return;
  // Combined with the old flag so that a nested call passing false cannot lift a suppression
  // already in force.
  FlagScope scope(m_Suppressed, suppressCallback || m_Suppressed);
  // Only the toggle is set here; m_IsOn follows when its change event reaches OnValueChanged,
  // which is why the scope must still be open.
  t->set_isOn(isOn);
}

void UICheck::TintAllGraphics() {
  for (const ControllUnit& unit : m_HandleGraphics) {
    if (engine::Graphic* g = unit.m_Graphic.get())
      g->CrossFadeColor(m_IsOn ? unit.m_CheckColor : unit.m_UncheckColor, unit.m_FadeDuration, true,
                        true);
  }
}

// ---- UICheckGroup ------------------------------------------------------------------------------
void UICheckGroup::RegisterCheck(UICheck* check) {
  if (check) m_Checks.emplace_back(check);
}

void UICheckGroup::UnregisterCheck(UICheck* check) {
  // Also sweeps out references to checks that are already gone.
  std::erase_if(m_Checks,
                [check](const engine::Ref<UICheck>& c) { return !c || c.get() == check; });
}

std::vector<UICheck*> UICheckGroup::checks() const {
  std::vector<UICheck*> out;
  for (const auto& c : m_Checks)
    if (UICheck* check = c.get()) out.push_back(check);
  return out;
}

UICheck* UICheckGroup::Find(const std::string& name) const {
  for (const auto& c : m_Checks)
    if (UICheck* check = c.get(); check && check->gameObject()->name() == name) return check;
  return nullptr;
}

void UICheckGroup::AddListener(const std::string& name, UICheck::Action listener) {
  if (UICheck* check = Find(name)) check->set_listener(std::move(listener));
}

void UICheckGroup::SetCheck(const std::string& name, bool isOn, bool suppressCallback) {
  SetCheck(Find(name), isOn, suppressCallback);
}

void UICheckGroup::SetCheck(UICheck* check, bool isOn, bool suppressCallback) {
  if (!check || check->isOn() == isOn) return;
  if (!suppressCallback) {
    check->set_isOn(isOn);
    return;
  }
  // The flag sits on the group because switching one check on may switch another off: each of them
  // asks suppressed(), which reads this flag, so neither listener runs.
  FlagScope scope(m_Suppressed, true);
  check->set_isOn(isOn);
}

}  // namespace QZ::Framework
