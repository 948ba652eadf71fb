/*
 * Turns a quality level's name into the index that the engine's setter takes, and binds the public
 * timeout name to the engine-owned state behind it.
 */
#include "QZFramework/config/GameConfig.h"

#include "engine/core/QualitySettings.h"

namespace QZ::Framework {

float& GameConfig::wndTimeout = s().wndTimeout;

bool GameConfig::SetQualityLevel(std::string_view name) {
  const auto& names = engine::QualitySettings::names();
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    if (names[static_cast<std::size_t>(i)] == name) {
      engine::QualitySettings::SetQualityLevel(i, true);
      return true;
    }
  }
  return false;
}

}  // namespace QZ::Framework
