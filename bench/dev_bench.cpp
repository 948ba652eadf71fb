// qzgame --dev against the normal boot, on the demo content: frames from the first frame to the
// scripts' "Main" and the works handed back to the main thread on the way (worker round trips:
// container opens and asset loads), then the real time from writing a Lua change to the running
// game calling the new code. Frames are paced at 60 per second of real time, as the runner paces
// them (container reads finish on the worker in real time). Each boot runs in a child process of
// its own (a boot owns process-wide state); the figures come back through a pipe.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "apps/qzpack/pack/Incremental.h"
#include "bench/InChild.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "shell/ComponentTypes.h"
#include "shell/boot/Game.h"
#include "shell/dev/DevMode.h"
#include "shell/lua/LuaHost.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
  double framesToMain = -1;
  double roundTrips = -1;
  double editToEffect = -1;  // seconds, mean over the edits
};
Figures g_normal, g_dev;
constexpr int kEdits = 10;
constexpr std::string_view kEditedFunction = "function Greeting.RoundTrip(text)";

std::string ReadText(const fs::path& p) {
  std::stringstream s;
  s << std::ifstream(p, std::ios::binary).rdbuf();
  return s.str();
}
void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

fs::path Scratch() {
  const fs::path scratch =
      fs::temp_directory_path() / ("qz-dev-bench-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", scratch / "src", fs::copy_options::recursive);
  return scratch;
}

bool Pack(const fs::path& scratch) {
  qzpack::BuildOptions build;
  build.source = (scratch / "src").string();
  build.output = (scratch / "data").string();
  build.quiet = true;
  return qzpack::BuildIncremental(build).status == 0;
}

// What the running game answers for the edited function, or "" before Main.
std::string CallEdited() {
  LuaHost* host = LuaHost::instance();
  if (!host || !host->state()) return {};
  lua_State* L = host->state()->L();
  const int top = lua_gettop(L);
  std::string result;
  if (luaL_dostring(L, "return require('Demo.Greeting').RoundTrip('x')") == 0 &&
      lua_isstring(L, -1))
    result = lua_tostring(L, -1);
  lua_settop(L, top);
  return result;
}

// One boot in this process (a child); dev selects --dev's boot and then times the edits.
Figures BootOnce(const fs::path& scratch, bool dev) {
  Figures f;
  engine::Engine engine;
  engine::Application::SetDataPaths((scratch / "data").string(), (scratch / "save").string());
  QZ::Shell::RegisterAllComponentTypes();
  Game::devMode = dev;
  const fs::path src = scratch / "src";
  if (dev) {
    std::string error;
    const auto builder = [scratch] {
      qzpack::BuildOptions build;
      build.source = (scratch / "src").string();
      build.output = (scratch / "data").string();
      build.quiet = true;
      QZ::Shell::Dev::Rebuild rebuild;
      build.errors = &rebuild.errors;
      const auto built = qzpack::BuildIncremental(build);
      rebuild.ok = built.status == 0;
      rebuild.rebuilt = built.rebuilt;
      return rebuild;
    };
    if (!QZ::Shell::Dev::DevMode::Start(src.string(), builder, error)) return f;
  }
  bool mainCalled = false;
  auto onLog = engine::Delegate<void(const engine::LogEntry&)>([&](const engine::LogEntry& e) {
    if (!mainCalled && e.message.find("[demo] Main:") != std::string::npos) mainCalled = true;
  });
  engine::Debug::logMessageReceived().Add(onLog);
  std::string error;
  engine.LoadFirstScene(
      [&] { engine::LoadSceneFile((scratch / "data/FirstScene.scene").string(), error); });
  const uint64_t postedBefore = engine::Engine::postedCount();
  auto next = Clock::now();
  const auto frame = [&] {
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
    engine.Tick(1.0f / 60.0f);
  };
  int frames = 0;
  while (!mainCalled && frames < 10000 && Game::bootError().empty()) {
    frame();
    ++frames;
  }
  engine::Debug::logMessageReceived().Remove(onLog);
  if (!mainCalled) return f;
  f.framesToMain = frames;
  f.roundTrips = static_cast<double>(engine::Engine::postedCount() - postedBefore);
  if (!dev) return f;

  const fs::path script = src / "Lua/Demo/Greeting.lua";
  const std::string original = ReadText(script);
  double total = 0;
  for (int edit = 1; edit <= kEdits; ++edit) {
    const std::string mark = "edit " + std::to_string(edit);
    std::string changed = original;
    changed.insert(changed.find(kEditedFunction) + kEditedFunction.size(),
                   "\n  if text == 'x' then return '" + mark + "' end");
    const auto written = Clock::now();
    WriteText(script, changed);
    int waited = 0;
    while (CallEdited() != mark && waited < 600) {
      frame();
      ++waited;
    }
    if (CallEdited() != mark) return f;
    total += std::chrono::duration<double>(Clock::now() - written).count();
    for (int i = 0; i < 5; ++i) frame();
  }
  f.editToEffect = total / kEdits;
  QZ::Shell::Dev::DevMode::Stop();
  return f;
}

// Runs BootOnce in a child process; the parent gets its figures.
Figures InChild(const fs::path& scratch, bool dev) {
  return qzbench::InChild([&] { return BootOnce(scratch, dev); });
}

void BM_NormalBootFramesToMain(benchmark::State& state) {
  const fs::path scratch = Scratch();
  // The update check is skipped here too: there is no server, and a failed connection is not
  // what is measured.
  const fs::path scene = scratch / "src/FirstScene.scene";
  std::string text = ReadText(scene);
  const std::string from = "\"needSkipHotUpdate\": false";
  if (auto at = text.find(from); at != std::string::npos)
    text.replace(at, from.size(), "\"needSkipHotUpdate\": true");
  WriteText(scene, text);
  if (!Pack(scratch)) state.SkipWithError("packing the demo failed");
  for (auto _ : state) g_normal = InChild(scratch, false);
  state.counters["frames_to_main"] = g_normal.framesToMain;
  state.counters["round_trips"] = g_normal.roundTrips;
  fs::remove_all(scratch);
}
BENCHMARK(BM_NormalBootFramesToMain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DevBootAndEdits(benchmark::State& state) {
  const fs::path scratch = Scratch();
  if (!Pack(scratch)) state.SkipWithError("packing the demo failed");
  for (auto _ : state) g_dev = InChild(scratch, true);
  state.counters["frames_to_main"] = g_dev.framesToMain;
  state.counters["round_trips"] = g_dev.roundTrips;
  state.counters["edit_to_effect_ms"] = g_dev.editToEffect * 1000;
  fs::remove_all(scratch);
}
BENCHMARK(BM_DevBootAndEdits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  engine::Debug::SetConsoleOutput(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("figure dev_frames_to_main = %.0f (goal: at most 20)\n", g_dev.framesToMain);
  std::printf("figure dev_round_trips = %.0f\n", g_dev.roundTrips);
  std::printf("figure normal_frames_to_main = %.0f\n", g_normal.framesToMain);
  std::printf("figure normal_round_trips = %.0f\n", g_normal.roundTrips);
  std::printf("ratio dev_frames_to_main_vs_normal = %.3f\n",
              g_normal.framesToMain > 0 ? g_dev.framesToMain / g_normal.framesToMain : -1.0);
  std::printf("figure dev_edit_to_effect_ms = %.1f (goal: under 500)\n", g_dev.editToEffect * 1000);
  return g_dev.framesToMain > 0 && g_normal.framesToMain > 0 && g_dev.editToEffect > 0 ? 0 : 1;
}
