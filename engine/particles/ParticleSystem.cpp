/*
 * Emits, ages and moves particles from a clock, and computes the box they cover for the renderer.
 * Two paths lead to Step: the frame hook through UpdateAll, and Simulate through SimulateOne. Step
 * ages and compacts the live particles first, then moves elapsed_ and calls Emit for the births
 * due between the old and the new clock. The constructor enters a system in the shared registry
 * that UpdateAll walks, and the destructor takes it out. Births follow elapsed_ and random values
 * follow rng_, so Restart resets both to make a play repeat.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

// Authored as a number (a constant) or [min, max].
template <>
struct FieldTraits<ParticleRange> {
  // Returns false before touching v when the shape is wrong. The order of the two numbers is not
  // checked: [3, 1] stays as it is, and Emit still picks between 1 and 3.
  static bool Read(const Json& j, ParticleRange& v, TemplateReadContext&) {
    if (j.is_number()) {
      v.min = v.max = j.get<float>();
      return true;
    }
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    v = {j[0].get<float>(), j[1].get<float>()};
    return true;
  }
  static Json Write(const ParticleRange& v, TemplateWriteContext&) {
    if (v.min == v.max) return v.min;
    return Json::array({v.min, v.max});
  }
};

// Authored as {"time": seconds, "count": n}.
template <>
struct FieldTraits<ParticleBurst> {
  static bool Read(const Json& j, ParticleBurst& v, TemplateReadContext&) {
    if (!j.is_object()) return false;
    auto t = j.find("time");
    auto c = j.find("count");
    // The count must be a JSON integer, so 3.0 is refused. A negative count is refused below,
    // after v has been written.
    if (t == j.end() || c == j.end() || !t->is_number() || !c->is_number_integer()) return false;
    v = {t->get<float>(), c->get<int>()};
    return v.count >= 0;
  }
  static Json Write(const ParticleBurst& v, TemplateWriteContext&) {
    return Json{{"time", v.time}, {"count", v.count}};
  }
};

namespace {

constexpr float kGravity = -9.81f;
constexpr double kPi = 3.14159265358979323846;
// Absorbs the rounding of summed frame times, so that a particle due exactly at a step's end is
// born in that step.
constexpr double kTimeSlack = 1e-6;

// Every live system, in creation order; each knows its slot, so removal is a swap.
struct Registry {
  std::vector<ParticleSystem*> systems;
};
Registry& registry() { return EngineOwned<Registry>(); }

void AdvanceHook() { ParticleSystem::UpdateAll(Time::deltaTime()); }

}  // namespace

void ParticleArrays::Clear() {
  // Every attribute has to change length together, because count() reads only age and Step indexes
  // all seven arrays with it.
  for (auto* a : {&x, &y, &vx, &vy, &age, &lifetime, &size}) a->clear();
}

void ParticleArrays::Reserve(std::size_t n) {
  for (auto* a : {&x, &y, &vx, &vy, &age, &lifetime, &size}) a->reserve(n);
}

ParticleSystem::ParticleSystem() {
  // A function-local static runs once, so many systems share one hook and UpdateAll is not run
  // once per system.
  static const bool hooked =
      (Engine::RegisterFrameHook(Engine::FramePhase::WillRender, &AdvanceHook), true);
  (void)hooked;
  auto& systems = registry().systems;
  registryIndex_ = systems.size();
  systems.push_back(this);
  // Also seeds the generator, which would otherwise stay at its initial 0.
  Restart();
}

ParticleSystem::~ParticleSystem() {
  auto& systems = registry().systems;
  if (registryIndex_ >= systems.size() || systems[registryIndex_] != this) return;
  // The last system takes over the freed slot and must learn its new index before the pop.
  // Removing A from [A, B, C] gives [C, B] with C at 0. When this system is itself the last, the
  // two assignments change nothing.
  systems[registryIndex_] = systems.back();
  systems[registryIndex_]->registryIndex_ = registryIndex_;
  systems.pop_back();
}

void ParticleSystem::set_playOnAwake(bool value) {
  playOnAwake_ = value;
  // Loading settings may switch the initial state, but once a playback call has set touched_ the
  // value is only stored.
  if (!touched_) state_ = value ? State::Playing : State::Stopped;
}

// Appends to `out` without clearing it. The active flag of `root` itself is not read, only those
// of its descendants.
void ParticleSystem::CollectSystems(GameObject* root, std::vector<ParticleSystem*>& out) {
  root->AppendComponents(out);
  Transform* t = root->transform();
  for (int i = 0; i < t->childCount(); ++i) {
    GameObject* child = t->GetChild(i)->gameObject();
    if (child->activeSelf()) CollectSystems(child, out);
  }
}

// Collects the whole list before the first call to f. Without a game object there is no hierarchy
// to walk, so f gets this system alone.
template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
  if (!withChildren || !gameObject()) {
    f(*this);
    return;
  }
  std::vector<ParticleSystem*> all;
  CollectSystems(gameObject(), all);
  for (ParticleSystem* ps : all) f(*ps);
}

// Leaves state_ and touched_ alone; the callers set those.
void ParticleSystem::Restart() {
  particles_.Clear();
  elapsed_ = 0;
  emitting_ = true;
  Reseed();
}

// The state must not be 0, since xorshift would then return 0 forever. Adding 1 gives a factor of
// 1 to 2^32, and its product with an odd constant cannot wrap to 0 in 64 bits.
void ParticleSystem::Reseed() {
  // A golden-ratio scramble: neighbouring seeds give unrelated sequences, and 0 is a fine seed.
  rng_ = (static_cast<uint64_t>(randomSeed_) + 1) * 0x9E3779B97F4A7C15ull;
}

void ParticleSystem::set_randomSeed(uint32_t seed) {
  randomSeed_ = seed;
  Reseed();
}

// Only a stopped system starts over. A paused one resumes at its clock, and a playing one is not
// rewound.
void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.touched_ = true;
    if (ps.state_ == State::Stopped) {
      // Particles left by Stop(StopEmitting) live on; the clock and the generator start over.
      ParticleArrays keep = std::move(ps.particles_);
      // Restart clears particles_, which is why the survivors are moved out before it and back
      // after it.
      ps.Restart();
      ps.particles_ = std::move(keep);
    }
    ps.emitting_ = true;
    ps.state_ = State::Playing;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.touched_ = true;
    ps.state_ = State::Paused;
  });
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
  ForEach(withChildren, [behavior](ParticleSystem& ps) {
    ps.touched_ = true;
    ps.state_ = State::Stopped;
    ps.emitting_ = false;
    ps.elapsed_ = 0;
    if (behavior == StopBehavior::StopEmittingAndClear) ps.particles_.Clear();
  });
}

void ParticleSystem::Clear(bool withChildren) {
  Stop(withChildren, StopBehavior::StopEmittingAndClear);
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep) {
  ForEach(withChildren, [&](ParticleSystem& ps) { ps.SimulateOne(t, restart, fixedTimeStep); });
}

void ParticleSystem::SimulateOne(float t, bool restart, bool fixedTimeStep) {
  touched_ = true;
  // Without a restart, a system silenced by Stop has to emit again, or the simulated span would
  // produce no births.
  if (restart) Restart();
  else if (state_ == State::Stopped) emitting_ = true;
  // Time only runs forwards; a negative or NaN span simulates nothing.
  if (t > 0) {
    if (fixedTimeStep) {
      double left = t;
      // The slack keeps rounding from adding a tiny extra step. For t = 1, fifty steps of 0.02f
      // leave about 2e-8, which is dropped.
      while (left > kTimeSlack) {
        const double step = std::min<double>(kFixedTimeStep, left);
        Step(step, true);
        left -= step;
      }
    } else {
      Step(t, true);
    }
  }
  state_ = Finished() && particles_.count() == 0 ? State::Stopped : State::Paused;
}

// Looks at the clock only. Callers that want to know whether a play is over also check that no
// particles are left.
bool ParticleSystem::Finished() const { return !loop_ && elapsed_ >= duration_; }

// A system paused in the middle of a play still counts as emitting.
bool ParticleSystem::isEmitting() const {
  return state_ != State::Stopped && emitting_ && !Finished();
}

float ParticleSystem::time() const {
  // With a duration of 5, an elapsed time of 12.5 gives 2.5. At exactly 5 a looping system reads
  // 0, a non-looping one 5.
  if (loop_) return static_cast<float>(std::fmod(elapsed_, static_cast<double>(duration_)));
  return static_cast<float>(std::min(elapsed_, static_cast<double>(duration_)));
}

float ParticleSystem::Random01() {
  // xorshift64*: small, fast, and the same on every platform.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // Keeps the top 24 bits and divides by 2^24. A float holds 24 bits exactly, so the result never
  // rounds up to 1.
  return static_cast<float>((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / 16777216.0f;
}

void ParticleSystem::Step(double dt, bool advanceClock) {
  const float fdt = static_cast<float>(dt);
  // With a modifier of 1 and a step of 0.02 this is -0.1962, and a particle at rest falls 0.003924
  // in its first step, because the new velocity moves it.
  const float dv = gravityModifier_ * kGravity * fdt;
  ParticleArrays& p = particles_;
  float* x = p.x.data();
  float* y = p.y.data();
  float* vx = p.vx.data();
  float* vy = p.vy.data();
  float* age = p.age.data();
  float* life = p.lifetime.data();
  float* size = p.size.data();
  const std::size_t n = p.count();
  // The write index w never passes the read index i, so no particle is overwritten before it has
  // been read. Survivors keep their order.
  std::size_t w = 0;
  // Age, move (semi-implicit Euler) and compact in one pass.
  for (std::size_t i = 0; i < n; ++i) {
    const float a = age[i] + fdt;
    if (a >= life[i]) continue;
    const float v = vy[i] + dv;
    x[w] = x[i] + vx[i] * fdt;
    y[w] = y[i] + v * fdt;
    vx[w] = vx[i];
    vy[w] = v;
    age[w] = a;
    life[w] = life[i];
    size[w] = size[i];
    ++w;
  }
  if (w != n)
    for (auto* a : {&p.x, &p.y, &p.vx, &p.vy, &p.age, &p.lifetime, &p.size}) a->resize(w);
  if (!advanceClock) return;

  const double t0 = elapsed_;
  const double t1 = t0 + dt;
  elapsed_ = t1;
  if (!emitting_) return;
  const double d = duration_;
  // A non-looping step is cut off at the duration. Once the clock is past it, end lies before t0
  // and nothing is born.
  const double end = loop_ ? t1 : std::min(t1, d);
  if (end < t0) return;
  if (!bursts_.empty()) {
    // Numbers of the loops this step touches. With d = 5 and a step from 4.99 to 5.01 they are 0
    // and 1, so a burst at time 0 falls due at 5 and its particles start 0.01 s old.
    const double c0 = loop_ ? std::floor(t0 / d) : 0;
    const double c1 = loop_ ? std::floor(t1 / d) : 0;
    for (double c = c0; c <= c1; ++c)
      for (const ParticleBurst& b : bursts_) {
        if (b.time > d) continue;
        const double at = c * d + b.time;
        const bool due = (t0 < at && at <= end + kTimeSlack) || (at == 0 && t0 == 0);
        if (!due) continue;
        for (int k = 0; k < b.count; ++k) Emit(at, t1);
      }
  }
  if (rateOverTime_ > 0) {
    const double r = rateOverTime_;
    // Counts births up to each end of the step, so no remainder is carried over. At rate 10, a
    // step from 0.08 to 0.10 gives k0 = 0 and k1 = 1: one birth at 0.1. Both ends need the same
    // slack, or a birth let in early would come again in the next step.
    const double k0 = std::floor(t0 * r + kTimeSlack);
    const double k1 = std::floor(end * r + kTimeSlack);
    for (double k = k0 + 1; k <= k1; ++k) Emit(k / r, t1);
  }
}

void ParticleSystem::Emit(double bornAt, double stepEnd) {
  // Draw every value first: the sequence then does not depend on which particles survive.
  const auto pick = [this](ParticleRange r) { return r.min + (r.max - r.min) * Random01(); };
  const float life = pick(startLifetime_);
  const float speed = pick(startSpeed_);
  const float size = pick(startSize_);
  // Centres the arc on 90 degrees: an arc of 90 spans 45 to 135.
  const double angle = kPi / 2 + (Random01() - 0.5) * shapeArc_ * kPi / 180;
  // The slack can put a birth just past the step's end, so the age is held at 0 or more.
  const float a = static_cast<float>(std::max(0.0, stepEnd - bornAt));
  if (a >= life || particles_.count() >= static_cast<std::size_t>(maxParticles_)) return;
  const float cx = static_cast<float>(std::cos(angle));
  const float cy = static_cast<float>(std::sin(angle));
  const float vx = cx * speed;
  // Applies gravity for the particle's whole age, then moves it with that velocity below, just as
  // one Step of length a would.
  const float vy = cy * speed + gravityModifier_ * kGravity * a;
  ParticleArrays& p = particles_;
  p.x.push_back(cx * shapeRadius_ + vx * a);
  p.y.push_back(cy * shapeRadius_ + vy * a);
  p.vx.push_back(vx);
  p.vy.push_back(vy);
  p.age.push_back(a);
  p.lifetime.push_back(life);
  p.size.push_back(size);
}

void ParticleSystem::UpdateAll(float deltaTime) {
  // Written as a negation so that NaN is refused along with zero and negative times.
  if (!(deltaTime > 0)) return;
  for (ParticleSystem* ps : registry().systems) {
    if (ps->state_ == State::Paused) continue;
    if (ps->state_ == State::Stopped && ps->particles_.count() == 0) continue;
    if (ps->destroyed() || !ps->gameObject()->activeInHierarchy()) continue;
    if (ps->state_ == State::Playing) {
      ps->Step(deltaTime, true);
      if (ps->Finished() && ps->particles_.count() == 0) ps->state_ = State::Stopped;
    } else {
      ps->Step(deltaTime, false);  // stopped: the last particles age out
    }
  }
}

Rect ParticleSystemRenderer::bounds() const {
  const auto* ps = GetComponent<ParticleSystem>();
  if (!ps || ps->particleCount() == 0) return Renderer::bounds();
  const ParticleArrays& p = ps->particles();
  // Starts from an inverted box that the first particle replaces. lowest() is needed because min()
  // is the smallest positive float.
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
  for (std::size_t i = 0; i < p.count(); ++i) {
    const float h = p.size[i] / 2;
    minX = std::min(minX, p.x[i] - h);
    maxX = std::max(maxX, p.x[i] + h);
    minY = std::min(minY, p.y[i] - h);
    maxY = std::max(maxY, p.y[i] + h);
  }
  const Vector3 scale = transform()->lossyScale();
  const Vector3 at = transform()->position();
  float left = minX * scale.x, right = maxX * scale.x;
  float bottom = minY * scale.y, top = maxY * scale.y;
  // A negative scale mirrors the box: -1 to 3 at scale -2 becomes 2 to -6, and the swap keeps the
  // width positive.
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
  return {at.x + left, at.y + bottom, right - left, top - bottom};
}

void RegisterParticleComponents() {
  // Properties are bound to setters rather than fields, because the setters clamp values, reseed
  // the generator and choose the initial state.
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem")
      .Property("m_Duration", &ParticleSystem::duration, &ParticleSystem::set_duration)
      .Property("m_Looping", &ParticleSystem::loop, &ParticleSystem::set_loop)
      .Property("m_PlayOnAwake", &ParticleSystem::playOnAwake, &ParticleSystem::set_playOnAwake)
      .Property("m_StartLifetime", &ParticleSystem::startLifetime,
                &ParticleSystem::set_startLifetime)
      .Property("m_StartSpeed", &ParticleSystem::startSpeed, &ParticleSystem::set_startSpeed)
      .Property("m_StartSize", &ParticleSystem::startSize, &ParticleSystem::set_startSize)
      .Property("m_StartColor", &ParticleSystem::startColor, &ParticleSystem::set_startColor)
      .Property("m_GravityModifier", &ParticleSystem::gravityModifier,
                &ParticleSystem::set_gravityModifier)
      .Property("m_MaxParticles", &ParticleSystem::maxParticles, &ParticleSystem::set_maxParticles)
      .Property("m_RandomSeed", &ParticleSystem::randomSeed, &ParticleSystem::set_randomSeed)
      .Property("m_RateOverTime", &ParticleSystem::rateOverTime, &ParticleSystem::set_rateOverTime)
      .Property("m_Bursts", &ParticleSystem::bursts, &ParticleSystem::set_bursts)
      .Property("m_ShapeRadius", &ParticleSystem::shapeRadius, &ParticleSystem::set_shapeRadius)
      .Property("m_ShapeArc", &ParticleSystem::shapeArc, &ParticleSystem::set_shapeArc);
  auto builder = ComponentRegistry::Register<ParticleSystemRenderer>("ParticleSystemRenderer");
  RendererFields(builder);
}

}  // namespace engine
