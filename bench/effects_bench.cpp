// Particle systems and the playable-effect component against what they stand on.
//
// 1,000 particle systems of about 100 live particles each (a rate of 50 per second, 2 s life,
// gravity 0.5), stepped by 1/60 s frames:
// - the engine's particle update (ParticleSystem::UpdateAll, what the frame hook runs) against a
//   plain loop that ages and moves copies of the same particle arrays (the same fused pass; its
//   particles never die, so it keeps its size): the price of states, emission and the registry;
// - the same systems as 200 effects × 5, paused and advanced by their ExternalPlayableListener
//   (one Update each per frame: a fixed-step Simulate per system) against the engine's update of
//   the same systems: the price of the component.
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "QZFramework/effects/ExternalPlayableListener.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"

namespace {

using engine::ParticleArrays;
using engine::ParticleSystem;
using QZ::Framework::ExternalPlayableListener;

constexpr int kEffects = 200;
constexpr int kSystemsPerEffect = 5;
constexpr float kFrame = 1.0f / 60;
constexpr float kGravity = -9.81f * 0.5f;

struct World {
  std::unique_ptr<engine::Engine> engine;
  std::vector<ParticleSystem*> systems;
  std::vector<ExternalPlayableListener*> listeners;
  std::vector<ParticleArrays> copies;  // for the plain loop
};
World* g_world = nullptr;

void MakeWorld(World& w) {
  w.engine = std::make_unique<engine::Engine>();
  w.engine->LoadFirstScene();
  for (int e = 0; e < kEffects; ++e) {
    auto* root = engine::GameObject::Create("Effect" + std::to_string(e));
    for (int k = 0; k < kSystemsPerEffect; ++k) {
      auto* child = engine::GameObject::Create("Sparks", root->transform());
      auto* ps = child->AddComponent<ParticleSystem>();
      ps->set_rateOverTime(50);
      ps->set_startLifetime({1.5f, 2.5f});
      ps->set_startSpeed({1, 3});
      ps->set_gravityModifier(0.5f);
      ps->set_randomSeed(static_cast<uint32_t>(e * kSystemsPerEffect + k));
      w.systems.push_back(ps);
    }
    auto* listener = root->AddComponent<ExternalPlayableListener>();
    listener->SetLifeTime(1e9f);  // one endless play: every frame is a plain advance
    listener->SetAnimation(0);
    w.listeners.push_back(listener);
  }
  for (ParticleSystem* ps : w.systems) ps->Simulate(3, false, true, true);
  w.engine->Tick(kFrame);  // starts the listeners and sets the frame time they read
  for (ParticleSystem* ps : w.systems) {
    ParticleArrays copy = ps->particles();
    for (float& life : copy.lifetime) life = std::numeric_limits<float>::infinity();
    w.copies.push_back(std::move(copy));
  }
}

// The baseline: the same per-particle work as the engine's step, nothing around it.
void PlainStep(ParticleArrays& p, float dt) {
  const float dv = kGravity * dt;
  float* x = p.x.data();
  float* y = p.y.data();
  float* vx = p.vx.data();
  float* vy = p.vy.data();
  float* age = p.age.data();
  float* life = p.lifetime.data();
  float* size = p.size.data();
  const std::size_t n = p.count();
  std::size_t w = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float a = age[i] + dt;
    if (a >= life[i]) continue;
    const float v = vy[i] + dv;
    x[w] = x[i] + vx[i] * dt;
    y[w] = y[i] + v * dt;
    vx[w] = vx[i];
    vy[w] = v;
    age[w] = a;
    life[w] = life[i];
    size[w] = size[i];
    ++w;
  }
  if (w != n)
    for (auto* a : {&p.x, &p.y, &p.vx, &p.vy, &p.age, &p.lifetime, &p.size}) a->resize(w);
}

std::size_t LiveParticles() {
  std::size_t n = 0;
  for (ParticleSystem* ps : g_world->systems) n += ps->particles().count();
  return n;
}

void BM_PlainParticleLoop(benchmark::State& state) {
  for (auto _ : state)
    for (ParticleArrays& p : g_world->copies) PlainStep(p, kFrame);
  std::size_t n = 0;
  for (const ParticleArrays& p : g_world->copies) n += p.count();
  state.counters["particles"] = static_cast<double>(n);
}

void BM_EngineParticleUpdate(benchmark::State& state) {
  for (ParticleSystem* ps : g_world->systems) ps->Play(false);
  for (auto _ : state) ParticleSystem::UpdateAll(kFrame);
  state.counters["particles"] = static_cast<double>(LiveParticles());
  for (ParticleSystem* ps : g_world->systems) ps->Pause(false);
}

void BM_ListenerUpdate(benchmark::State& state) {
  for (ParticleSystem* ps : g_world->systems) ps->Pause(false);
  for (auto _ : state)
    for (ExternalPlayableListener* l : g_world->listeners) l->Update();
  state.counters["particles"] = static_cast<double>(LiveParticles());
}

BENCHMARK(BM_PlainParticleLoop)->Apply(qzbench::Timed);
BENCHMARK(BM_EngineParticleUpdate)->Apply(qzbench::Timed);
BENCHMARK(BM_ListenerUpdate)->Apply(qzbench::Timed);

// Both sides must hold the same particles: the copies match the systems at the start, and one
// listener frame advances a system exactly as one engine frame does.
bool SidesAgree(World& w) {
  std::size_t copies = 0;
  for (const ParticleArrays& p : w.copies) copies += p.count();
  if (copies != LiveParticles() || copies < 90u * w.systems.size()) {
    std::fprintf(stderr, "effects_bench: %zu particles copied, %zu live\n", copies,
                 LiveParticles());
    return false;
  }
  ParticleSystem* a = w.systems[0];
  ParticleSystem* b = w.systems[1];
  b->set_randomSeed(a->randomSeed());
  a->Simulate(3, false, true, true);
  b->Simulate(3, false, true, true);
  a->Play(false);
  ParticleSystem::UpdateAll(kFrame);
  a->Pause(false);
  b->Simulate(kFrame, false, false, true);
  const bool same =
      a->particles().x == b->particles().x && a->particles().age == b->particles().age;
  b->set_randomSeed(1);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  World world;
  MakeWorld(world);
  g_world = &world;
  if (!SidesAgree(world)) {
    std::fprintf(stderr, "effects_bench: the two sides do not hold the same particles\n");
    return 1;
  }
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"particles_engine_update_vs_plain_loop", 2,
           qzbench::TimeRatio("BM_EngineParticleUpdate", "BM_PlainParticleLoop")},
          {"effects_listener_vs_engine_particle_update", 1.2,
           qzbench::TimeRatio("BM_ListenerUpdate", "BM_EngineParticleUpdate")},
      });
}
