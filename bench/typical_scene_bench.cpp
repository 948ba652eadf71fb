// A typical scene's frame: the demo content booted (update check skipped), then 50 top windows
// shown (each a canvas root with a background image, a title, a close button with its label and a
// vertical list of 10 rows of background, icon, two texts and a button: 56 UI objects), 1,000
// timers (100 every frame, 900 at 0.5-10 s), 10,000 waits of 1-30 s that wait again when due, one
// label changed per frame (by the scripts, through WndManipulator.SetText) and one pointer move per
// frame.
//
// Two variants: the waits as routines on the framework's CoroutineAgent, and as Lua coroutines in
// coroutine.wait (how game scripts wait). A third side is plain C++ doing the same work: the timers
// as a vector of callbacks, the waits in an array kept as a binary heap (the sorted structure a
// plain loop would use: popping what is due costs O(log n), not a shift of the array), the same
// number of UI objects walked once.
//
// Each variant boots in a child process of its own (a boot owns process-wide state), runs frames of
// 1/60 s in simulated time and times batches of 60 frames in the main thread's CPU time. Printed:
// ms per frame (median of the batches, worst batch) as figures of scale, and the ratios of the
// fastest batches (noise only ever adds time). Before the ratios are printed, the sides must have
// done the same work: the same timer calls and, within 1 %, the same resumed waits.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "QZUtility/coroutine/CoroutineAgent.h"
#include "bench/InChild.h"
#include "QZUtility/timer/Timer.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/GraphicRaycaster.h"
#include "shell/ComponentTypes.h"
#include "shell/boot/Game.h"
#include "shell/lua/LuaHost.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kWindows = 50;
constexpr int kRows = 10;
constexpr int kUIObjectsPerWindow = 6 + kRows * 5;  // 56
constexpr int kFrameTimers = 100;
constexpr int kIntervalTimers = 900;
constexpr int kWaits = 10'000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmFrames = 120;
constexpr int kBatchFrames = 60;
constexpr int kBatches = 60;  // one simulated minute: every wait comes due at least twice

// The i-th wait's duration and the k-th interval timer's interval, the same on every side.
double WaitSeconds(int i) {
  return 1.0 + 29.0 * ((static_cast<int64_t>(i) * 7919) % kWaits) / kWaits;
}
float TimerInterval(int k) { return 0.5f + 9.5f * static_cast<float>(k) / (kIntervalTimers - 1); }

struct Figures {
  double medianMs = -1, worstMs = -1, fastestMs = -1;
  int64_t timerCalls = 0;   // over the measured frames
  int64_t waitResumes = 0;  // over the measured frames
  int uiObjects = 0;        // UI objects under the window layer roots
  int hitsAtCentre = 0;     // UI hits under the screen's centre: the windows are really shown
  int windows = 0;          // bench windows whose onInit ran
};

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs `frame` in batches after the warm-up; fills the timing figures.
void TimeBatches(Figures& f, const std::function<void()>& frame,
                 const std::function<void()>& atStart) {
  for (int i = 0; i < kWarmFrames; ++i) frame();
  atStart();
  std::vector<double> batches;
  for (int b = 0; b < kBatches; ++b) {
    const double start = ThreadMs();
    for (int i = 0; i < kBatchFrames; ++i) frame();
    batches.push_back((ThreadMs() - start) / kBatchFrames);
  }
  std::sort(batches.begin(), batches.end());
  f.fastestMs = batches.front();
  f.medianMs = batches[batches.size() / 2];
  f.worstMs = batches.back();
}

// ---------------------------------------------------------------------------------------------
// Content: the demo with a 56-object window template and the update check skipped.
// ---------------------------------------------------------------------------------------------

