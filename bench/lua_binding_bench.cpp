// The cost of crossing the binding, against the bare Lua C API doing the same work in the same run.
//
// - Bound call: a static function taking three integers and a string and returning an integer,
//   registered through ClassBuilder, called from a Lua loop; the baseline is a hand-written
//   lua_CFunction with luaL_check* doing the same sum, called from the same loop.
// - Callback: a Lua function converted into a Delegate<void(int, int)> and called from C++; the
//   baseline pushes the same function and two integers and calls lua_pcall.
// These run with the watchdog on (its default), as in a game.
// - The watchdog's cost on Lua code: the same compiled (and, with jit.off, interpreted) loop called
//   from C++ with the watchdog on, against a state that the watchdog never watched (limit 0).
#include <string>

#include "bench/BenchRatios.h"
#include "lua-binding/Binding.h"
#include "lua-binding/Watchdog.h"

namespace {

constexpr int kCallsPerLoop = 1000;
constexpr int kLoopIterations = 1000000;

// Several lines per iteration: in the profiler's line mode compiled code checks for ticks per line.
constexpr const char* kLoops = R"lua(
local source = [[
return function(n)
  local s = 0
  for i = 1, n do
    s = s + i % 7
    if s > 1e12 then
      s = 0
    end
  end
  return s
end
]]
compiled = loadstring(source)()
interpreted = loadstring(source)()
jit.off(interpreted)
)lua";
void WatchdogOn() { qz::lua::Watchdog::SetLimit(qz::lua::Watchdog::kDefaultLimit); }

int Add(int a, int b, int c, const std::string& s) {
  return a + b + c + static_cast<int>(s.size());
}

int BareAdd(lua_State* L) {
  const lua_Integer a = luaL_checkinteger(L, 1);
  const lua_Integer b = luaL_checkinteger(L, 2);
  const lua_Integer c = luaL_checkinteger(L, 3);
  size_t n = 0;
  luaL_checklstring(L, 4, &n);
  lua_pushinteger(L, a + b + c + static_cast<lua_Integer>(n));
  return 1;
}

struct Bench {};

// One state for the program, with both functions and the loop that calls them.
qz::lua::LuaState& State() {
  static qz::lua::LuaState* state = [] {
    auto* s = new qz::lua::LuaState();
    s->Class<Bench>("Bench").Function<&Add>("Add").RawFunction("BareAdd", &BareAdd);
    s->RegisterCallback<void(int, int)>();
    s->DoString(
        "function loop(f, n) local s = 0; for i = 1, n do s = s + f(i, 2, 3, 'abc') end; return s "
        "end\n"
        "local acc = 0\n"
        "function handler(a, b) acc = acc + a + b end\n");
    s->DoString(kLoops);
    return s;
  }();
  return *state;
}

// A state the watchdog never watches: it is only called with the limit at 0.
qz::lua::LuaState& UnwatchedState() {
  static qz::lua::LuaState* state = [] {
    qz::lua::Watchdog::SetLimit(0);
    auto* s = new qz::lua::LuaState();
    s->DoString(kLoops);
    return s;
  }();
  return *state;
}

void RunLoop(benchmark::State& bench, const char* function) {
  WatchdogOn();
  qz::lua::LuaState& state = State();
  qz::lua::LuaFunction loop = state.GetFunction("loop");
  lua_State* L = state.L();
  lua_getglobal(L, "Bench");
  lua_getfield(L, -1, function);
  qz::lua::LuaFunction f(L, -1);
  lua_pop(L, 2);
  for (auto _ : bench) benchmark::DoNotOptimize(loop.Call<double>(f, kCallsPerLoop));
  bench.SetItemsProcessed(bench.iterations() * kCallsPerLoop);
}

void BM_BareCFunction(benchmark::State& bench) { RunLoop(bench, "BareAdd"); }
void BM_BoundFunction(benchmark::State& bench) { RunLoop(bench, "Add"); }

void BM_BarePcall(benchmark::State& bench) {
  WatchdogOn();
  lua_State* L = State().L();
  lua_getglobal(L, "handler");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : bench) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void BM_LuaCallback(benchmark::State& bench) {
  WatchdogOn();
  lua_State* L = State().L();
  lua_getglobal(L, "handler");
  const auto callback = qz::lua::Read<engine::Delegate<void(int, int)>>(L, -1);
  lua_pop(L, 1);
  for (auto _ : bench) callback(1, 2);
}

void RunLuaLoop(benchmark::State& bench, qz::lua::LuaState& state, const char* function) {
  qz::lua::LuaFunction loop = state.GetFunction(function);
  const double expected = loop.Call<double>(kLoopIterations);  // compiles it, and checks the work
  for (auto _ : bench) {
    const double sum = loop.Call<double>(kLoopIterations);
    if (sum != expected) bench.SkipWithError("the loop gave another result");
  }
  bench.SetItemsProcessed(bench.iterations() * kLoopIterations);
}

void BM_CompiledLoopUnwatched(benchmark::State& bench) {
  qz::lua::Watchdog::SetLimit(0);
  RunLuaLoop(bench, UnwatchedState(), "compiled");
}
void BM_CompiledLoopWatched(benchmark::State& bench) {
  WatchdogOn();
  RunLuaLoop(bench, State(), "compiled");
}
void BM_InterpretedLoopUnwatched(benchmark::State& bench) {
  qz::lua::Watchdog::SetLimit(0);
  RunLuaLoop(bench, UnwatchedState(), "interpreted");
}
void BM_InterpretedLoopWatched(benchmark::State& bench) {
  WatchdogOn();
  RunLuaLoop(bench, State(), "interpreted");
}

BENCHMARK(BM_BareCFunction)->Apply(qzbench::Timed);
BENCHMARK(BM_BoundFunction)->Apply(qzbench::Timed);
BENCHMARK(BM_BarePcall)->Apply(qzbench::Timed);
BENCHMARK(BM_LuaCallback)->Apply(qzbench::Timed);
BENCHMARK(BM_CompiledLoopUnwatched)->Apply(qzbench::Timed);
BENCHMARK(BM_CompiledLoopWatched)->Apply(qzbench::Timed);
BENCHMARK(BM_InterpretedLoopUnwatched)->Apply(qzbench::Timed);
BENCHMARK(BM_InterpretedLoopWatched)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"bound_call_vs_bare_cfunction", 1.3,
           qzbench::TimeRatio("BM_BoundFunction", "BM_BareCFunction")},
          {"lua_callback_vs_bare_pcall", 1.3, qzbench::TimeRatio("BM_LuaCallback", "BM_BarePcall")},
          {"compiled_loop_watched_vs_unwatched", 1.2,
           qzbench::TimeRatio("BM_CompiledLoopWatched", "BM_CompiledLoopUnwatched")},
          {"interpreted_loop_watched_vs_unwatched", 1.5,
           qzbench::TimeRatio("BM_InterpretedLoopWatched", "BM_InterpretedLoopUnwatched")},
      });
}
