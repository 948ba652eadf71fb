/*
 * Switches quality levels and records whether expensive changes are still owed. The state is
 * updated before the event is raised, so handlers already read the new level.
 */
#include "engine/core/QualitySettings.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

Event<int, int>& QualitySettings::activeQualityLevelChanged() {
  static Event<int, int> e;
  return e;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
  if (index < 0 || index >= static_cast<int>(names_.size())) {
    Debug::LogWarning("QualitySettings::SetQualityLevel: no quality level " + std::to_string(index) + " (there are " +
                      std::to_string(names_.size()) + ")");
    return;
  }
  const int previous = current_;
  current_ = index;
  // Reselecting the current level with true clears the flag without an event. Going 2 to 3 and
  // back with false leaves it set.
  if (applyExpensiveChanges) pending_ = false;
  else if (previous != index) pending_ = true;
  if (previous != index) activeQualityLevelChanged().Raise(previous, index);
}

void QualitySettings::SetLevels(std::vector<std::string> names, int current) {
  if (names.empty()) {
    Debug::LogError("QualitySettings::SetLevels: at least one quality level is needed");
    return;
  }
  names_ = std::move(names);
  // The list is non-empty here, so clamp gets a valid range: with three names, 7 becomes 2. No
  // event is raised.
  current_ = std::clamp(current, 0, static_cast<int>(names_.size()) - 1);
  pending_ = false;
}

}  // namespace engine