json Rect(std::vector<float> anchorMin, std::vector<float> anchorMax, std::vector<float> position,
          std::vector<float> size) {
  return {{"type", "RectTransform"},        {"m_AnchorMin", anchorMin}, {"m_AnchorMax", anchorMax},
          {"m_AnchoredPosition", position}, {"m_SizeDelta", size},      {"m_Pivot", {0.5, 0.5}}};
}
json Sprite(const char* bundle, const char* asset) {
  return {{"bundle", bundle}, {"asset", asset}, {"type", "Sprite"}};
}
json Node(std::string name, json components, json children = json::array()) {
  json node = {{"name", std::move(name)}, {"layer", 5}, {"components", std::move(components)}};
  if (!children.empty()) node["children"] = std::move(children);
  return node;
}
json Label(const char* text, int size) {
  return {{"type", "Text"},
          {"m_Text", text},
          {"m_FontSize", size},
          {"m_Alignment", 4},
          {"m_RaycastTarget", false}};
}

json WindowTemplate() {
  const json fill = Rect({0, 0}, {1, 1}, {0, 0}, {0, 0});
  json rows = json::array();
  for (int r = 0; r < kRows; ++r) {
    rows.push_back(
        Node("Row" + std::to_string(r),
             {Rect({0, 1}, {1, 1}, {0, 0}, {0, 36}),
              {{"type", "Image"}, {"m_Sprite", Sprite("ui.defaultres", "White.png")}}},
             {Node("Icon", {Rect({0, 0.5}, {0, 0.5}, {24, 0}, {32, 32}),
                            {{"type", "Image"}, {"m_Sprite", Sprite("ui.common", "Panel.png")}}}),
              Node("Name", {Rect({0, 0}, {0.5, 1}, {60, 0}, {-60, 0}), Label("name", 20)}),
              Node("Value", {Rect({0.5, 0}, {0.8, 1}, {0, 0}, {0, 0}), Label("0", 20)}),
              Node("Btn", {Rect({1, 0.5}, {1, 0.5}, {-50, 0}, {80, 30}),
                           {{"type", "Image"}, {"m_Sprite", Sprite("ui.defaultres", "White.png")}},
                           {{"type", "Button"}}})}));
  }
  json root =
      Node("WndBench",
           {Rect({0.5, 0.5}, {0.5, 0.5}, {0, 0}, {600, 560}),
            {{"type", "Canvas"}},
            {{"type", "GraphicRaycaster"}},
            {{"type", "CanvasGroup"}},
            {{"type", "UIWnd"}}},
           {Node("Background",
                 {fill, {{"type", "Image"}, {"m_Sprite", Sprite("ui.common", "Panel.png")}}}),
            Node("Title", {Rect({0, 1}, {1, 1}, {0, -30}, {0, 50}), Label("title", 32)}),
            Node("BtnClose",
                 {Rect({1, 1}, {1, 1}, {-40, -30}, {60, 40}),
                  {{"type", "Image"}, {"m_Sprite", Sprite("ui.defaultres", "White.png")}},
                  {{"type", "Button"}}},
                 {Node("Label", {fill, Label("X", 24)})}),
            Node("List",
                 {Rect({0, 0}, {1, 1}, {0, -30}, {-20, -80}),
                  {{"type", "VerticalLayoutGroup"}, {"m_Spacing", 4.0}}},
                 rows)});
  return {{"qzTemplate", 1}, {"objects", json::array({root})}};
}

std::string ReadText(const fs::path& p) {
  std::stringstream s;
  s << std::ifstream(p, std::ios::binary).rdbuf();
  return s.str();
}

