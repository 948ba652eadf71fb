/*
 * Keeps the member toggles in join order and turns the others off when one turns on. Every state
 * change goes through Toggle::Set, whose listeners may alter the member list, so loops that call
 * it walk a copy. The rule is enforced on joins and re-enabling only once Start has run.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/Toggle.h"

namespace engine {

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](const Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : toggles_)
    if (t->isOn()) out.push_back(t);
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  for (Toggle* t : toggles_)
    if (t->isOn()) return t;
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  const bool saved = m_AllowSwitchOff;
  // Lifted for the loop, since a toggle refuses to turn off as the last one on; the saved value
  // returns afterwards.
  m_AllowSwitchOff = true;
  // Copy: a change listener may move toggles in or out of the group.
  const std::vector<Toggle*> members = toggles_;
  for (Toggle* t : members)
    if (std::find(toggles_.begin(), toggles_.end(), t) != toggles_.end())
      t->Set(false, sendCallback);
  m_AllowSwitchOff = saved;
}

void ToggleGroup::EnsureValidState() {
  if (toggles_.empty()) return;
  Toggle* first = GetFirstActiveToggle();
  if (!first) {
    if (!m_AllowSwitchOff) toggles_.front()->Set(true, true);
    return;
  }
  // With A off and B and C on, B is first in join order, so C is turned off.
  NotifyToggleOn(first, true);
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  if (!toggle || std::find(toggles_.begin(), toggles_.end(), toggle) != toggles_.end()) return;
  toggles_.push_back(toggle);
  // Before Start a joining toggle is only listed; Start then settles the whole list at once.
  if (started_ && isActiveAndEnabled()) EnsureValidState();
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) { std::erase(toggles_, toggle); }

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  const std::vector<Toggle*> members = toggles_;
  for (Toggle* t : members) {
    if (t == toggle || !t->isOn()) continue;
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end())
      continue;  // left meanwhile
    t->Set(false, sendCallback);
  }
}

void ToggleGroup::Start() {
  started_ = true;
  EnsureValidState();
}

void ToggleGroup::OnEnable() {
  UIBehaviour::OnEnable();
  if (started_) EnsureValidState();
}

void ToggleGroup::OnDestroy() {
  // Members keep a weak handle to the group; they only need to stop being listed here.
  toggles_.clear();
}

}  // namespace engine
