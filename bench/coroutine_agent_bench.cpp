// One CoroutineAgent pass over routines waiting for time that is not yet due, against the plainest
// equivalent: a loop comparing as many floats with "now".
//
// Both sides look at 100,000 finish times. The agent's pass is measured as a whole engine frame
// (the agent's pass is nearly all of it), so it also pays for its slice-clock reads, the walks of
// its empty lists and the frame around it. A pass over waits that are not due must not allocate;
// the shared allocation counter (which replaces the global allocation functions of this program)
// checks that.
#include <algorithm>
#include <memory>
#include <vector>

#include "QZUtility/coroutine/CoroutineAgent.h"
#include "QZUtility/timer/Timer.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "fixtures/AllocationCounter.h"

namespace {

constexpr int kRoutines = 100'000;
constexpr float kFrame = 1.0f / 60.0f;

// --- baseline ---------------------------------------------------------------------------------------
void BM_FloatLoop(benchmark::State& state) {
  std::vector<float> finishTimes(kRoutines);
  for (int i = 0; i < kRoutines; ++i) finishTimes[i] = 1.0e6f + static_cast<float>(i);
  float now = 1.0f;
  benchmark::DoNotOptimize(finishTimes.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(now);
    int due = 0;
    for (float finish : finishTimes) due += now >= finish ? 1 : 0;
    benchmark::DoNotOptimize(due);
  }
}

// --- measured ---------------------------------------------------------------------------------------
engine::Routine WaitLong() {
  for (;;) co_yield 1.0e6f;
}

// One engine for the program (there may be only one at a time), with every routine filed in the
// agent's time list before anything is measured. It is never torn down: the process ends with it.
engine::Engine& World() {
  static engine::Engine* world = [] {
    auto* e = new engine::Engine();
    e->LoadFirstScene();
    for (int i = 0; i < kRoutines; ++i) QZ::Framework::Util::StartCoroutine(WaitLong());
    while (QZ::Framework::CoroutineAgent::ins()->GetCounts().timeWaits < kRoutines) e->Tick(kFrame);
    return e;
  }();
  return *world;
}

double g_allocationsPerPass = -1;  // negative until the measured benchmark has run

void BM_CoroutineAgentPass(benchmark::State& state) {
  engine::Engine& world = World();
  for (auto _ : state) world.Tick(kFrame);

  constexpr int kCountedPasses = 20;
  qztest::AllocationCounter allocations;
  allocations.Start();
  for (int i = 0; i < kCountedPasses; ++i) world.Tick(kFrame);
  // The worst repetition counts: an allocation now and then is still an allocation.
  g_allocationsPerPass =
      std::max(g_allocationsPerPass, static_cast<double>(allocations.Stop()) / kCountedPasses);
  if (QZ::Framework::CoroutineAgent::ins()->GetCounts().timeWaits != kRoutines)
    state.SkipWithError("the routines did not stay in the time list");
}

BENCHMARK(BM_FloatLoop)->Apply(qzbench::Timed);
BENCHMARK(BM_CoroutineAgentPass)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"coroutine_agent_pass_vs_float_loop", 20,
           qzbench::TimeRatio("BM_CoroutineAgentPass", "BM_FloatLoop")},
          {"coroutine_agent_pass_allocations", 0,
           [](const qzbench::CapturingReporter&) -> std::optional<double> {
             if (g_allocationsPerPass < 0) return std::nullopt;
             return g_allocationsPerPass;
           }},
      });
}