fs::path PackContent() {
  const fs::path scratch =
      fs::temp_directory_path() / ("qz-typical-scene-bench-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const fs::path src = scratch / "src";
  fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", src, fs::copy_options::recursive);
  // No update server here: a failed connection is not what is measured.
  std::string scene = ReadText(src / "FirstScene.scene");
  const std::string from = "\"needSkipHotUpdate\": false";
  if (auto at = scene.find(from); at != std::string::npos)
    scene.replace(at, from.size(), "\"needSkipHotUpdate\": true");
  std::ofstream(src / "FirstScene.scene") << scene;
  std::ofstream(src / "UI/Common/WndBench.prefab") << WindowTemplate().dump(1);
  json map = json::parse(ReadText(src / "__sys/ResourceMap.json"));
  map["WndBench"] = "UI/Common/WndBench.prefab";
  std::ofstream(src / "__sys/ResourceMap.json") << map.dump(2);
  const std::string command = std::string(QZPACK_PATH) + " build --quiet " + src.string() + " " +
                              (scratch / "data").string();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "typical scene bench: packing the demo content failed\n");
    std::exit(1);
  }
  return scratch;
}

// ---------------------------------------------------------------------------------------------
// The booted scene (in a child process).
// ---------------------------------------------------------------------------------------------

int64_t g_timerCalls = 0;
int64_t g_agentResumes = 0;

engine::Routine WaitAgain(float seconds) {
  for (;;) {
    co_yield seconds;
    ++g_agentResumes;
  }
}

bool RunLua(lua_State* L, const char* chunk) {
  const int top = lua_gettop(L);
  const bool ok = luaL_dostring(L, chunk) == 0;
  if (!ok) std::fprintf(stderr, "typical scene bench: %s\n", lua_tostring(L, -1));
  lua_settop(L, top);
  return ok;
}

double LuaNumber(lua_State* L, const char* expression) {
  const int top = lua_gettop(L);
  double value = -1;
  if (luaL_dostring(L, expression) == 0 && lua_isnumber(L, -1)) value = lua_tonumber(L, -1);
  lua_settop(L, top);
  return value;
}

int CountUIObjects(engine::Transform* t) {
  int n = 1;
  for (int i = 0; i < t->childCount(); ++i) n += CountUIObjects(t->GetChild(i));
  return n;
}

constexpr const char* kShowWindows = R"lua(
local UIManager = QZ.Framework.UIManager
local W = QZ.Framework.WndManipulator
bench = { ids = {}, inited = 0, frame = 0, resumes = 0 }
for i = 1, 50 do
  local id = UIManager.LoadWnd("WndBench" .. i, "WndBench",
    function() bench.inited = bench.inited + 1 end)
  W.ShowWindow(id)
  bench.ids[i] = id
end
-- One label changed per frame, as scripts change them.
UpdateBeat:Add(function()
  bench.frame = bench.frame + 1
  W.SetText(bench.ids[1 + bench.frame % 50], 0, "Title", "frame " .. bench.frame)
end)
)lua";

constexpr const char* kLuaWaits = R"lua(
for i = 0, 9999 do
  local seconds = 1 + 29 * ((i * 7919) % 10000) / 10000
  coroutine.start(function()
    while true do
      coroutine.wait(seconds)
      bench.resumes = bench.resumes + 1
    end
  end)
end
)lua";

