// The scripts' game configuration.
#include "QZFramework/config/LuaGameConfig.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

void OpenFrameworkConfig(LuaState& state) {
  /*# QZ.Framework.LuaGameConfig: wndTimeout (read/write; 0 or less, or NaN, stores 1);
      SetQualityLevel(name) -> bool; SetQualityLevelPanelVisible(bool); GetQualityLevelNames() -> names;
      GetCurrentQualityLevelName() -> name. */
  using QZ::Framework::LuaGameConfig;
  state.Class<LuaGameConfig>("QZ.Framework.LuaGameConfig")
      .StaticProperty<&LuaGameConfig::wndTimeout, &LuaGameConfig::set_wndTimeout>("wndTimeout")
      .Function<&LuaGameConfig::SetQualityLevel>("SetQualityLevel")
      .Function<&LuaGameConfig::SetQualityLevelPanelVisible>("SetQualityLevelPanelVisible")
      .Function<&LuaGameConfig::GetQualityLevelNames>("GetQualityLevelNames")
      .Function<&LuaGameConfig::GetCurrentQualityLevelName>("GetCurrentQualityLevelName");
}

}  // namespace qz::lua
