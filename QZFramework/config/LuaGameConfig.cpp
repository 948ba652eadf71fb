/*
 * Forwards the scripts' settings calls to GameConfig and the engine's quality settings, adding the
 * checks script input needs: the timeout is kept positive, and a missing panel is logged.
 */
#include "QZFramework/config/LuaGameConfig.h"

#include "QZFramework/config/GameConfig.h"
#include "QZFramework/config/QualitySettingsPanel.h"
#include "QZUtility/log/Common.h"
#include "engine/core/QualitySettings.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

float LuaGameConfig::wndTimeout() { return GameConfig::wndTimeout; }

// 2.5 is stored as it is; 0 and -3 both become 1.
void LuaGameConfig::set_wndTimeout(float value) {
  // Written so that NaN, which compares false with everything, also ends up as 1.
  GameConfig::wndTimeout = value > 0 ? value : 1.0f;
}

bool LuaGameConfig::SetQualityLevel(std::string_view name) {
  return GameConfig::SetQualityLevel(name);
}

void LuaGameConfig::SetQualityLevelPanelVisible(bool visible) {
  engine::GameObject* go = engine::GameObject::Find("QualityLevelPanel");
  // A missing object and a missing component both end as a null panel, so one check covers them.
  QualitySettingsPanel* panel = go ? go->GetComponent<QualitySettingsPanel>() : nullptr;
  if (!panel) {
    Common::LogError(
        "SetQualityLevelPanelVisible: no scene object \"QualityLevelPanel\" with a "
        "QualitySettingsPanel");
    return;
  }
  panel->set_enabled(visible);
}

std::vector<std::string> LuaGameConfig::GetQualityLevelNames() {
  return engine::QualitySettings::names();
}

std::string LuaGameConfig::GetCurrentQualityLevelName() {
  const auto& names = engine::QualitySettings::names();
  const int current = engine::QualitySettings::GetQualityLevel();
  // The index is checked before the cast to an unsigned type, where -1 would become a huge
  // subscript.
  if (current < 0 || current >= static_cast<int>(names.size())) return {};
  return names[static_cast<std::size_t>(current)];
}

}  // namespace QZ::Framework