Figures RunScene(const fs::path& scratch, bool luaWaits) {
  Figures f;
  engine::Engine engine;
  engine::Application::SetDataPaths((scratch / "data").string(), (scratch / "save").string());
  QZ::Shell::RegisterAllComponentTypes();
  std::string error;
  engine.LoadFirstScene(
      [&] { engine::LoadSceneFile((scratch / "data/FirstScene.scene").string(), error); });
  // Local reads settle between simulated frames: the boot takes a fixed number of them.
  for (int frame = 0; frame < 2000 && !Game::bootFinished() && Game::bootError().empty(); ++frame)
    engine.Tick(kFrame);
  if (!Game::bootFinished() || !LuaHost::instance() || !LuaHost::instance()->state()) {
    std::fprintf(stderr, "typical scene bench: the boot did not finish: %s\n",
                 Game::bootError().c_str());
    return f;
  }
  lua_State* L = LuaHost::instance()->state()->L();
  if (!RunLua(L, kShowWindows)) return f;
  for (int frame = 0; frame < 600 && LuaNumber(L, "return bench.inited") < kWindows; ++frame)
    engine.Tick(kFrame);
  f.windows = static_cast<int>(LuaNumber(L, "return bench.inited"));

  for (int i = 0; i < kFrameTimers; ++i)
    QZ::Framework::Util::AddTimer(QZ::Framework::TimerProcess([](float) { ++g_timerCalls; }), 0);
  for (int k = 0; k < kIntervalTimers; ++k)
    QZ::Framework::Util::AddTimer(QZ::Framework::TimerProcess([](float) { ++g_timerCalls; }),
                                  TimerInterval(k));
  if (luaWaits) {
    if (!RunLua(L, kLuaWaits)) return f;
  } else {
    for (int i = 0; i < kWaits; ++i)
      QZ::Framework::Util::StartCoroutine(WaitAgain(static_cast<float>(WaitSeconds(i))));
  }

  // The UI objects of the shown windows: what sits under the canvas's layer roots.
  if (engine::GameObject* canvas = engine::GameObject::Find("UICanvas"))
    f.uiObjects = CountUIObjects(canvas->transform());

  const engine::Vector2 centre{engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f};
  std::vector<engine::RaycastResult> hits;
  engine::GraphicRaycaster::RaycastAll(centre, hits);
  f.hitsAtCentre = static_cast<int>(hits.size());

  int pointer = 0;
  const auto frame = [&] {
    // A pointer that sweeps across the windows, one move per frame.
    pointer = (pointer + 7) % 500;
    engine::Input::PushPointerMove({centre.x - 250 + pointer, centre.y - 250 + pointer});
    engine.Tick(kFrame);
  };
  int64_t timersBefore = 0, resumesBefore = 0;
  TimeBatches(f, frame, [&] {
    timersBefore = g_timerCalls;
    resumesBefore =
        luaWaits ? static_cast<int64_t>(LuaNumber(L, "return bench.resumes")) : g_agentResumes;
  });
  f.timerCalls = g_timerCalls - timersBefore;
  f.waitResumes =
      (luaWaits ? static_cast<int64_t>(LuaNumber(L, "return bench.resumes")) : g_agentResumes) -
      resumesBefore;
  return f;
}

// Runs the scene in a child process; the parent gets its figures.
Figures InChild(const fs::path& scratch, bool luaWaits) {
  return qzbench::InChild([&] {
    engine::Debug::SetConsoleOutput(false);
    return RunScene(scratch, luaWaits);
  });
}

// ---------------------------------------------------------------------------------------------
// Plain C++ doing the same work.
// ---------------------------------------------------------------------------------------------

struct PlainTimer {
  std::function<void(float)> process;
  float interval;
  float accumulated = 0;
};
struct PlainWait {
  double due;
  int index;
  bool operator>(const PlainWait& o) const { return due > o.due; }
};
struct PlainUIObject {
  float x, y, width, height;
  uint32_t color;
  bool active;
};

