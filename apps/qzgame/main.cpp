// qzgame: the runner. Builds the first scene, runs the game headless for a number of frames or
// seconds (or until the game quits) and exits 0 on a clean quit.
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "apps/qzpack/pack/Incremental.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "QZFramework/config/QualitySettingsPanel.h"
#include "engine/assets/Template.h"
#include "QZFramework/core/Updater.h"
#include "lua-binding/LuaState.h"
#include "lua-binding/ScriptRunner.h"
#include "lua-binding/Watchdog.h"
#include "shell/exports/Exports.h"
#include "shell/ComponentTypes.h"
#include "shell/boot/DefaultScene.h"
#include "shell/boot/Game.h"
#include "shell/dev/DevMode.h"
#include "shell/lua/LuaHost.h"

namespace {

constexpr std::string_view kUsage = R"(usage: qzgame [options]
       qzgame [options] --script FILE.lua [ARGS...]

Runs the game headless: builds the first scene, boots the game and steps frames in real time.
With --script it runs the Lua script FILE instead of the game (see below).

options:
  --frames N     stop after N frames
  --seconds S    stop after S seconds of real time (may be fractional)
                 (without --frames or --seconds the game runs until it quits)
  --data DIR     packaged data folder, read only (default: ./Data); the first scene is read
                 from DIR/FirstScene.scene when it exists, else a built-in one is used
  --save DIR     writable data folder, created when missing
                 (default: $XDG_DATA_HOME/qzgame, else ~/.local/share/qzgame)
  --fps N        target frame rate (default: 60)
  --screen WxH   screen size in pixels (default: 1080x1920, a portrait phone)
  --log FILE     also write the log to FILE
  --after-boot S stop S seconds of real time after the boot has finished (at once when it
                 fails); --seconds and --frames still bound the whole run
  --hot-update-url URL
                 use URL as the update server instead of the content's "HotUpdateUrl"
  --watchdog S   stop a call into Lua (an entry function, OnUpdate, a callback, a beat handler,
                 a coroutine resumed by the engine, the script of --script) that runs longer
                 than S seconds of real time, with a Lua error naming the function (default:
                 10; 0: off). The game goes on; the error counts as any other script error.
  --dev SRC      run the content source folder SRC (a qzpack source: qzpack.json and its
                 folders) and put every edit into the running game. SRC is packed to a scratch
                 folder, $TMPDIR/qzgame-dev-<uid>/<name>-<hash> (only the containers that
                 changed are written again), which becomes the data folder (--data is refused);
                 the save folder defaults to that folder's "-save" sibling. The boot skips the
                 update check, the progress animation and the wait after the skipped check.
                 Then SRC is watched: a changed script is reloaded in the game's Lua state, a
                 changed template or asset is dropped from the resource cache (its next load
                 reads the new one) and open windows of a changed template are reopened; errors
                 are logged and the old code keeps running (docs/hot-reload.md).
  --help         show this text and exit
  --script FILE [ARGS...]
                 run FILE (Lua) headless instead of the game; everything after FILE goes to
                 the script, as `...` and in the global `arg`. The engine starts with the
                 built-in first scene minus the game's entry component (no boot), the
                 framework services and a Lua state with the native modules and the exported
                 classes. The script runs as a coroutine (its top level may call
                 coroutine.wait / coroutine.step); frames are stepped in simulated time at
                 --fps, without sleeping, until it ends.
                 --seconds and --frames then limit simulated time / frames; running out fails.

exit status: 0 after a clean quit or when a limit is reached, 1 on a failure (a boot that fails,
a watchdog stop of Main.lua or Main included, prints its reason and ends the run at once), 2 on
bad arguments.
With --script: 0 when the script returns, N for os.exit(N) or Application.Quit(N), 1 when it fails
(a Lua error or a watchdog stop of the script; the error and its traceback go to stderr) or runs
out of --seconds / --frames.
)";

std::string DefaultSaveFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/qzgame";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/qzgame";
  return "Save";
}

struct Options {
  int64_t frames = -1;
  double seconds = -1;
  std::string data = "Data";
  std::string save = DefaultSaveFolder();
  int fps = 60;
  std::string logFile;
  std::string hotUpdateUrl;
  double afterBoot = -1;
  double watchdog = qz::lua::Watchdog::kDefaultLimit;
  int screenWidth = engine::Screen::kDefaultWidth;
  int screenHeight = engine::Screen::kDefaultHeight;
  std::optional<std::string> dev;  // --dev SRC
  bool dataGiven = false, saveGiven = false;
  std::optional<std::string> script;  // --script FILE
  std::vector<std::string> scriptArgs;
};

