#pragma once
// LuaGameConfig: the scripts' face of GameConfig and of the engine's quality levels. Static; main
// thread only. Lua reaches it as QZ.Framework.LuaGameConfig.
#include <string>
#include <string_view>
#include <vector>

namespace QZ::Framework {

class LuaGameConfig {
 public:
  // GameConfig::wndTimeout. Writing keeps it above 0: a value of 0 or less, or NaN, stores 1.
  static float wndTimeout();
  static void set_wndTimeout(float value);

  // GameConfig::SetQualityLevel: true when a level of that name exists (it is then applied).
  static bool SetQualityLevel(std::string_view name);

  // Enables or disables the QualitySettingsPanel on the scene object "QualityLevelPanel". Without
  // that object or component it logs an error and changes nothing.
  static void SetQualityLevelPanelVisible(bool visible);

  // The engine's quality level names in order, and the current one's ("" if the current index is
  // outside the names).
  static std::vector<std::string> GetQualityLevelNames();
  static std::string GetCurrentQualityLevelName();
};

}  // namespace QZ::Framework
