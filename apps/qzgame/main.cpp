// qzgame: the runner. Builds the first scene, runs the game headless for a number of frames or
// seconds (or until the game quits) and exits 0 on a clean quit.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
#include "engine/jni/Java.h"
#include "engine/render/GameWindow.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/FrameRenderer.h"
#include "engine/scene/GameObject.h"
#include "QZFramework/config/QualitySettingsPanel.h"
#include "engine/assets/Template.h"
#include "QZFramework/core/Updater.h"
#include "lua-binding/ApiRecord.h"
#include "QZFramework/update/VersionConfigData.h"
#include "QZUIFramework/dev/UIDump.h"
#include "lua-binding/LuaState.h"
#include "lua-binding/Sink.h"
#include "lua-binding/ScriptRunner.h"
#include "lua-binding/Watchdog.h"
#include "shell/exports/Exports.h"
#include "shell/ComponentTypes.h"
#include "shell/device/Device.h"
#include "shell/boot/DefaultScene.h"
#include "shell/boot/Game.h"
#include "shell/dev/DevMode.h"
#include "shell/lua/LuaHost.h"
#include "shell/sdk/AndroidOstrel.h"

namespace {

// Turns the command line into one Options value and hands it to one of four modes: an API dump, a
// lone script, a script inside the booted game, or the game itself. main settles the folders, log,
// sound capture and Java settings before a mode that steps frames creates its Engine, since the
// modes only read Options. Those three modes share SetUpEngine and DumpUi, and the two script
// modes end in ReportScript. Results travel back as exit codes, and WithLuaErrors may turn a 0
// from the game or --test into 1. The file's own globals carry just the opened sound capture and
// the --after-boot delay.
constexpr std::string_view kUsage = R"(usage: qzgame [options]
       qzgame [options] --test FILE.lua [ARGS...]
       qzgame [options] --script FILE.lua [ARGS...]

Runs the game headless (or in a window: --window): builds the first scene, boots the game and
steps frames in real time.
With --test it boots the game and then runs the Lua script FILE inside it; with --script it runs
FILE instead of the game (see below).

options:
  --frames N     stop after N frames
  --seconds S    stop after S seconds of real time (may be fractional; simulated time with
                 --test and --script, see below)
                 (without --frames or --seconds the game runs until it quits)
  --data DIR     packaged data folder, read only (default: ./Data); the first scene is read
                 from DIR/FirstScene.scene when it exists, else a built-in one is used
  --save DIR     writable data folder, created when missing (default: one folder per game,
                 named by the "id" of DIR/Manifest.json: $XDG_DATA_HOME/qzgame/ID, else
                 ~/.local/share/qzgame/ID; content without an id shares .../qzgame itself)
  --fps N        target frame rate (default: 60)
  --screen WxH   screen size in pixels (default: 1080x1920, a portrait phone)
  --log FILE     also write the log to FILE
  --after-boot S stop S seconds of real time after the boot has finished (at once when it
                 fails); --seconds and --frames still bound the whole run (a run of the game
                 only: with --test the script's end ends the run)
  --hot-update-url URL
                 use URL as the update server instead of the content's "HotUpdateUrl"
  --watchdog S   stop a call into Lua (an entry function, OnUpdate, a callback, a beat handler,
                 a coroutine resumed by the engine, the script of --script or --test) that runs
                 longer than S seconds of real time, with a Lua error naming the function
                 (default: 10; 0: off). The game goes on; the error counts as any other Lua error.
  --keep-going   do not fail a run of the game or of --test for Lua errors that were logged
                 (see exit status)
  --dump-ui      after the last frame (of the game or the script), print the live windows as a
                 tree to standard output: window ids, names, shown/loaded; each object with its
                 node id, active state, screen rect, sorting order, text, image and whether it
                 takes pointer hits (the format of QZ.Dev.UI.Dump)
  --sound        play the game's sound on the default audio device (SDL2); without one the run
                 goes on silently, with a warning. Without --sound nothing is heard, and sounds
                 still play out in time (as in tests)
  --sound-capture FILE
                 also write the game's sound, as mixed, to FILE (WAV, 48 kHz stereo 16-bit),
                 complete when the run ends; works headless and in simulated time. A file
                 that cannot be written exits 1
  --window       open a window of the --screen size (scaled down to fit the desktop) and draw
                 the game in it: the mouse, touches, keys and typed text go to the game, the
                 clipboard works, closing the window quits
  --screenshot FILE
                 draw the screen as it is when the run ends (after --frames N, --after-boot S
                 or --seconds S) with the software renderer, off-screen (no display needed),
                 and write it to FILE as PNG; a failed write exits 1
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
  --sdk-class-path PATH
                 bind the platform SDK in Java: the boot's bridge creates the agent of
                 com.qz.player.QZPlayerActivity from PATH (a jar or folder list, as java's
                 -cp; the sample agent is build/.../examples/sdk-agent/qz-sdk-agent.jar) in a
                 Java VM embedded in the process. The VM is libjvm.so of --java-home, else of
                 $JAVA_HOME; none there: the boot logs why and goes on without the bridge.
                 Without this option the boot has no SDK bridge (and logs that)
  --java-home DIR
                 the JDK or JRE whose libjvm.so --sdk-class-path uses (default: $JAVA_HOME)
  --help         show this text and exit
  --dump-api     print what scripts can reach (every exported class and member with its parameter
                 and result types, the registering file and line; the callback signatures) as
                 JSON and exit; scripts/lua-api.sh turns it into docs/lua-api.md
  --test FILE [ARGS...]
                 boot the game on --data as a run would (cover, the five steps, Main.lua,
                 Main; the update check is skipped unless --hot-update-url is given), then run
                 FILE (Lua, read from disk) as a coroutine in the game's own Lua state: it sees
                 the game's globals and modules (require reads the game's script container),
                 its loaded schema and windows. Frames are stepped in simulated time at --fps,
                 without sleeping, from the first frame of the boot to the end of FILE; FILE may
                 call coroutine.wait / coroutine.step, and Input's helpers (Input.Click, ...)
                 to press the game's buttons.
  --script FILE [ARGS...]
                 run FILE (Lua) headless instead of the game. The engine starts with the
                 built-in first scene minus the game's entry component (no boot), the
                 framework services and a Lua state with the native modules and the exported
                 classes. The script runs as a coroutine (its top level may call
                 coroutine.wait / coroutine.step); frames are stepped in simulated time at
                 --fps, without sleeping, until it ends.
  With --test and --script, every argument after FILE goes to the script, as `...` and in the
  global `arg` (arg[0] is FILE), even one that looks like an option. `--` right after FILE
  ends the runner's options explicitly and is not passed on (qzgame --test t.lua -- --frames 3
  hands "--frames", "3" to t.lua). --seconds and --frames then limit simulated time and frames
  (default: 600 seconds of simulated time, the boot included); running out fails.

