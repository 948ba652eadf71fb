#pragma once
// QualitySettings: the engine's named quality levels and the one in use.
//
// - The levels are content of the game project; SetLevels installs them (the runner or a test does,
//   before anything reads them). Until then the engine ships six levels, "Very Low" to "Ultra", with
//   "Medium" current.
// - SetQualityLevel(index, applyExpensiveChanges): switches at once. Some settings are expensive
//   to change (render-target sizes, anti-aliasing); with applyExpensiveChanges false they stay
//   pending until a later switch applies them, and pendingExpensiveChanges() tells so.
//   An index outside the levels logs a warning and changes nothing.
// - activeQualityLevelChanged(previous, current) is raised after a switch to a different level.
// Main thread only.
#include <string>
#include <vector>

#include "engine/core/Delegate.h"

namespace engine {

class QualitySettings {
 public:
  static const std::vector<std::string>& names() { return names_; }
  static int GetQualityLevel() { return current_; }
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  static bool pendingExpensiveChanges() { return pending_; }

  // Replaces the levels. `current` is clamped into them; an empty list is refused (logged).
  static void SetLevels(std::vector<std::string> names, int current);

  static Event<int, int>& activeQualityLevelChanged();

 private:
  static inline std::vector<std::string> names_{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  static inline int current_ = 2;
  static inline bool pending_ = false;
};

}  // namespace engine
