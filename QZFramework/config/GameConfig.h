#pragma once
// GameConfig: the framework's global tunables. Scripts change them through LuaGameConfig.
#include <string_view>

namespace QZ::Framework {

class GameConfig {
 public:
  // Seconds a hidden top window stays loaded before the window system destroys it. Writers keep it
  // above 0 (LuaGameConfig turns 0 or less into 1).
  static inline float wndTimeout = 5.0f;

  // Switches to the first of the engine's quality levels named exactly `name` (case-sensitive),
  // applying the expensive changes too. False, and nothing changes, when no level has that name.
  static bool SetQualityLevel(std::string_view name);
};

}  // namespace QZ::Framework