exit status: 0 after a clean quit or when a limit is reached, 1 on a failure, 2 on bad arguments.
A boot that fails (a watchdog stop of Main.lua or Main included) prints its reason and ends the
run at once with 1. Any Lua error logged during a run of the game or of --test (in Main,
OnUpdate, a callback, a coroutine, a watchdog stop) makes it end with 1 instead of 0: the runner
prints how many and the first with its traceback. --keep-going turns that off. With --script,
errors outside the script itself are logged and do not change the status.
With --test and --script: 0 when the script returns, N for os.exit(N) or Application.Quit(N), 1
when it fails (a Lua error or a watchdog stop of the script; the error and its traceback go to
stderr) or runs out of --seconds / --frames.
)";

// The folder every game's save folder sits in.
std::string SaveFolderBase() {
  // A variable that is set but empty counts as unset; otherwise the folder would become "/qzgame"
  // at the file system root.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/qzgame";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/qzgame";
  // With neither variable usable, the saves go to a folder relative to the working directory.
  return "Save";
}

// One save folder per game, so one game's hot update never replaces another's content.
std::string DefaultSaveFolder(const std::string& dataFolder) {
  // The id becomes the last path component: with HOME=/home/u, no XDG_DATA_HOME and the id "demo",
  // the result is /home/u/.local/share/qzgame/demo.
  const std::string id =
      QZ::Framework::VersionConfigData::ReadGameId(dataFolder + "/Manifest.json");
  if (id.empty()) return SaveFolderBase();
  return SaveFolderBase() + "/" + id;
}

