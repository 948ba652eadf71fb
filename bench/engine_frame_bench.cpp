// One engine frame against the plainest equivalent: a loop of virtual calls.
//
// Both sides make 10,000 calls to an empty virtual Update on objects of two alternating types, so
// the difference is what a frame adds around the calls: the phase walks, the per-call exception
// guard, the routine passes and the end-of-frame bookkeeping.
#include <memory>
#include <vector>

#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"

namespace {

constexpr int kBehaviours = 10'000;
constexpr int kPerObject = 100;

// --- baseline ---------------------------------------------------------------------------------------
struct Base {
  virtual ~Base() = default;
  virtual void Update() = 0;
};
struct IdleA final : Base {
  void Update() override {}
};
struct IdleB final : Base {
  void Update() override {}
};

// Out of line, with the choice hidden from the optimiser, so the loop cannot know the dynamic type.
[[gnu::noinline]] std::unique_ptr<Base> MakeIdle(int i) {
  benchmark::DoNotOptimize(i);
  if (i % 2 == 0) return std::make_unique<IdleA>();
  return std::make_unique<IdleB>();
}

void BM_VirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<Base>> owned;
  std::vector<Base*> objects;
  for (int i = 0; i < kBehaviours; ++i) objects.push_back(owned.emplace_back(MakeIdle(i)).get());
  benchmark::DoNotOptimize(objects.data());
  for (auto _ : state) {
    for (Base* b : objects) b->Update();
    benchmark::ClobberMemory();
  }
}

// --- measured ---------------------------------------------------------------------------------------
class IdleBehaviourA final : public engine::Behaviour {
 public:
  void Update() override {}
};
class IdleBehaviourB final : public engine::Behaviour {
 public:
  void Update() override {}
};

void BM_EngineTick(benchmark::State& state) {
  engine::Engine eng;
  eng.LoadFirstScene();
  for (int o = 0; o < kBehaviours / kPerObject; ++o) {
    engine::GameObject* go = engine::GameObject::Create("Idle");
    for (int i = 0; i < kPerObject; ++i) {
      if (i % 2 == 0) go->AddComponent<IdleBehaviourA>();
      else go->AddComponent<IdleBehaviourB>();
    }
  }
  eng.Tick(1 / 60.f);  // runs every Start, so the timed frames are steady-state frames
  for (auto _ : state) eng.Tick(1 / 60.f);
}

BENCHMARK(BM_VirtualLoop)->Apply(qzbench::Timed);
BENCHMARK(BM_EngineTick)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  return qzbench::RunWithRatios(argc, argv,
                                {
                                    {"engine_tick_vs_virtual_loop", 1.5,
                                     qzbench::TimeRatio("BM_EngineTick", "BM_VirtualLoop")},
                                });
}
