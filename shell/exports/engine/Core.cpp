// The engine's core facades: time, the application, the screen, quality levels, the log.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Values.h"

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

/*# Screen.SetResolution(width, height [, fullScreen = true]) — resizes the (headless) screen at
    once and resets the safe area to the whole screen; a size below 1 is refused (logged). */
void SetResolution(int width, int height, std::optional<bool> fullScreen) {
  engine::Screen::SetResolution(width, height, fullScreen.value_or(true));
}
/*# QualitySettings.SetQualityLevel(index [, applyExpensiveChanges = true]) — switches at once; an
    index outside the levels logs a warning and changes nothing. */
void SetQualityLevel(int index, std::optional<bool> applyExpensive) {
  engine::QualitySettings::SetQualityLevel(index, applyExpensive.value_or(true));
}
std::vector<std::string> QualityNames() { return engine::QualitySettings::names(); }
struct SleepTimeout {};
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

  /*# Screen: width, height (pixels), dpi, fullScreen, safeArea (Rect in pixels, origin
      bottom-left: the part clear of notches) (read only); sleepTimeout (read/write: seconds, or
      SleepTimeout.NeverSleep -1 / SleepTimeout.SystemSetting -2); brightness (read only: the
      window's brightness override from Device.SetBrightness, negative for the system's);
      SetResolution(w, h [, full]). */
  state.Class<engine::Screen>("Screen")
      .StaticProperty<&engine::Screen::width>("width")
      .StaticProperty<&engine::Screen::height>("height")
      .StaticProperty<&engine::Screen::dpi>("dpi")
      .StaticProperty<&engine::Screen::fullScreen>("fullScreen")
      .StaticProperty<&engine::Screen::safeArea>("safeArea")
      .StaticProperty<&engine::Screen::sleepTimeout, &engine::Screen::set_sleepTimeout>(
          "sleepTimeout")
      .StaticProperty<&engine::Screen::brightness>("brightness")
      .Function<&SetResolution>("SetResolution");
  /*# SleepTimeout: NeverSleep (-1), SystemSetting (-2), for Screen.sleepTimeout. */
  state.Class<SleepTimeout>("SleepTimeout")
      .Constant("NeverSleep", engine::Screen::SleepTimeout::NeverSleep)
      .Constant("SystemSetting", engine::Screen::SleepTimeout::SystemSetting);

  /*# QualitySettings: names (array of the level names, in order), pendingExpensiveChanges (read
      only); GetQualityLevel() -> index (0-based), SetQualityLevel(index [, applyExpensive]);
      event activeQualityLevelChanged(previous, current) (evt:Add(fn[, self]) / evt:Remove). */
  state.Class<engine::QualitySettings>("QualitySettings")
      .StaticProperty<&QualityNames>("names")
      .StaticProperty<&engine::QualitySettings::pendingExpensiveChanges>("pendingExpensiveChanges")
      .Function<&engine::QualitySettings::GetQualityLevel>("GetQualityLevel")
      .Function<&SetQualityLevel>("SetQualityLevel")
      .StaticEvent<&engine::QualitySettings::activeQualityLevelChanged>(
          "activeQualityLevelChanged");

  /*# Debug: Log, LogWarning, LogError(message [, context object]). */
  state.Class<engine::Debug>("Debug")
      .Function<&Log>("Log")
      .Function<&LogWarning>("LogWarning")
      .Function<&LogError>("LogError");

  /*# Engine routines — the engine's routines are C++ generators (engine/core/Routine.h) and do not
      cross into Lua. Scripts wait across frames with the binding's coroutines instead:
      coroutine.start(fn, ...), coroutine.wait(seconds), coroutine.step([frames]),
      coroutine.stop(co); an engine operation is awaited by polling op.isDone in one. */
  /*# Absent engine kinds — not in the engine yet, so not exported (a later change that adds one
      exports it): 3D physics (rigid bodies, box, capsule, sphere and mesh colliders, the character
      controller, Physics; the 2D colliders are exported), lights and light types, renderers,
      skinned mesh renderers and skin weights, render settings, render textures, legacy animation, animation
      clips and states, stored settings, play and queue modes, spaces,
      tracked references, object tags. */
}

}  // namespace qz::lua