// Filled by Parse, completed by main (data and save) and passed as const to the run modes. A
// negative number means "not given"; ParseNumber refuses negatives from the user, so the two
// cannot be mixed up.
struct Options {
  // -1 means no limit, while 0 is a real limit that is already reached before the first frame of a
  // --test boot.
  int64_t frames = -1;
  double seconds = -1;
  std::string data = "Data";
  std::string save;  // empty: DefaultSaveFolder(data)
  int fps = 60;
  std::string logFile;
  std::string hotUpdateUrl;
  // 0 is a valid delay and quits on the first frame that sees the boot finished, so only a
  // negative value turns the option off.
  double afterBoot = -1;
  double watchdog = qz::lua::Watchdog::kDefaultLimit;
  int screenWidth = engine::Screen::kDefaultWidth;
  int screenHeight = engine::Screen::kDefaultHeight;
  bool dumpApi = false;
  bool dumpUi = false;
  bool window = false;
  bool sound = false;
  // Empty means no capture. Parse refuses an empty file name, here and for screenshot, so an empty
  // string cannot come from the user.
  std::string soundCapture;
  std::string screenshot;
  std::optional<std::string> dev;  // --dev SRC
  // The default of data is an ordinary folder name, so its value cannot tell whether --data was
  // used. Parse needs to know that to refuse it beside --dev, and main needs saveGiven to keep an
  // explicit --save.
  bool dataGiven = false, saveGiven = false;
  std::optional<std::string> script;  // --script FILE
  std::optional<std::string> test;    // --test FILE
  std::vector<std::string> scriptArgs;
  bool keepGoing = false;
  std::string sdkClassPath;  // --sdk-class-path
  std::string javaHome;      // --java-home
};

// --script and --test end in this much simulated time unless --seconds says otherwise.
constexpr double kDefaultScriptSeconds = 600;

// Leaves through std::exit, which does not unwind the stack. That suits its callers, which all run
// while parsing, before an engine or a Lua state exists.
[[noreturn]] void BadArguments(const std::string& message) {
  std::fprintf(stderr, "qzgame: %s\n(run qzgame --help for the options)\n", message.c_str());
  std::exit(2);
}

// Accepts the text only when from_chars consumes all of it, so "12a", " 12" and "+12" are refused,
// as are an empty text and a value too large for T. T is named at each call and decides whether
// fractions are allowed: "2.5" works for --seconds but not for --frames.
template <class T>
T ParseNumber(std::string_view flag, std::string_view text, T min) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Written as !(value >= min) rather than value < min because from_chars reads "nan" as a double,
  // and each comparison with NaN is false; this form refuses it.
  if (ec != std::errc() || end != text.data() + text.size() || !(value >= min))
    BadArguments(std::string(flag) + " needs a number >= " + std::to_string(min) + ", got '" +
                 std::string(text) + "'");
  return value;
}

