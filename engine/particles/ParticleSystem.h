#pragma once
// ParticleSystem: a deterministic, time-driven emitter; ParticleSystemRenderer draws what it holds.
//
// Time
// - A play runs from time 0 for `duration` seconds; a looping system starts over at the end, a
//   non-looping one stops emitting there and stops (isStopped) once its last particle has died.
// - The frame loop advances every playing system on an active object by the scaled frame time, in
//   one step per frame (a frame hook after LateUpdate). Paused systems stay as they are; a stopped
//   system with live particles (Stop with StopEmitting) only ages them until they are gone.
// - Simulate(t, withChildren, restart, fixedTimeStep) fast-forwards by t seconds and leaves the
//   system paused (stopped, when a non-looping play has ended and nothing is left): restart
//   first clears the particles and goes back to time 0; fixedTimeStep advances in steps of
//   kFixedTimeStep (the last one takes what is left), otherwise in one step of t. The two agree on
//   which particles exist and how old they are; motion under gravity is integrated per step, so
//   positions differ (fixed steps match the frame-by-frame result at 50 frames per second).
// - withChildren (the default for Play, Pause, Stop) applies the call to every system on this
//   object and the active objects below it, this one first (CollectSystems).
//
// Emission, per play (elapsed time t since time 0, across loops)
// - rate r: the k-th particle is born at k / r (k = 1, 2, ...), while emitting and, for a
//   non-looping system, t ≤ duration;
// - bursts (time, count): `count` particles at that time of each loop (at most maxParticles live).
// - A particle born inside a step is aged by the rest of that step, so results do not depend on
//   where steps fall. A particle dies when its age reaches its life time.
//
// Randomness: each play draws from a generator seeded with `randomSeed`, so every play (and every
// restart) of the same system repeats the same particles.
//
// Particles live in flat arrays (ParticleArrays), one per attribute, in the object's local space.
// Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Renderer.h"

namespace engine {

// A start value: a constant (min == max) or uniform between min and max.
struct ParticleRange {
  float min = 0;
  float max = 0;
  friend bool operator==(const ParticleRange&, const ParticleRange&) = default;
};

struct ParticleBurst {
  float time = 0;
  int count = 0;
  friend bool operator==(const ParticleBurst&, const ParticleBurst&) = default;
};

// One array per attribute; index i across them is particle i. Local space, world units, seconds.
struct ParticleArrays {
  std::vector<float> x, y, vx, vy, age, lifetime, size;
  std::size_t count() const { return age.size(); }
  void Clear();
  void Reserve(std::size_t n);
};

class ParticleSystem : public Component {
 public:
  // The step of Simulate(..., fixedTimeStep = true): 50 steps per second.
  static constexpr float kFixedTimeStep = 0.02f;
  enum class StopBehavior { StopEmittingAndClear, StopEmitting };

  ParticleSystem();
  ~ParticleSystem() override;

  // Playback. A system with playOnAwake (the default) is playing from the start.
  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
  // Stop with StopEmittingAndClear.
  void Clear(bool withChildren = true);
  void Simulate(float t, bool withChildren = true, bool restart = true, bool fixedTimeStep = true);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const;
  // Position in the current loop (0..duration).
  float time() const;
  int particleCount() const { return static_cast<int>(particles_.count()); }
  const ParticleArrays& particles() const { return particles_; }

