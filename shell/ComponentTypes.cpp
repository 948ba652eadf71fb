#include "shell/ComponentTypes.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/Registration.h"
#include "QZFramework/ComponentTypes.h"
#include "QZFramework/config/QualitySettingsPanel.h"
#include "QZUIFramework/lists/ListComponentTypes.h"
#include "QZUIFramework/sorting/SortingComponentTypes.h"
#include "QZUIFramework/widgets/UIText.h"
#include "QZUIFramework/windows/UIWnd.h"
#include "QZUIFramework/windows/WndManipulator.h"
#include "shell/boot/Game.h"
#include "shell/debug/Fps.h"
#include "shell/lua/LuaHost.h"
#include "support/ComponentTypes.h"

namespace engine {
// The entry component's configuration record, authored as an object:
// {"version": "1.0.0", "needSkipHotUpdate": false}; members left out keep their defaults.
template <>
struct FieldTraits<QZ::Framework::CustomConfig> {
  static bool Read(const Json& j, QZ::Framework::CustomConfig& v, TemplateReadContext&) {
    if (!j.is_object()) return false;
    QZ::Framework::CustomConfig read = v;
    if (auto it = j.find("version"); it != j.end()) {
      if (!it->is_string()) return false;
      read.version = it->get<std::string>();
    }
    if (auto it = j.find("needSkipHotUpdate"); it != j.end()) {
      if (!it->is_boolean()) return false;
      read.needSkipHotUpdate = it->get<bool>();
    }
    v = std::move(read);
    return true;
  }
  static Json Write(const QZ::Framework::CustomConfig& v, TemplateWriteContext&) {
    return Json{{"version", v.version}, {"needSkipHotUpdate", v.needSkipHotUpdate}};
  }
};
}  // namespace engine

namespace QZ::Shell {

void RegisterAllComponentTypes() {
  // The engine's own types register themselves on first lookup; the libraries above add theirs here.
  engine::RegisterSceneComponentTypes();
  QZ::Framework::RegisterSupportComponentTypes();
  engine::ComponentRegistry::Register<::Game>("Game").Field("customConfig", &::Game::customConfig);
  engine::ComponentRegistry::Register<::LuaHost>("LuaHost");
  engine::ComponentRegistry::Register<QZ::Framework::QualitySettingsPanel>("QualitySettingsPanel");
  engine::ComponentRegistry::Register<QZ::Framework::Fps>("Fps")
      .Field("fontSize", &QZ::Framework::Fps::fontSize)
      .Field("fontColor", &QZ::Framework::Fps::fontColor)
      .Field("showPosition", &QZ::Framework::Fps::showPosition)
      .Field("refreshInterval", &QZ::Framework::Fps::refreshInterval);
  QZ::Framework::RegisterFrameworkComponentTypes();
  QZ::Framework::RegisterWindowComponentTypes();
  QZ::Framework::RegisterSortingComponentTypes();
  QZ::Framework::RegisterListComponentTypes();
  QZ::Framework::RegisterWidgetComponentTypes();
  // Not a content type, but start-up wiring of the same kind: the grid's appearance animation
  // plays through the window manipulator's animation rows.
  QZ::Framework::WndManipulator::InstallGridAnimationRows();
}

}  // namespace QZ::Shell