// Goes through the arguments once, left to right, and a repeated option overwrites its earlier
// value, except --script and --test. Checks on single values happen on the spot; checks between
// options wait until the loop is over, so that the order of the options does not matter.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read the value as an
    // option. It must be called exactly once per option. The value is taken as it stands, even
    // when it starts with a dash: "--frames -5" reaches ParseNumber and is refused there.
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) BadArguments(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      // fputs needs a terminated string, which a string_view does not promise in general; this one
      // views a whole string literal, so the terminator is there.
      std::fputs(kUsage.data(), stdout);
      std::exit(0);
    } else if (arg == "--dump-api") {
      o.dumpApi = true;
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
      // Splits at the first x: "1080x1920" gives position 4, width "1080" and height "1920". A
      // missing side, as in "x1920", leaves an empty text that ParseNumber refuses.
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
      // from_chars also reads "inf", which passes the >= 0 test, so infinity has to be refused
      // separately. Turning the limit off is done with 0.
      if (!std::isfinite(o.watchdog)) BadArguments("--watchdog needs a finite number of seconds");
    } else if (arg == "--hot-update-url") {
      o.hotUpdateUrl = value();
      if (o.hotUpdateUrl.empty()) BadArguments("--hot-update-url needs a URL");
    } else if (arg == "--sound") {
      o.sound = true;
    } else if (arg == "--sound-capture") {
      o.soundCapture = value();
      if (o.soundCapture.empty()) BadArguments("--sound-capture needs a file name");
    } else if (arg == "--window") {
      o.window = true;
    } else if (arg == "--screenshot") {
      o.screenshot = value();
      if (o.screenshot.empty()) BadArguments("--screenshot needs a file name");
    } else if (arg == "--dump-ui") {
      o.dumpUi = true;
    } else if (arg == "--sdk-class-path") {
      o.sdkClassPath = value();
      if (o.sdkClassPath.empty()) BadArguments("--sdk-class-path needs a class path");
    } else if (arg == "--java-home") {
      o.javaHome = value();
      if (o.javaHome.empty()) BadArguments("--java-home needs a folder");
    } else if (arg == "--keep-going") {
      o.keepGoing = true;
    } else if (arg == "--script" || arg == "--test") {
      // Also refuses the same option twice. That can only happen before the script's file name,
      // because everything after it belongs to the script.
      if (o.script || o.test) BadArguments("--script and --test exclude each other");
      (arg == "--script" ? o.script : o.test) = std::string(value());
      // value() has already moved i onto FILE, so the script's arguments start one further. For
      // "qzgame --test t.lua -- --frames 3", i is 2 here, rest starts at 3, skips the "--" and
      // becomes 4, and scriptArgs gets "--frames" and "3". Only one "--" is skipped; a second one
      // goes to the script.
      int rest = i + 1;
      if (rest < argc && std::string_view(argv[rest]) == "--") ++rest;
      o.scriptArgs.assign(argv + rest, argv + argc);
      // Stops the whole loop, so arguments of the script that look like the runner's options are
      // not parsed.
      break;
    } else if (arg == "--") {
      // Reached only when no script was named before the "--". A bare "--" at the end is accepted
      // and changes nothing.
      o.scriptArgs.assign(argv + i + 1, argv + argc);
      if (!o.scriptArgs.empty())
        BadArguments(
            "the arguments after -- are a script's: --script or --test FILE must come "
            "before them");
      break;
    } else {
      BadArguments("unknown option '" + std::string(arg) + "'");
    }
  }
  // Tested after the loop because --dev may come before or after the options it conflicts with.
  if (o.dev && (o.script || o.test))
    BadArguments("--dev runs the game; it does not go with --script or --test");
  if (o.dev && o.dataGiven) BadArguments("--dev packs SRC into its own data folder; drop --data");
  if (o.dev && !o.hotUpdateUrl.empty())
    BadArguments("--dev skips the update check; drop --hot-update-url");
  // A script that waits forever would otherwise step frames without end, since simulated time does
  // not depend on a user watching. An explicit --seconds 0 is kept, because only a negative value
  // counts as not given.
  if ((o.script || o.test) && o.seconds < 0) o.seconds = kDefaultScriptSeconds;
  return o;
}

constexpr const char* kFirstSceneFile = "FirstScene.scene";

// --after-boot: quits once the boot has been finished for that many real seconds.
double g_afterBoot = -1;
// Runs as a frame hook in the EarlyUpdate phase, registered by RunGame. The first call that finds
// the boot finished stores the time; later calls compare against it. With a delay of 5 and a boot
// first seen finished at 12.0 s, it quits on the first frame at 17.0 s or later.
void QuitAfterBoot() {
  // Static so that the moment survives between frames; -1 means the end of the boot has not been
  // seen yet.
  static double finishedAt = -1;
  if (g_afterBoot < 0) return;
  if (!Game::bootFinished()) return;
  const double now = engine::Time::realtimeSinceStartup();
  if (finishedAt < 0) finishedAt = now;
  if (now - finishedAt >= g_afterBoot) engine::Application::Quit(0);
}

// --dump-ui: the windows as they are after the last frame, on standard output.
void DumpUi(const Options& options) {
  if (!options.dumpUi) return;
  const std::string text = QZ::Framework::Dev::UIDump::Dump();
  // No windows still gives a line of output, so a reader of standard output can tell an empty dump
  // from one that did not happen.
  std::fputs(text.empty() ? "(no windows)\n" : text.c_str(), stdout);
  // Pushes the dump out now, so it keeps its place before later output to stderr when both go to
  // the same file or pipe.
  std::fflush(stdout);
}

// --dev: the scratch folder SRC is packed into, one per source folder and user.
std::string DevScratchFolder(const std::string& source) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Resolves relative parts and links first, so that different spellings of one source folder give
  // the same hash and reuse the same scratch folder, which incremental packing depends on.
  const fs::path absolute = fs::weakly_canonical(fs::absolute(source, ec), ec);
  char hash[17];
  // Sixteen hex digits plus the terminator fill the 17 bytes exactly. The leading zeros are kept
  // so that taking the first 8 characters below always works.
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(absolute.string()));
  std::string name = absolute.filename().string();
  // The root folder has no file name, so a fixed word stands in for it.
  if (name.empty()) name = "content";
  return (fs::temp_directory_path(ec) / ("qzgame-dev-" + std::to_string(::getuid())) /
          (name + "-" + std::string(hash, 8)))
      .string();
}

