// The scripts' game configuration.
#include "QZFramework/config/LuaGameConfig.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

void OpenFrameworkConfig(LuaState& state) {
  /*# QZ.Framework.LuaGameConfig
      The scripts' game configuration (static).
      QZ.Framework.LuaGameConfig.wndTimeout (read/write) -> number
      Seconds a hidden top window stays loaded; 0 or less, or NaN, stores 1.
      QZ.Framework.LuaGameConfig.SetQualityLevel(name) -> boolean
      Switches to the named quality level; false for an unknown name.
      QZ.Framework.LuaGameConfig.SetQualityLevelPanelVisible(visible)
      Shows or hides the scene's "QualityLevelPanel".
      QZ.Framework.LuaGameConfig.GetQualityLevelNames() -> {string, ...}
      The engine's quality level names, in order.
      QZ.Framework.LuaGameConfig.GetCurrentQualityLevelName() -> string
      The current level's name. */
  using QZ::Framework::LuaGameConfig;
  state.Class<LuaGameConfig>("QZ.Framework.LuaGameConfig")
      .StaticProperty<&LuaGameConfig::wndTimeout, &LuaGameConfig::set_wndTimeout>("wndTimeout")
      .Function<&LuaGameConfig::SetQualityLevel>("SetQualityLevel")
      .Function<&LuaGameConfig::SetQualityLevelPanelVisible>("SetQualityLevelPanelVisible")
      .Function<&LuaGameConfig::GetQualityLevelNames>("GetQualityLevelNames")
      .Function<&LuaGameConfig::GetCurrentQualityLevelName>("GetCurrentQualityLevelName")
      .Seal();
}

}  // namespace qz::lua