[[noreturn]] void BadArguments(const std::string& message) {
  std::fprintf(stderr, "qzgame: %s\n(run qzgame --help for the options)\n", message.c_str());
  std::exit(2);
}

template <class T>
T ParseNumber(std::string_view flag, std::string_view text, T min) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !(value >= min))
    BadArguments(std::string(flag) + " needs a number >= " + std::to_string(min) + ", got '" +
                 std::string(text) + "'");
  return value;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) BadArguments(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage.data(), stdout);
      std::exit(0);
    } else if (arg == "--frames") {
      o.frames = ParseNumber<int64_t>(arg, value(), 0);
    } else if (arg == "--seconds") {
      o.seconds = ParseNumber<double>(arg, value(), 0.0);
    } else if (arg == "--data") {
      o.data = value();
      o.dataGiven = true;
    } else if (arg == "--save") {
      o.save = value();
      o.saveGiven = true;
    } else if (arg == "--dev") {
      o.dev = std::string(value());
    } else if (arg == "--fps") {
      o.fps = ParseNumber<int>(arg, value(), 1);
    } else if (arg == "--screen") {
      const std::string_view text = value();
      const auto x = text.find('x');
      if (x == std::string_view::npos)
        BadArguments("--screen needs WIDTHxHEIGHT, got '" + std::string(text) + "'");
      o.screenWidth = ParseNumber<int>("--screen width", text.substr(0, x), 1);
      o.screenHeight = ParseNumber<int>("--screen height", text.substr(x + 1), 1);
    } else if (arg == "--log") {
      o.logFile = value();
    } else if (arg == "--after-boot") {
      o.afterBoot = ParseNumber<double>(arg, value(), 0.0);
    } else if (arg == "--watchdog") {
      o.watchdog = ParseNumber<double>(arg, value(), 0.0);
      if (!std::isfinite(o.watchdog)) BadArguments("--watchdog needs a finite number of seconds");
    } else if (arg == "--hot-update-url") {
      o.hotUpdateUrl = value();
      if (o.hotUpdateUrl.empty()) BadArguments("--hot-update-url needs a URL");
    } else if (arg == "--script") {
      o.script = std::string(value());
      o.scriptArgs.assign(argv + i + 1, argv + argc);
      break;
    } else {
      BadArguments("unknown option '" + std::string(arg) + "'");
    }
  }
  if (o.dev && o.script) BadArguments("--dev runs the game; it does not go with --script");
  if (o.dev && o.dataGiven) BadArguments("--dev packs SRC into its own data folder; drop --data");
  if (o.dev && !o.hotUpdateUrl.empty())
    BadArguments("--dev skips the update check; drop --hot-update-url");
  return o;
}

constexpr const char* kFirstSceneFile = "FirstScene.scene";

// --after-boot: quits once the boot has been finished for that many real seconds.
double g_afterBoot = -1;
void QuitAfterBoot() {
  static double finishedAt = -1;
  if (g_afterBoot < 0) return;
  if (!Game::bootFinished()) return;
  const double now = engine::Time::realtimeSinceStartup();
  if (finishedAt < 0) finishedAt = now;
  if (now - finishedAt >= g_afterBoot) engine::Application::Quit(0);
}

// --dev: the scratch folder SRC is packed into, one per source folder and user.
std::string DevScratchFolder(const std::string& source) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::weakly_canonical(fs::absolute(source, ec), ec);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(absolute.string()));
  std::string name = absolute.filename().string();
  if (name.empty()) name = "content";
  return (fs::temp_directory_path(ec) / ("qzgame-dev-" + std::to_string(::getuid())) /
          (name + "-" + std::string(hash, 8)))
      .string();
}

QZ::Shell::Dev::Rebuild DevBuild(const std::string& source, const std::string& output) {
  qzpack::BuildOptions build;
  build.source = source;
  build.output = output;
  build.quiet = true;
  QZ::Shell::Dev::Rebuild result;
  build.errors = &result.errors;
  const qzpack::IncrementalResult built = qzpack::BuildIncremental(build);
  result.ok = built.status == 0;
  result.rebuilt = built.rebuilt;
  return result;
}