// Packs the source once and translates the packer's result for dev mode. main calls it for the
// first build, and the callback given to DevMode::Start calls it for later ones, so both follow
// the same rules.
QZ::Shell::Dev::Rebuild DevBuild(const std::string& source, const std::string& output) {
  qzpack::BuildOptions build;
  build.source = source;
  build.output = output;
  build.quiet = true;
  QZ::Shell::Dev::Rebuild result;
  // The packer writes its messages straight into result, so result has to exist before the build
  // starts and stay in place until it ends.
  build.errors = &result.errors;
  const qzpack::IncrementalResult built = qzpack::BuildIncremental(build);
  result.ok = built.status == 0;
  result.rebuilt = built.rebuilt;
  return result;
}

// --sound-capture's file, opened before the engine so that a bad path fails the run at once.
std::unique_ptr<engine::AudioOutput> g_soundCapture;

// Each mode that steps frames calls this right after creating its Engine and before loading a
// scene, so paths, frame rate and screen size are in place when the scene's objects are built.
void SetUpEngine(const Options& options) {
  engine::Application::SetDataPaths(options.data, options.save);
  engine::Application::set_targetFrameRate(options.fps);
  engine::Screen::SetResolution(options.screenWidth, options.screenHeight);
  if (options.sound) {
    std::string error;
    // A missing device is only a warning, unlike a capture file that cannot be opened, which makes
    // main stop the run.
    if (auto device = engine::AudioSystem::OpenDevice(error))
      engine::AudioSystem::AddOutput(std::move(device));
    else
      std::fprintf(stderr, "qzgame: --sound: no audio device (%s); the game runs silently\n",
                   error.c_str());
  }
  // Hands ownership of the capture opened by main to the audio system and leaves the global empty,
  // so this function can pass it on only once per process.
  engine::AudioSystem::AddOutput(std::move(g_soundCapture));
}

// The game's first scene: DATA/FirstScene.scene, else the built-in one. False with the reason
// printed when the file does not load.
bool LoadGameScene(engine::Engine& engine, const Options& options) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Registered before either branch, so the component types are known by the time a scene is read
  // or built.
  QZ::Shell::RegisterAllComponentTypes();
  const std::string sceneFile = options.data + "/" + kFirstSceneFile;
  std::string sceneError;
  bool sceneOk = true;
  // The error_code form does not throw: a path that cannot be examined counts as absent and leads
  // to the built-in scene.
  if (fs::exists(sceneFile, ec)) {
    // The loader runs inside the engine's callback and reports through the captured locals;
    // sceneOk starts as true so that the built-in branch, which does not set it, counts as loaded.
    engine.LoadFirstScene([&] { sceneOk = engine::LoadSceneFile(sceneFile, sceneError); });
  } else {
    engine.LoadFirstScene([] { QZ::Shell::BuildDefaultFirstScene(true); });
  }
  if (!sceneOk)
    std::fprintf(stderr, "qzgame: cannot load the first scene: %s\n", sceneError.c_str());
  return sceneOk;
}

// The limit of --test that ran out, as the user gave it.
std::string LimitText(const Options& options, bool frames) {
  // The caller decides which limit ran out, because both may be set. For --seconds 600 the other
  // branch gives "600 seconds of simulated time"; %g drops the trailing zeros that std::to_string
  // would print.
  if (frames) return std::to_string(options.frames) + " frames";
  char text[64];
  std::snprintf(text, sizeof text, "%g seconds of simulated time", options.seconds);
  return text;
}

// Prints the error, if there is one, but takes the status from the outcome alone, so a script that
// ends through an exit code of its own keeps that code.
int ReportScript(const std::string& file, const qz::lua::ScriptOutcome& outcome) {
  if (!outcome.error.empty())
    std::fprintf(stderr, "qzgame: script %s failed: %s\n", file.c_str(), outcome.error.c_str());
  return outcome.exitCode;
}

