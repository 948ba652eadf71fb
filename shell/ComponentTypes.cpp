#include "shell/ComponentTypes.h"

#include "engine/assets/ComponentRegistry.h"
#include "QZFramework/ComponentTypes.h"
#include "QZFramework/config/QualitySettingsPanel.h"
#include "shell/boot/Game.h"
#include "shell/lua/LuaHost.h"
#include "support/ComponentTypes.h"

namespace QZ::Shell {

void RegisterAllComponentTypes() {
  // The engine's own types register themselves on first lookup; the libraries above add theirs here.
  QZ::Framework::RegisterSupportComponentTypes();
  engine::ComponentRegistry::Register<::Game>("Game");
  engine::ComponentRegistry::Register<::LuaHost>("LuaHost");
  engine::ComponentRegistry::Register<QZ::Framework::QualitySettingsPanel>("QualitySettingsPanel");
  QZ::Framework::RegisterFrameworkComponentTypes();
}

}  // namespace QZ::Shell