  // Authored settings.
  // At least 0.05 s.
  float duration() const { return duration_; }
  void set_duration(float seconds) { duration_ = seconds > 0 ? seconds : 0.05f; }
  bool loop() const { return loop_; }
  void set_loop(bool value) { loop_ = value; }
  bool playOnAwake() const { return playOnAwake_; }
  void set_playOnAwake(bool value);
  ParticleRange startLifetime() const { return startLifetime_; }
  void set_startLifetime(ParticleRange r) { startLifetime_ = r; }
  ParticleRange startSpeed() const { return startSpeed_; }
  void set_startSpeed(ParticleRange r) { startSpeed_ = r; }
  ParticleRange startSize() const { return startSize_; }
  void set_startSize(ParticleRange r) { startSize_ = r; }
  Color startColor() const { return startColor_; }
  void set_startColor(Color c) { startColor_ = c; }
  // Times -9.81 units/s² along y.
  float gravityModifier() const { return gravityModifier_; }
  void set_gravityModifier(float g) { gravityModifier_ = g; }
  int maxParticles() const { return maxParticles_; }
  void set_maxParticles(int n) { maxParticles_ = n < 0 ? 0 : n; }
  // Setting the seed also reseeds the generator now (for the play under way).
  uint32_t randomSeed() const { return randomSeed_; }
  void set_randomSeed(uint32_t seed);
  float rateOverTime() const { return rateOverTime_; }
  void set_rateOverTime(float rate) { rateOverTime_ = rate > 0 ? rate : 0; }
  const std::vector<ParticleBurst>& bursts() const { return bursts_; }
  void set_bursts(std::vector<ParticleBurst> bursts) { bursts_ = std::move(bursts); }
  // Particles start on a circle of this radius, moving outwards, within `shapeArc` degrees
  // centred on +y (360: every direction).
  float shapeRadius() const { return shapeRadius_; }
  void set_shapeRadius(float r) { shapeRadius_ = r; }
  float shapeArc() const { return shapeArc_; }
  void set_shapeArc(float degrees) { shapeArc_ = degrees; }

  // The systems on `root` and on the objects below it that are active themselves (an inactive
  // object hides its subtree), depth first: what withChildren reaches. Reads the objects' own
  // flags, so it gives the same answer while a template is still waking up.
  static void CollectSystems(GameObject* root, std::vector<ParticleSystem*>& out);

  // The frame loop's step of every live system (the frame hook calls it with the scaled frame
  // time; benchmarks call it directly).
  static void UpdateAll(float deltaTime);

 private:
  enum class State { Stopped, Playing, Paused };
  template <class F>
  void ForEach(bool withChildren, F&& f);
  void Restart();
  void Reseed();
  void SimulateOne(float t, bool restart, bool fixedTimeStep);
  // Advances by dt: ages and moves particles, drops dead ones, emits (when emitting) and moves
  // the clock (when `advanceClock`).
  void Step(double dt, bool advanceClock);
  void Emit(double bornAt, double stepEnd);
  bool Finished() const;
  float Random01();

  ParticleArrays particles_;
  State state_ = State::Playing;
  bool emitting_ = true;
  bool touched_ = false;  // played, paused, stopped or simulated: playOnAwake no longer decides
  double elapsed_ = 0;    // since time 0 of this play, across loops
  uint64_t rng_ = 0;
  std::size_t registryIndex_ = 0;

  float duration_ = 5;
  bool loop_ = true;
  bool playOnAwake_ = true;
  ParticleRange startLifetime_{5, 5};
  ParticleRange startSpeed_{5, 5};
  ParticleRange startSize_{1, 1};
  Color startColor_{1, 1, 1, 1};
  float gravityModifier_ = 0;
  int maxParticles_ = 1000;
  uint32_t randomSeed_ = 0;
  float rateOverTime_ = 10;
  std::vector<ParticleBurst> bursts_;
  float shapeRadius_ = 0;
  float shapeArc_ = 360;
};

// Draws the particles of the ParticleSystem on its object.
// - bounds(): the world box around every live particle (each a square of its size, scaled by the
//   object's scale); without particles, an empty box at the object's position.
class ParticleSystemRenderer : public Renderer {
 public:
  Kind kind() const override { return Kind::Particle; }
  Rect bounds() const override;
};

// Registers ParticleSystem and ParticleSystemRenderer with their template fields.
void RegisterParticleComponents();

}  // namespace engine