// Runs a script without booting the game, so this function creates the Lua state itself, where
// RunTestMode borrows the game's. The state is declared after the engine and is therefore
// destroyed before it. The limits go to RunScript unchanged, as no boot has used up part of them.
int RunScriptMode(const Options& options) {
  engine::Engine engine;
  SetUpEngine(options);
  QZ::Shell::RegisterAllComponentTypes();
  // Passing false asks for the built-in scene without the game's entry component; LoadGameScene
  // passes true.
  engine.LoadFirstScene([] { QZ::Shell::BuildDefaultFirstScene(false); });
  QZ::Framework::Updater::Start();
  qz::lua::LuaState state;
  // The native modules and the exports must be in the state before RunScript, since the script may
  // use them from its first line.
  state.OpenNativeModules();
  qz::lua::OpenExports(state);
  qz::lua::ScriptOptions run{*options.script, options.scriptArgs, options.seconds, options.frames};
  const qz::lua::ScriptOutcome outcome = qz::lua::RunScript(engine, state, run);
  // Dumped before the quit is announced, so that whatever reacts to the announcement cannot change
  // the windows first.
  DumpUi(options);
  engine.AnnounceQuit();
  return ReportScript(run.file, outcome);
}

// --test: the boot in simulated time, then the script in the game's state; the limits cover both.
int RunTestMode(const Options& options) {
  engine::Engine engine;
  SetUpEngine(options);
  engine::Debug::Log("qzgame: testing " + *options.test + " (data '" + options.data + "', save '" +
                     options.save + "')");
  Game::hotUpdateUrlOverride = options.hotUpdateUrl;
  // Testing needs no update server by default; giving a URL is what turns the check on.
  Game::skipUpdateCheck = options.hotUpdateUrl.empty();
  Game::deviceFrameRate = options.fps;
  Game::quitOnBootFailure = true;
  if (!LoadGameScene(engine, options)) return 1;
  double simulated = 0;
  int64_t frames = 0;
  // Each round looks at the reasons to stop before it steps a frame, so a limit of N frames allows
  // exactly N ticks. At 60 fps with --seconds 1, 60 steps of about 0.0166667 s reach 1, and the
  // check before the 61st tick ends the test.
  while (!Game::bootFinished()) {
    // Checked before the quit request: a failed boot may ask for a quit as well, and the reason
    // would then go unprinted.
    if (!Game::bootError().empty()) {
      std::fprintf(stderr, "qzgame: the boot failed: %s\n", Game::bootError().c_str());
      return 1;
    }
    if (engine::Application::quitRequested()) return engine::Application::exitCode();
    // A negative limit is off. The small tolerance keeps rounding in the summed steps from costing
    // one more frame when the total lands a hair below the limit.
    if ((options.frames >= 0 && frames >= options.frames) ||
        (options.seconds >= 0 && simulated >= options.seconds - 1e-9)) {
      std::fprintf(stderr,
                   "qzgame: the test did not finish within %s: the boot still ran after %lld "
                   "frames\n",
                   LimitText(options, options.frames >= 0 && frames >= options.frames).c_str(),
                   static_cast<long long>(frames));
      return 1;
    }
    // Read again for each frame because the game may change its target rate while booting. A rate
    // of zero or less would give a useless step, so 60 is used instead.
    const float dt = 1.0f / static_cast<float>(engine::Application::targetFrameRate() > 0
                                                   ? engine::Application::targetFrameRate()
                                                   : 60);
    engine.Tick(dt);
    simulated += dt;
    ++frames;
  }
  LuaHost* host = LuaHost::instance();
  // A finished boot does not by itself prove that there is a state to run the script in, and
  // host->state() is dereferenced below.
  if (!host || !host->state()) {
    std::fprintf(stderr, "qzgame: the boot finished without a Lua state to test in\n");
    return 1;
  }
  // Passes on what the boot left of each limit: with 600 seconds and a boot of 12.5, the script
  // gets 587.5. The max with 0 matters because a negative value would mean "no limit"; a limit
  // that is used up has to arrive as 0.
  qz::lua::ScriptOptions run{
      *options.test, options.scriptArgs,
      options.seconds < 0 ? -1 : std::max(0.0, options.seconds - simulated),
      options.frames < 0 ? -1 : std::max<int64_t>(0, options.frames - frames)};
  qz::lua::ScriptOutcome outcome = qz::lua::RunScript(engine, *host->state(), run);
  DumpUi(options);
  engine.AnnounceQuit();
  // Recognises a timeout by the start of the message text, so this string has to stay in step with
  // the one RunScript produces.
  if (outcome.exitCode == 1 && outcome.error.starts_with("the script did not finish within")) {
    // The limits are the run's, the boot included: name them as given.
    outcome.error = "the test did not finish within " +
                    LimitText(options, options.frames >= 0 && outcome.frames >= run.maxFrames) +
                    " (the boot took " + std::to_string(frames) + " of the frames)";
  }
  return ReportScript(run.file, outcome);
}

