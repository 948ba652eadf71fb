// What Lua coroutines waiting in coroutine.wait cost per frame while they are not due, against the
// same number of C++ routines waiting in the CoroutineAgent.
//
// Both sides hold 10,000 waits far in the future. The agent's side is a whole engine frame (its pass
// is nearly all of it); the Lua side is the state's per-frame update (the resume pass and the empty
// update beat), as the state's driver runs it. The ratio divides the two; per waiting coroutine it is
// the same ratio. A pass over waits that are not due must not allocate (the shared allocation
// counter replaces the global allocation functions of this program).
#include <algorithm>

#include "QZUtility/coroutine/CoroutineAgent.h"
#include "QZUtility/timer/Timer.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "fixtures/AllocationCounter.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace {

constexpr int kWaits = 10'000;
constexpr float kFrame = 1.0f / 60.0f;

engine::Routine WaitLong() {
  for (;;) co_yield 1.0e6f;
}

// One engine and one state for the program, never torn down: the process ends with them. The state
// has no driver, so the engine's frames do not run its pass.
struct World {
  engine::Engine* engine = nullptr;
  qz::lua::LuaState* lua = nullptr;
};

World& TheWorld() {
  static World world = [] {
    World w;
    w.engine = new engine::Engine();
    w.engine->LoadFirstScene();
    for (int i = 0; i < kWaits; ++i) QZ::Framework::Util::StartCoroutine(WaitLong());
    while (QZ::Framework::CoroutineAgent::ins()->GetCounts().timeWaits < kWaits)
      w.engine->Tick(kFrame);
    w.lua = new qz::lua::LuaState();
    qz::lua::OpenExports(*w.lua);
    const int top = lua_gettop(w.lua->L());
    luaL_dostring(
        w.lua->L(),
        "for i = 1, 10000 do coroutine.start(function() coroutine.wait(1e6 + i) end) end");
    lua_settop(w.lua->L(), top);
    return w;
  }();
  return world;
}

double g_allocationsPerPass = -1;  // negative until the measured benchmark has run

void BM_AgentWaitsFrame(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) world.engine->Tick(kFrame);
}

void BM_LuaWaitsPass(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) world.lua->Update();

  constexpr int kCountedPasses = 20;
  qztest::AllocationCounter allocations;
  allocations.Start();
  for (int i = 0; i < kCountedPasses; ++i) world.lua->Update();
  g_allocationsPerPass =
      std::max(g_allocationsPerPass, static_cast<double>(allocations.Stop()) / kCountedPasses);
  if (world.lua->waitingCoroutines() != kWaits)
    state.SkipWithError("the coroutines did not stay waiting");
}

BENCHMARK(BM_AgentWaitsFrame)->Apply(qzbench::Timed);
BENCHMARK(BM_LuaWaitsPass)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"lua_coroutine_wait_vs_agent", 3,
           qzbench::TimeRatio("BM_LuaWaitsPass", "BM_AgentWaitsFrame")},
          {"lua_coroutine_wait_allocations", 0,
           [](const qzbench::CapturingReporter&) -> std::optional<double> {
             if (g_allocationsPerPass < 0) return std::nullopt;
             return g_allocationsPerPass;
           }},
      });
}
