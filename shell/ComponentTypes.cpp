#include "shell/ComponentTypes.h"

#include "engine/assets/ComponentRegistry.h"
#include "QZFramework/config/QualitySettingsPanel.h"
#include "shell/boot/Game.h"

namespace QZ::Shell {

void RegisterAllComponentTypes() {
  // The engine's own types register themselves on first lookup; the libraries above add theirs here.
  engine::ComponentRegistry::Register<::Game>("Game");
  engine::ComponentRegistry::Register<QZ::Framework::QualitySettingsPanel>("QualitySettingsPanel");
}

}  // namespace QZ::Shell
