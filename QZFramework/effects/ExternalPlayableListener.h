#pragma once
// ExternalPlayableListener: sits on the root of an effect template and takes the effect's timing
// from the engine, so that effects play, pause, speed up and count like skeleton animations.
//
// - Creation (Awake): the particle systems of its object and active children are collected and
//   paused; every animator below (inactive ones too) is disabled and shown at its first pose (an
//   animator without controller is logged as an error, "<object>--<animator>的控制器为空"); a
//   SortingGroup is added; the object loses every "(Clone)" from its name, and that name
//   (`animationName`) is the one animation the effect answers to.
// - Before the first frame: onStart(name); with m_ForceSampleAtStart the particles are sampled
//   for 0.005 s so they show at once, and the first play restarts them.
// - SetAnimation(name, count): count ≤ 0 loops, n > 0 plays n times; the play time starts over.
//   A wrong name throws std::logic_error and changes nothing.
// - Each frame (scaled frame time × speed): a play of m_AnimationLifeTime seconds advances the
//   particle systems (fixed steps, without children) and the animators; when it is over,
//   onComplete(name); the last of n plays ends with onEnd(name), a looping one never ends. The
//   time a frame runs past the end of a play is carried into the next one, which restarts the
//   particles and animators and advances them by that time.
// - Two cases are handled on purpose:
//   - a life time ≤ 0 (the fresh −1) makes each frame one play: the frame's time advances the
//     play, it completes, and the next play restarts the particles; nothing is carried over
//     (otherwise the carried time would grow by a frame each frame);
//   - SetAnimation called from onComplete starts the new request as asked: the old play's rest
//     is not charged to it, its count is not reduced, onEnd is not called, and the particles
//     restart for it.
// - Sorting: SetSortingInfo / SetSortingLayerId / SetSortingOrder set the mesh and skinned-mesh
//   renderers below (inactive ones too; collected once, on first use) and the object's
//   SortingGroup.
// Main thread only.
#include <string>
#include <vector>

#include "engine/animator/Animator.h"
#include "engine/core/Delegate.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/Transform.h"

namespace QZ::Framework {

class ExternalPlayableListener : public engine::Behaviour {
 public:
  using Callback = engine::Delegate<void(std::string)>;

  // Authored.
  float m_AnimationLifeTime = -1;
  engine::Ref<engine::Transform> m_EndPosition;
  bool m_ForceSampleAtStart = false;

  engine::Transform* endTransform() const { return m_EndPosition.get(); }
  float animationLifeTime() const { return m_AnimationLifeTime; }
  void set_animationLifeTime(float value) { m_AnimationLifeTime = value; }
  const std::string& animationName() const { return m_PrefabName; }
  Callback onStart, onEnd, onComplete;

  void SetAnimation(const std::string& name, int count);
  void SetAnimation(int count);
  void SetAniSpeed(float value) { m_Speed = value; }
  float speed() const { return m_Speed; }
  void SetLifeTime(float value) { m_AnimationLifeTime = value; }
  float GetLifeTime() const { return m_AnimationLifeTime; }
  // Plays left (looping: not counted) and the current play's time.
  int animationCount() const { return m_AnimationCount; }
  bool isLoop() const { return m_IsLoop; }
  float playTime() const { return m_PlayTime; }

  void SetSortingInfo(int layerId, int order);
  void SetSortingLayerId(int layerId);
  void SetSortingOrder(int order);

  const std::vector<engine::Ref<engine::ParticleSystem>>& runtimeParticleSystems() const {
    return m_RuntimeParticleSystems;
  }
  const std::vector<engine::Ref<engine::Animator>>& runtimeAnimators() const {
    return m_RuntimeAnimators;
  }

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  bool Idle() const { return !m_IsLoop && m_AnimationCount <= 0; }
  void Advance(float t, bool restart, bool fixedTimeStep);
  void CollectRenderers();
  void Raise(const Callback& callback);

  std::vector<engine::Ref<engine::ParticleSystem>> m_RuntimeParticleSystems;
  std::vector<engine::Ref<engine::Animator>> m_RuntimeAnimators;
  bool m_ShouldReset = false;
  float m_Speed = 1;
  float m_PlayTime = 0;
  int m_AnimationCount = 0;
  bool m_IsLoop = false;
  std::string m_PrefabName;
  std::vector<engine::Ref<engine::Renderer>> m_Renderers;
  bool m_RenderersCollected = false;
  // Bumped by every accepted request, so a completion can tell whether its handler made one.
  unsigned m_RequestSerial = 0;

  static std::vector<engine::Renderer*> s_RendererBuffer;
};

}  // namespace QZ::Framework
