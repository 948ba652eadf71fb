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
#include "engine/core/Engine.h"

namespace engine {

class QualitySettings {
 public:
  static const std::vector<std::string>& names() { return state().names; }
  static int GetQualityLevel() { return state().current; }
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  static bool pendingExpensiveChanges() { return state().pending; }

  // Replaces the levels. `current` is clamped into them; an empty list is refused (logged).
  static void SetLevels(std::vector<std::string> names, int current);

  static Event<int, int>& activeQualityLevelChanged();

 private:
  // Back to the built-in levels when an engine goes (EngineOwned), like a fresh process.
  struct State {
    std::vector<std::string> names{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    int current = 2;
    bool pending = false;
    Event<int, int> activeQualityLevelChanged;
  };
  static State& state() { return EngineOwned<State>(); }
};

}  // namespace engine