// Runs the game in real time until a limit, a quit or a failed boot ends it. Dev mode and the quit
// hook are set up before the scene loads, so they are in place from the first frame; the window is
// opened only once the scene has loaded, so a broken scene shows none.
int RunGame(const Options& options) {
  engine::Engine engine;
  SetUpEngine(options);
  engine::Debug::Log("qzgame: starting (data '" + options.data + "', save '" + options.save + "')");
  Game::hotUpdateUrlOverride = options.hotUpdateUrl;
  Game::deviceFrameRate = options.fps;
  Game::quitOnBootFailure = true;
  if (options.dev) {
    Game::devMode = true;
    std::string error;
    const std::string source = *options.dev, output = options.data;
    // main has already packed the source into options.data; this starts the watching. The callback
    // captures both paths by value because it may be called long after this block's locals are
    // gone.
    if (!QZ::Shell::Dev::DevMode::Start(
            source, [source, output] { return DevBuild(source, output); }, error)) {
      std::fprintf(stderr, "qzgame: --dev: %s\n", error.c_str());
      return 1;
    }
  }
  // Set before the hook is registered, since the hook does nothing while the delay is negative.
  g_afterBoot = options.afterBoot;
  engine::Engine::RegisterFrameHook(engine::Engine::FramePhase::EarlyUpdate, &QuitAfterBoot);
  if (!LoadGameScene(engine, options)) return 1;
  std::unique_ptr<engine::GameWindow> window;
  if (options.window) {
    std::string error;
    window = engine::GameWindow::Open("qzgame", options.screenWidth, options.screenHeight, &error);
    if (!window) {
      std::fprintf(stderr, "qzgame: cannot open the window: %s\n", error.c_str());
      return 1;
    }
    QZ::Framework::Device::SetOpener(QZ::Framework::Device::DesktopOpener());
  }
  const auto start = std::chrono::steady_clock::now();
  // Both limits are passed as they are, negative ones included, and the count of frames comes back
  // for the summary.
  const int64_t frames = engine.Run({options.frames, options.seconds});
  DumpUi(options);
  if (!options.screenshot.empty()) {
    std::string error;
    // Taken while the engine and the scene still exist, and before the window is closed. A failure
    // returns 1 at once, ahead of the summary and the boot check.
    if (!engine::FrameRenderer::CaptureNow(options.screenshot, &error)) {
      std::fprintf(stderr, "qzgame: cannot write the screenshot '%s': %s\n",
                   options.screenshot.c_str(), error.c_str());
      return 1;
    }
    engine::Debug::Log("qzgame: screenshot written to '" + options.screenshot + "'");
  }
  // Closes the window now instead of at the end of the function; the time measured below therefore
  // includes the dump, the screenshot and the closing.
  window.reset();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char summary[128];
  std::snprintf(summary, sizeof summary, "qzgame: ran %lld frames in %.2f s",
                static_cast<long long>(frames), elapsed);
  engine::Debug::Log(summary);
  // Looked at after the run because a failed boot ends engine.Run like an ordinary quit; the
  // status is 1 whatever exit code that quit carried.
  if (!Game::bootError().empty()) {
    std::fprintf(stderr, "qzgame: the boot failed: %s\n", Game::bootError().c_str());
    return 1;
  }
  return engine::Application::exitCode();
}

// Fail loudly: a run that logged Lua errors did not go well, whatever its exit code says.
int WithLuaErrors(int code, bool keepGoing) {
  // Only a 0 is replaced: a run that returned 3 still returns 3, though the count and the first
  // error are printed. With keepGoing the code passes through and nothing is printed.
  const qz::lua::LuaErrorTally tally = qz::lua::LuaErrorsLogged();
  if (tally.count == 0 || keepGoing) return code;
  std::fprintf(stderr, "qzgame: %llu Lua error%s logged during the run; the first:\n%s\n",
               static_cast<unsigned long long>(tally.count), tally.count == 1 ? " was" : "s were",
               tally.first.c_str());
  return code == 0 ? 1 : code;
}

}  // namespace

