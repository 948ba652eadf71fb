// The engine's core facades: time, the application, the screen, the log.
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using engine::Object;

/*# Application.Quit([exitCode = 0]) — stops the frame loop after the current frame. */
void Quit(std::optional<int> exitCode) { engine::Application::Quit(exitCode.value_or(0)); }

/*# Debug.Log(message [, context]) etc. — any value, written as tostring writes it. */
void Log(AnyText message, Object* context) { engine::Debug::Log(message.text, context); }
void LogWarning(AnyText message, Object* context) {
  engine::Debug::LogWarning(message.text, context);
}
void LogError(AnyText message, Object* context) { engine::Debug::LogError(message.text, context); }

const std::string& PersistentDataPath() { return engine::Application::persistentDataPath(); }
const std::string& StreamingAssetsPath() { return engine::Application::streamingAssetsPath(); }
}  // namespace

void OpenEngineCore(LuaState& state) {
  /*# Time (read only unless noted): deltaTime, unscaledDeltaTime, time, unscaledTime, frameCount,
      realtimeSinceStartup, timeScale (read/write). */
  state.Class<engine::Time>("Time")
      .StaticProperty<&engine::Time::deltaTime>("deltaTime")
      .StaticProperty<&engine::Time::unscaledDeltaTime>("unscaledDeltaTime")
      .StaticProperty<&engine::Time::time>("time")
      .StaticProperty<&engine::Time::unscaledTime>("unscaledTime")
      .StaticProperty<&engine::Time::frameCount>("frameCount")
      .StaticProperty<&engine::Time::realtimeSinceStartup>("realtimeSinceStartup")
      .StaticProperty<&engine::Time::timeScale, &engine::Time::set_timeScale>("timeScale");

  /*# Application: targetFrameRate (read/write), isPlaying, persistentDataPath, streamingAssetsPath
      (read only); Quit([code]); events quitting and lowMemory (evt:Add(fn[, self]) / evt:Remove). */
  state.Class<engine::Application>("Application")
      .StaticProperty<&engine::Application::targetFrameRate,
                      &engine::Application::set_targetFrameRate>("targetFrameRate")
      .StaticProperty<&engine::Application::isPlaying>("isPlaying")
      .StaticProperty<&PersistentDataPath>("persistentDataPath")
      .StaticProperty<&StreamingAssetsPath>("streamingAssetsPath")
      .Function<&Quit>("Quit")
      .StaticEvent<&engine::Application::quitting>("quitting")
      .StaticEvent<&engine::Application::lowMemory>("lowMemory");

  /*# Screen (read only): width, height, dpi. */
  state.Class<engine::Screen>("Screen")
      .StaticProperty<&engine::Screen::width>("width")
      .StaticProperty<&engine::Screen::height>("height")
      .StaticProperty<&engine::Screen::dpi>("dpi");

  /*# Debug: Log, LogWarning, LogError(message [, context object]). */
  state.Class<engine::Debug>("Debug")
      .Function<&Log>("Log")
      .Function<&LogWarning>("LogWarning")
      .Function<&LogError>("LogError");
}

}  // namespace qz::lua
