// The engine's particle systems and animators (engine/particles/, engine/animator/). Effects on
// map objects and in windows are driven by QZ.Framework's playable-effect component, which is
// not exported; these are for scripts that play an effect of their own.
#include <optional>

#include "engine/animator/Animator.h"
#include "engine/particles/ParticleSystem.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Components.h"

namespace qz::lua {

namespace {
using namespace engine;

/*# ParticleSystem:Play([withChildren]) — starts (from time 0 when stopped) or resumes; withChildren
    (default true) also reaches the systems on the active objects below. */
void Play(ParticleSystem& ps, std::optional<bool> withChildren) {
  ps.Play(withChildren.value_or(true));
}
/*# ParticleSystem:Pause([withChildren]) — holds the particles where they are (default with
    children). */
void Pause(ParticleSystem& ps, std::optional<bool> withChildren) {
  ps.Pause(withChildren.value_or(true));
}
/*# ParticleSystem:Stop([withChildren [, clear]]) — stops emitting and goes back to time 0; the
    live particles age out, or vanish at once when clear is true (default: with children, not
    cleared). */
void Stop(ParticleSystem& ps, std::optional<bool> withChildren, std::optional<bool> clear) {
  ps.Stop(withChildren.value_or(true), clear.value_or(false)
                                           ? ParticleSystem::StopBehavior::StopEmittingAndClear
                                           : ParticleSystem::StopBehavior::StopEmitting);
}
/*# ParticleSystem:Clear([withChildren]) — stops and removes every particle at once. */
void Clear(ParticleSystem& ps, std::optional<bool> withChildren) {
  ps.Clear(withChildren.value_or(true));
}
/*# ParticleSystem:Simulate(t [, withChildren [, restart [, fixedTimeStep]]]) — fast-forwards by
    t seconds and leaves the system paused; restart (default true) first clears it and goes back
    to time 0; fixedTimeStep (default true) advances in steps of 0.02 s, false in one step (motion
    under gravity differs). A negative t simulates nothing. */
void Simulate(ParticleSystem& ps, float t, std::optional<bool> withChildren,
              std::optional<bool> restart, std::optional<bool> fixedTimeStep) {
  ps.Simulate(t, withChildren.value_or(true), restart.value_or(true), fixedTimeStep.value_or(true));
}
}  // namespace

void OpenEngineEffects(LuaState& state) {
  /*# ParticleSystem
      A deterministic, time-driven emitter: every play repeats the same particles.
      ParticleSystem.isPlaying -> boolean
      Read only: the frame loop advances it.
      ParticleSystem.isPaused -> boolean
      Read only: held where it is (Pause, Simulate).
      ParticleSystem.isStopped -> boolean
      Read only: stopped, or a play without loop that has ended with nothing left.
      ParticleSystem.isEmitting -> boolean
      Read only: new particles are still being born.
      ParticleSystem.time -> number
      Read only: seconds into the current loop.
      ParticleSystem.particleCount -> number
      Read only: the live particles.
      ParticleSystem.duration -> number
      Seconds of one loop (read/write).
      ParticleSystem.loop -> boolean
      Starts over at the end of the duration (read/write).
      ParticleSystem.randomSeed -> number
      Seeds every play's particles (read/write).
      ParticleSystem.rateOverTime -> number
      Particles born per second (read/write). */
  EngineClass<ParticleSystem, Component, kAddable>(state, "ParticleSystem")
      .Property<&ParticleSystem::isPlaying>("isPlaying")
      .Property<&ParticleSystem::isPaused>("isPaused")
      .Property<&ParticleSystem::isStopped>("isStopped")
      .Property<&ParticleSystem::isEmitting>("isEmitting")
      .Property<&ParticleSystem::time>("time")
      .Property<&ParticleSystem::particleCount>("particleCount")
      .Property<&ParticleSystem::duration, &ParticleSystem::set_duration>("duration")
      .Property<&ParticleSystem::loop, &ParticleSystem::set_loop>("loop")
      .Property<&ParticleSystem::randomSeed, &ParticleSystem::set_randomSeed>("randomSeed")
      .Property<&ParticleSystem::rateOverTime, &ParticleSystem::set_rateOverTime>("rateOverTime")
      .Method<&Play>("Play")
      .Method<&Pause>("Pause")
      .Method<&Stop>("Stop")
      .Method<&Clear>("Clear")
      .Method<&Simulate>("Simulate");

  /*# Animator
      Plays its controller's clip while enabled (Behaviour.enabled) on an active object.
      Animator.hasController -> boolean
      Read only: without a controller it does nothing.
      Animator.time -> number
      Read only: seconds into the clip.
      Animator.speed -> number
      Scales the time it advances by (read/write).
      Animator:Update(deltaTime)
      Advances it by hand, enabled or not; 0 shows the current pose.
      Animator:Rewind()
      Back to time 0 (shown at the next Update). */
  EngineClass<Animator, Behaviour, kAddable>(state, "Animator")
      .Property<&Animator::hasController>("hasController")
      .Property<&Animator::time>("time")
      .Property<&Animator::speed, &Animator::set_speed>("speed")
      .Method<static_cast<void (Animator::*)(float)>(&Animator::Update)>("Update")
      .Method<&Animator::Rewind>("Rewind");
}

}  // namespace qz::lua
