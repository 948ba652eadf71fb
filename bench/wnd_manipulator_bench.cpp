// The window manipulator's per-call cost, against what a script-facing lookup cannot beat.
//
// One window of 500 UI objects (fan-out 4 below the root, names unique), bound to a window record.
// - Lookup: WndManipulator::GetChildGameObject from node 0 of 64 names of objects at depths 3 to 6,
//   against an unordered_map find of the same names (a map of every name to its object).
// - Graphic_SetColor32 called from Lua through the binding (the triple resolved, the graphic found,
//   the colour set), against a bare lua_CFunction reading the same seven arguments and storing the
//   four bytes; both from the same Lua loop.
// - Path lookups allocate nothing once warmed up: counted around a pass over 64 paths, printed as a
//   ratio whose target is 0.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QZUIFramework/windows/WndManipulator.h"
#include "QZUIFramework/windows/WndPool.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/AllocationCounter.h"
#include "lua-binding/Binding.h"

namespace {

using QZ::Framework::WndLogLevel;
using QZ::Framework::WndManipulator;
using QZ::Framework::WndPool;

constexpr int kObjects = 500;
constexpr int kFanOut = 4;
constexpr int kCallsPerLoop = 1000;

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Window {
  std::unique_ptr<engine::Engine> engine;
  int32_t id = -1;
  std::vector<std::string> names;  // of objects at depths 3..6
  std::vector<std::string> paths;  // root-relative paths of the same objects
  std::unordered_map<std::string, engine::GameObject*, NameHash, std::equal_to<>> byName;
};

Window* g_window = nullptr;

void MakeWindow(Window& w) {
  w.engine = std::make_unique<engine::Engine>();
  w.engine->LoadFirstScene();
  engine::GameObject* root = engine::RectTransform::CreateUIObject("Wnd");
  root->AddComponent<engine::Image>();
  struct Made {
    engine::GameObject* go;
    int depth;
    std::string path;
  };
  std::vector<Made> made{{root, 0, ""}};
  for (std::size_t parent = 0; made.size() < kObjects; ++parent) {
    for (int k = 0; k < kFanOut && made.size() < kObjects; ++k) {
      const Made& p = made[parent];
      const std::string name = "N" + std::to_string(made.size());
      engine::GameObject* go = engine::RectTransform::CreateUIObject(name, p.go->transform());
      go->AddComponent<engine::Image>();
      made.push_back({go, p.depth + 1, p.path.empty() ? name : p.path + "/" + name});
    }
  }
  for (std::size_t i = 1; i < made.size(); ++i) {
    w.byName.emplace(made[i].go->name(), made[i].go);
    if (made[i].depth >= 3 && made[i].depth <= 6 && w.names.size() < 64 && i % 5 == 0) {
      w.names.push_back(made[i].go->name());
      w.paths.push_back(made[i].path);
    }
  }
  w.id = WndPool::Alloc();
  WndPool::Get(w.id)->Setup(root, "Wnd");
}

void BM_UnorderedMapFind(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& name : g_window->names)
      benchmark::DoNotOptimize(g_window->byName.find(std::string_view(name))->second);
}

void BM_ManipulatorNameLookup(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& name : g_window->names)
      benchmark::DoNotOptimize(
          WndManipulator::GetChildGameObject(g_window->id, 0, name, WndLogLevel::Log));
}

// --- Graphic_SetColor32 from Lua ----------------------------------------------------------------
std::array<uint8_t, 4> g_bytes;

int BareSetColor32(lua_State* L) {
  luaL_checkinteger(L, 1);
  luaL_checkinteger(L, 2);
  luaL_checklstring(L, 3, nullptr);
  for (int i = 0; i < 4; ++i) g_bytes[i] = static_cast<uint8_t>(luaL_checkinteger(L, 4 + i));
  return 0;
}

struct Bench {};

qz::lua::LuaState& State() {
  static qz::lua::LuaState* state = [] {
    auto* s = new qz::lua::LuaState();
    s->Class<Bench>("Bench")
        .Function<&WndManipulator::Graphic_SetColor32>("SetColor32")
        .RawFunction("BareSetColor32", &BareSetColor32);
    s->DoString(
        "function loop(f, id, n) for i = 1, n do f(id, 0, 'N300', 10, 20, 30, i % 256) end end\n");
    return s;
  }();
  return *state;
}

void RunLoop(benchmark::State& bench, const char* function) {
  qz::lua::LuaState& state = State();
  qz::lua::LuaFunction loop = state.GetFunction("loop");
  lua_State* L = state.L();
  lua_getglobal(L, "Bench");
  lua_getfield(L, -1, function);
  qz::lua::LuaFunction f(L, -1);
  lua_pop(L, 2);
  for (auto _ : bench) loop.Call<void>(f, g_window->id, kCallsPerLoop);
  bench.SetItemsProcessed(bench.iterations() * kCallsPerLoop);
}

void BM_BareSetColor32(benchmark::State& bench) { RunLoop(bench, "BareSetColor32"); }
void BM_BoundSetColor32(benchmark::State& bench) { RunLoop(bench, "SetColor32"); }

BENCHMARK(BM_UnorderedMapFind)->Apply(qzbench::Timed);
BENCHMARK(BM_ManipulatorNameLookup)->Apply(qzbench::Timed);
BENCHMARK(BM_BareSetColor32)->Apply(qzbench::Timed);
BENCHMARK(BM_BoundSetColor32)->Apply(qzbench::Timed);

// Both sides find the same objects, and the bound call really sets the colour.
bool SidesAgree(const Window& w) {
  for (std::size_t i = 0; i < w.names.size(); ++i) {
    engine::GameObject* go =
        WndManipulator::GetChildGameObject(w.id, 0, w.names[i], WndLogLevel::Log);
    if (!go || go != w.byName.find(std::string_view(w.names[i]))->second) return false;
    if (WndManipulator::GetChildGameObject(w.id, 0, w.paths[i], WndLogLevel::Log) != go)
      return false;
  }
  State().DoString("Bench.SetColor32(" + std::to_string(w.id) + ", 0, 'N300', 10, 20, 30, 40)");
  int32_t r = 0, g = 0, b = 0, a = 0;
  return WndManipulator::Graphic_TryGetColor32(w.id, 0, "N300", r, g, b, a) && r == 10 && a == 40;
}

// Allocations of one pass over the paths, after one pass to warm up.
std::size_t PathLookupAllocations(const Window& w) {
  for (const auto& path : w.paths)
    WndManipulator::GetChildGameObject(w.id, 0, path, WndLogLevel::Log);
  qztest::AllocationCounter counter;
  counter.Start();
  for (const auto& path : w.paths)
    benchmark::DoNotOptimize(WndManipulator::GetChildGameObject(w.id, 0, path, WndLogLevel::Log));
  return counter.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  Window window;
  MakeWindow(window);
  g_window = &window;
  if (!SidesAgree(window)) {
    std::fprintf(stderr, "wnd_manipulator_bench: the lookups or the colour disagree\n");
    return 1;
  }
  const double allocations = static_cast<double>(PathLookupAllocations(window));
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"wnd_name_lookup_vs_unordered_map_find", 3,
           qzbench::TimeRatio("BM_ManipulatorNameLookup", "BM_UnorderedMapFind")},
          {"wnd_set_color32_vs_bare_cfunction", 4,
           qzbench::TimeRatio("BM_BoundSetColor32", "BM_BareSetColor32")},
          {"wnd_path_lookup_allocations_after_warmup", 0,
           [allocations](const qzbench::CapturingReporter&) { return allocations; }},
      });
}
