// The frame driver's onUpdate against the plainest equivalent: a vector of std::function.
//
// Both sides run 1,000 handlers that each bump a counter on its own object, so the difference is
// what Event adds: the atomic snapshot load, the liveness check through each object's anchor and
// the thunk call. A raise must not allocate; the shared allocation counter (which replaces the
// global allocation functions of this program) checks that.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "QZFramework/core/Updater.h"
#include "bench/BenchRatios.h"
#include "engine/core/Delegate.h"
#include "engine/core/Object.h"
#include "fixtures/AllocationCounter.h"


namespace {

constexpr int kHandlers = 1000;

// --- baseline ---------------------------------------------------------------------------------------
struct Tally {
  long hits = 0;
};

struct PlainHandlers {
  std::vector<std::unique_ptr<Tally>> tallies;
  std::vector<std::function<void()>> calls;
  PlainHandlers() {
    for (int i = 0; i < kHandlers; ++i) {
      Tally* t = tallies.emplace_back(std::make_unique<Tally>()).get();
      calls.emplace_back([t] { ++t->hits; });
    }
  }
};

void BM_StdFunctionLoop(benchmark::State& state) {
  static PlainHandlers handlers;
  for (auto _ : state) {
    for (const auto& call : handlers.calls) call();
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(handlers.tallies.front()->hits);
}

// --- measured ---------------------------------------------------------------------------------------
class Counter : public engine::Object {
 public:
  void Hit() { ++hits; }
  long hits = 0;
};

// onUpdate is process-wide, so its handlers are added once and stay for the program's life.
std::vector<std::unique_ptr<Counter>>& UpdateCounters() {
  static std::vector<std::unique_ptr<Counter>> counters = [] {
    std::vector<std::unique_ptr<Counter>> made;
    for (int i = 0; i < kHandlers; ++i) {
      Counter* c = made.emplace_back(std::make_unique<Counter>()).get();
      QZ::Framework::Updater::onUpdate += engine::Delegate<void()>::Bind<&Counter::Hit>(c);
    }
    return made;
  }();
  return counters;
}

double g_allocationsPerRaise = -1;  // negative until the measured benchmark has run

void BM_UpdaterRaise(benchmark::State& state) {
  auto& counters = UpdateCounters();
  for (auto _ : state) {
    QZ::Framework::Updater::onUpdate.Raise();
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(counters.front()->hits);

  // Counted after the timed loop, over raises of their own, so the count covers raises and nothing else.
  constexpr int kCountedRaises = 100;
  qztest::AllocationCounter allocations;
  allocations.Start();
  for (int i = 0; i < kCountedRaises; ++i) QZ::Framework::Updater::onUpdate.Raise();
  // The worst repetition counts: an allocation now and then is still an allocation.
  g_allocationsPerRaise =
      std::max(g_allocationsPerRaise, static_cast<double>(allocations.Stop()) / kCountedRaises);
  if (counters.front()->hits == 0) state.SkipWithError("handlers did not run");
}

BENCHMARK(BM_StdFunctionLoop)->Apply(qzbench::Timed);
BENCHMARK(BM_UpdaterRaise)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"updater_raise_vs_std_function", 1.2,
           qzbench::TimeRatio("BM_UpdaterRaise", "BM_StdFunctionLoop")},
          {"updater_raise_allocations_per_raise", 0,
           [](const qzbench::CapturingReporter&) -> std::optional<double> {
             if (g_allocationsPerRaise < 0) return std::nullopt;
             return g_allocationsPerRaise;
           }},
      });
}