int RunScriptMode(const Options& options) {
  engine::Engine engine;
  engine::Application::SetDataPaths(options.data, options.save);
  engine::Application::set_targetFrameRate(options.fps);
  engine::Screen::SetResolution(options.screenWidth, options.screenHeight);
  QZ::Shell::RegisterAllComponentTypes();
  engine.LoadFirstScene([] { QZ::Shell::BuildDefaultFirstScene(false); });
  QZ::Framework::Updater::Start();
  qz::lua::LuaState state;
  state.OpenNativeModules();
  qz::lua::OpenExports(state);
  qz::lua::ScriptOptions run{*options.script, options.scriptArgs, options.seconds, options.frames};
  const qz::lua::ScriptOutcome outcome = qz::lua::RunScript(engine, state, run);
  engine.AnnounceQuit();
  if (!outcome.error.empty())
    std::fprintf(stderr, "qzgame: script %s failed: %s\n", run.file.c_str(), outcome.error.c_str());
  return outcome.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  namespace fs = std::filesystem;
  std::error_code ec;
  if (options.dev) {
    if (!fs::is_directory(*options.dev, ec)) {
      std::fprintf(stderr, "qzgame: --dev '%s' is not a folder\n", options.dev->c_str());
      return 1;
    }
    options.data = DevScratchFolder(*options.dev);
    if (!options.saveGiven) options.save = options.data + "-save";
    const QZ::Shell::Dev::Rebuild built = DevBuild(*options.dev, options.data);
    for (const std::string& e : built.errors)
      std::fprintf(stderr, "qzpack: error: %s\n", e.c_str());
    if (!built.ok) {
      std::fprintf(stderr, "qzgame: --dev: '%s' does not build\n", options.dev->c_str());
      return 1;
    }
  }
  if (!options.logFile.empty() && !engine::Debug::SetLogFile(options.logFile)) {
    std::fprintf(stderr, "qzgame: cannot open the log file '%s'\n", options.logFile.c_str());
    return 1;
  }
  if (fs::exists(options.data, ec) && !fs::is_directory(options.data, ec)) {
    std::fprintf(stderr, "qzgame: --data '%s' is not a folder\n", options.data.c_str());
    return 1;
  }
  if (!fs::is_directory(options.save, ec) && !fs::create_directories(options.save, ec)) {
    std::fprintf(stderr, "qzgame: cannot create the save folder '%s': %s\n", options.save.c_str(),
                 ec.message().c_str());
    return 1;
  }

  try {
    qz::lua::Watchdog::SetLimit(options.watchdog);
    if (options.script) return RunScriptMode(options);
    engine::Engine engine;
    engine::Application::SetDataPaths(options.data, options.save);
    engine::Application::set_targetFrameRate(options.fps);
    engine::Screen::SetResolution(options.screenWidth, options.screenHeight);
    engine::Debug::Log("qzgame: starting (data '" + options.data + "', save '" + options.save +
                       "')");
    Game::hotUpdateUrlOverride = options.hotUpdateUrl;
    Game::deviceFrameRate = options.fps;
    Game::quitOnBootFailure = true;
    if (options.dev) {
      Game::devMode = true;
      std::string error;
      const std::string source = *options.dev, output = options.data;
      if (!QZ::Shell::Dev::DevMode::Start(
              source, [source, output] { return DevBuild(source, output); }, error)) {
        std::fprintf(stderr, "qzgame: --dev: %s\n", error.c_str());
        return 1;
      }
    }
    g_afterBoot = options.afterBoot;
    engine::Engine::RegisterFrameHook(engine::Engine::FramePhase::EarlyUpdate, &QuitAfterBoot);
    QZ::Shell::RegisterAllComponentTypes();
    const std::string sceneFile = options.data + "/" + kFirstSceneFile;
    std::string sceneError;
    bool sceneOk = true;
    if (fs::exists(sceneFile, ec)) {
      engine.LoadFirstScene([&] { sceneOk = engine::LoadSceneFile(sceneFile, sceneError); });
    } else {
      engine.LoadFirstScene([] { QZ::Shell::BuildDefaultFirstScene(true); });
    }
    if (!sceneOk) {
      std::fprintf(stderr, "qzgame: cannot load the first scene: %s\n", sceneError.c_str());
      return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const int64_t frames = engine.Run({options.frames, options.seconds});
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char summary[128];
    std::snprintf(summary, sizeof summary, "qzgame: ran %lld frames in %.2f s",
                  static_cast<long long>(frames), elapsed);
    engine::Debug::Log(summary);
    if (!Game::bootError().empty()) {
      std::fprintf(stderr, "qzgame: the boot failed: %s\n", Game::bootError().c_str());
      return 1;
    }
    return engine::Application::exitCode();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qzgame: failed: %s\n", e.what());
    return 1;
  }
}
