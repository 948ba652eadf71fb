// Frames from the first frame to the scripts' "Main" when the demo content boots (update check
// skipped): a figure to keep low, not a ratio. Frames are paced at 60 per second of real time, as
// the runner paces them, because container reads finish on the engine's worker in real time: an
// unpaced loop would count thousands of empty frames while a read is under way. The content is
// packed by qzpack from examples/demo first. One boot per process (the boot owns process-wide
// state), so this is a single run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "shell/ComponentTypes.h"
#include "shell/boot/Game.h"

namespace fs = std::filesystem;

namespace {

int g_framesToMain = -1;

fs::path PackDemo() {
  const fs::path scratch =
      fs::temp_directory_path() / ("qz-boot-bench-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", scratch / "src", fs::copy_options::recursive);
  // Skip the update check: there is no server here, and a failed connection is not what is measured.
  const fs::path scene = scratch / "src/FirstScene.scene";
  std::stringstream text;
  text << std::ifstream(scene).rdbuf();
  std::string s = text.str();
  const std::string from = "\"needSkipHotUpdate\": false";
  if (auto at = s.find(from); at != std::string::npos)
    s.replace(at, from.size(), "\"needSkipHotUpdate\": true");
  std::ofstream(scene) << s;
  const std::string command = std::string(QZPACK_PATH) + " build --quiet " +
                              (scratch / "src").string() + " " + (scratch / "data").string();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "boot bench: packing the demo content failed\n");
    std::exit(1);
  }
  return scratch;
}

void BM_BootFramesToMain(benchmark::State& state) {
  const fs::path scratch = PackDemo();
  for (auto _ : state) {
    engine::Engine engine;
    engine::Application::SetDataPaths((scratch / "data").string(), (scratch / "save").string());
    QZ::Shell::RegisterAllComponentTypes();
    int frames = 0;
    bool mainCalled = false;
    auto onLog = engine::Delegate<void(const engine::LogEntry&)>([&](const engine::LogEntry& e) {
      if (!mainCalled && e.message.find("[demo] Main:") != std::string::npos) mainCalled = true;
    });
    engine::Debug::logMessageReceived().Add(onLog);
    std::string error;
    engine.LoadFirstScene(
        [&] { engine::LoadSceneFile((scratch / "data/FirstScene.scene").string(), error); });
    auto next = std::chrono::steady_clock::now();
    while (!mainCalled && frames < 10000 && Game::bootError().empty()) {
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
      engine.Tick(1.0f / 60.0f);
      ++frames;
    }
    engine::Debug::logMessageReceived().Remove(onLog);
    g_framesToMain = mainCalled ? frames : -1;
    state.counters["frames_to_main"] = g_framesToMain;
  }
  fs::remove_all(scratch);
}
BENCHMARK(BM_BootFramesToMain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  engine::Debug::SetConsoleOutput(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf(
      "figure frames_to_main = %d (frames of 1/60 s from the first frame to \"Main\"; keep it "
      "low)\n",
      g_framesToMain);
  return g_framesToMain > 0 ? 0 : 1;
}
