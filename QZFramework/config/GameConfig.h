#pragma once
// GameConfig: the framework's global tunables. Scripts change them through LuaGameConfig.
#include <string_view>
#include "engine/core/Engine.h"

namespace QZ::Framework {

class GameConfig {
 public:
  // Seconds a hidden top window stays loaded before the window system destroys it. Writers keep it
  // above 0 (LuaGameConfig turns 0 or less into 1).
  static float& wndTimeout;

  // Switches to the first of the engine's quality levels named exactly `name` (case-sensitive),
  // applying the expensive changes too. False, and nothing changes, when no level has that name.
  static bool SetQualityLevel(std::string_view name);

 private:
  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    float wndTimeout = 5.0f;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
