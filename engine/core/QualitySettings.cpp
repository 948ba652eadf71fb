/*
 * Checks and stores changes to the shared quality state: switching to a different level notifies
 * listeners, while replacing the list does not.
 */
#include "engine/core/QualitySettings.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

Event<int, int>& QualitySettings::activeQualityLevelChanged() {
  return state().activeQualityLevelChanged;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
  if (index < 0 || index >= static_cast<int>(state().names.size())) {
    Debug::LogWarning("QualitySettings::SetQualityLevel: no quality level " +
                      std::to_string(index) + " (there are " +
                      std::to_string(state().names.size()) + ")");
    return;
  }
  const int previous = state().current;
  state().current = index;
  // From level 2, (4, false) sets pending; a later (4, true) clears it without raising the event.
  if (applyExpensiveChanges) state().pending = false;
  else if (previous != index) state().pending = true;
  // Raised last, so handlers already read the new level and pending flag.
  if (previous != index) activeQualityLevelChanged().Raise(previous, index);
}

void QualitySettings::SetLevels(std::vector<std::string> names, int current) {
  if (names.empty()) {
    Debug::LogError("QualitySettings::SetLevels: at least one quality level is needed");
    return;
  }
  state().names = std::move(names);
  // Needs the empty check above; 9 with three names becomes 2.
  state().current = std::clamp(current, 0, static_cast<int>(state().names.size()) - 1);
  state().pending = false;
}

}  // namespace engine