// --dump-api: registers the whole export tree into a state and prints the records.
int RunDumpApi() {
  // Not used by name, but it has to outlive the Lua state: locals are destroyed in reverse order,
  // so the state goes first.
  engine::Engine engine;
  qz::lua::LuaState state;
  qz::lua::OpenExports(state);
  std::fputs(qz::lua::DumpApi().c_str(), stdout);
  return 0;
}

// The order of the steps matters: --dev decides the data and save folders, the default save folder
// is read from the final data folder, and the checks and the engine come after that.
int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  // Answered before any folder, log or capture file is created, so a dump leaves nothing behind.
  if (options.dumpApi) return RunDumpApi();
  namespace fs = std::filesystem;
  std::error_code ec;
  if (options.dev) {
    // Tested before packing, so a mistyped path gets a plain message instead of a list of packer
    // errors.
    if (!fs::is_directory(*options.dev, ec)) {
      std::fprintf(stderr, "qzgame: --dev '%s' is not a folder\n", options.dev->c_str());
      return 1;
    }
    options.data = DevScratchFolder(*options.dev);
    if (!options.saveGiven) options.save = options.data + "-save";
    // The first build must succeed because there is no older content to fall back on. Its errors
    // are printed even when the build counts as good.
    const QZ::Shell::Dev::Rebuild built = DevBuild(*options.dev, options.data);
    for (const std::string& e : built.errors)
      std::fprintf(stderr, "qzpack: error: %s\n", e.c_str());
    if (!built.ok) {
      std::fprintf(stderr, "qzgame: --dev: '%s' does not build\n", options.dev->c_str());
      return 1;
    }
  }
  // Runs after the --dev block, which fills in its own save folder; there the manifest's id is
  // normally not consulted.
  if (options.save.empty()) options.save = DefaultSaveFolder(options.data);
  if (!options.logFile.empty() && !engine::Debug::SetLogFile(options.logFile)) {
    std::fprintf(stderr, "qzgame: cannot open the log file '%s'\n", options.logFile.c_str());
    return 1;
  }
  // The capture waits in the global until SetUpEngine hands it over, because no engine exists yet.
  if (!options.soundCapture.empty()) {
    std::string error;
    g_soundCapture = engine::AudioSystem::OpenCapture(options.soundCapture, error);
    if (!g_soundCapture) {
      std::fprintf(stderr, "qzgame: cannot write the sound capture '%s': %s\n",
                   options.soundCapture.c_str(), error.c_str());
      return 1;
    }
  }
  // A missing data folder is let through, since the built-in scene can stand in for the first one;
  // only a path that exists as something else is refused.
  if (fs::exists(options.data, ec) && !fs::is_directory(options.data, ec)) {
    std::fprintf(stderr, "qzgame: --data '%s' is not a folder\n", options.data.c_str());
    return 1;
  }
  // Checks for an existing folder first because create_directories returns false when it had
  // nothing to create, which would otherwise look like a failure.
  if (!fs::is_directory(options.save, ec) && !fs::create_directories(options.save, ec)) {
    std::fprintf(stderr, "qzgame: cannot create the save folder '%s': %s\n", options.save.c_str(),
                 ec.message().c_str());
    return 1;
  }

  // Java is configured before any mode starts, because the boot is what creates the bridge and
  // reads these settings.
  if (!options.javaHome.empty()) engine::jni::settings().javaHome = options.javaHome;
  if (!options.sdkClassPath.empty()) AndroidOstrel::UseJava(options.sdkClassPath);

  // Exceptions thrown by a mode end here as status 1, after unwinding has destroyed its window,
  // Lua state and engine.
  try {
    // Set before a mode creates its Lua state, so the first call into Lua is already under the
    // limit.
    qz::lua::Watchdog::SetLimit(options.watchdog);
    // --script keeps its own rule: only the script's own failure fails it.
    if (options.script) return RunScriptMode(options);
    const int code = options.test ? RunTestMode(options) : RunGame(options);
    return WithLuaErrors(code, options.keepGoing);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qzgame: failed: %s\n", e.what());
    return 1;
  }
}