Figures RunPlain() {
  Figures f;
  int64_t timerCalls = 0, resumes = 0;
  std::vector<PlainTimer> timers;
  for (int i = 0; i < kFrameTimers; ++i) timers.push_back({[&](float) { ++timerCalls; }, 0});
  for (int k = 0; k < kIntervalTimers; ++k)
    timers.push_back({[&](float) { ++timerCalls; }, TimerInterval(k)});
  double now = 0;
  std::vector<PlainWait> waits;
  for (int i = 0; i < kWaits; ++i) waits.push_back({WaitSeconds(i), i});
  std::make_heap(waits.begin(), waits.end(), std::greater<>());
  std::vector<PlainUIObject> ui(kWindows * kUIObjectsPerWindow);
  for (size_t i = 0; i < ui.size(); ++i)
    ui[i] = {float(i), float(i % 97), 10, 10, uint32_t(i * 2654435761u), i % 13 != 0};
  f.uiObjects = static_cast<int>(ui.size());
  f.windows = kWindows;

  const auto frame = [&] {
    now += kFrame;
    for (PlainTimer& t : timers) {
      if (kFrame >= t.interval) {
        t.process(kFrame);
        continue;
      }
      t.accumulated += kFrame;
      if (t.accumulated >= t.interval) {
        t.accumulated -= t.interval;
        t.process(t.interval);
      }
    }
    while (waits.front().due <= now) {
      std::pop_heap(waits.begin(), waits.end(), std::greater<>());
      ++resumes;
      waits.back().due = now + WaitSeconds(waits.back().index);
      std::push_heap(waits.begin(), waits.end(), std::greater<>());
    }
    float sum = 0;
    for (const PlainUIObject& o : ui)
      if (o.active) sum += o.x + o.y + o.width * o.height + static_cast<float>(o.color & 0xff);
    benchmark::DoNotOptimize(sum);
  };
  int64_t timersBefore = 0, resumesBefore = 0;
  TimeBatches(f, frame, [&] {
    timersBefore = timerCalls;
    resumesBefore = resumes;
  });
  f.timerCalls = timerCalls - timersBefore;
  f.waitResumes = resumes - resumesBefore;
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf("%-14s %9.4f %9.4f %9.4f %12lld %12lld %8d %8d %6d\n", name, f.medianMs, f.worstMs,
              f.fastestMs, static_cast<long long>(f.timerCalls),
              static_cast<long long>(f.waitResumes), f.windows, f.uiObjects, f.hitsAtCentre);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::printf(
          "bench_typical_scene: boots the demo content twice (waits as agent routines, then as "
          "Lua\n"
          "coroutines), runs a typical scene's frames and prints ms per frame and the ratios.\n"
          "It takes no options; Google Benchmark's flags are ignored.\n");
      return 0;
    }
  }
  const fs::path scratch = PackContent();
  const Figures agent = InChild(scratch, false);
  const Figures lua = InChild(scratch, true);
  fs::remove_all(scratch);
  const Figures plain = RunPlain();

  std::printf("%-14s %9s %9s %9s %12s %12s %8s %8s %6s\n", "side", "median_ms", "worst_ms",
              "fastest_ms", "timer_calls", "wait_resumes", "windows", "ui_objs", "hits");
  Print("agent_waits", agent);
  Print("lua_waits", lua);
  Print("plain_cpp", plain);
  std::printf("\n");

  const auto same = [&](const Figures& a, const Figures& b) {
    return a.timerCalls == b.timerCalls &&
           std::abs(a.waitResumes - b.waitResumes) <= std::max<int64_t>(1, b.waitResumes / 100);
  };
  if (agent.medianMs <= 0 || lua.medianMs <= 0 || agent.windows != kWindows ||
      lua.windows != kWindows || !same(agent, plain) || !same(lua, plain)) {
    std::printf("result: the sides did not do the same work (or a scene did not run)\n");
    return 1;
  }
  std::printf("figure typical_scene_agent_ms_per_frame = %.4f median, %.4f worst batch\n",
              agent.medianMs, agent.worstMs);
  std::printf(
      "figure typical_scene_lua_ms_per_frame = %.4f median, %.4f worst batch (goal: median <= "
      "0.1)\n",
      lua.medianMs, lua.worstMs);
  const double luaVsAgent = lua.fastestMs / agent.fastestMs;
  std::printf("ratio typical_scene_lua_vs_agent = %.3g\ntarget <= 4\n", luaVsAgent);
  std::printf("ratio typical_scene_agent_vs_plain_cpp = %.3g\n", agent.fastestMs / plain.fastestMs);
  std::printf("ratio typical_scene_lua_vs_plain_cpp = %.3g\n", lua.fastestMs / plain.fastestMs);
  std::printf(luaVsAgent <= 4 ? "result: every measured ratio is within its target\n"
                              : "result: over target: typical_scene_lua_vs_agent\n");
  return 0;
}
