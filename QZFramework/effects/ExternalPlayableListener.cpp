/*
 * Plays an effect's particle systems and animators by hand, advancing them from its own clock
 * instead of letting the engine run them. Awake collects and stops them, SetAnimation arms a
 * number of plays, and Update moves the clock, reports completions and ends or restarts the play.
 * An onComplete handler may destroy the object or request a new play, so Update checks for both
 * before it goes on.
 */
#include "QZFramework/effects/ExternalPlayableListener.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

namespace {
constexpr float kForceSampleTime = 0.005f;

// The search resumes at the cut, so repeated suffixes all go, but a marker formed by joining the
// text on both sides of a cut stays.
std::string WithoutClone(std::string name) {
  static constexpr std::string_view kClone = "(Clone)";
  for (auto at = name.find(kClone); at != std::string::npos; at = name.find(kClone, at))
    name.erase(at, kClone.size());
  return name;
}

}  // namespace

// Scratch space shared by all instances; it holds raw pointers only within CollectRenderers, which
// empties it at both ends.
std::vector<engine::Renderer*> ExternalPlayableListener::s_RendererBuffer = [] {
  std::vector<engine::Renderer*> buffer;
  buffer.reserve(64);
  return buffer;
}();

void ExternalPlayableListener::Awake() {
  engine::GameObject* go = gameObject();
  std::vector<engine::ParticleSystem*> systems;
  engine::ParticleSystem::CollectSystems(go, systems);
  std::vector<engine::Animator*> animators;
  go->GetComponentsInChildren(animators, true);
  if (!go->GetComponent<engine::SortingGroup>()) go->AddComponent<engine::SortingGroup>();
  for (engine::ParticleSystem* ps : systems) {
    ps->Pause(false);
    m_RuntimeParticleSystems.emplace_back(ps);
  }
  for (engine::Animator* animator : animators) {
    if (!animator->hasController())
      engine::Debug::LogError(go->name() + "--" + animator->gameObject()->name() + "的控制器为空");
    animator->set_enabled(false);
    // With the animator disabled the engine no longer moves it; the zero-length update shows the
    // first pose, and Advance moves it from then on.
    animator->Update(0);
    m_RuntimeAnimators.emplace_back(animator);
  }
  m_PrefabName = WithoutClone(go->name());
  go->set_name(m_PrefabName);
}

void ExternalPlayableListener::Start() {
  // Instantiate(object) names the copy "<name>(Clone)" after it has woken up.
  if (gameObject()->name() != m_PrefabName && WithoutClone(gameObject()->name()) == m_PrefabName)
    gameObject()->set_name(m_PrefabName);
  // An onStart handler may destroy this object, so the reference is tested before any member is
  // touched again.
  engine::Ref<ExternalPlayableListener> self(this);
  Raise(onStart);
  if (!self) return;
  if (m_ForceSampleAtStart) {
    for (const auto& ps : m_RuntimeParticleSystems)
      if (auto* p = ps.get()) p->Simulate(kForceSampleTime, false, true, false);
    m_ShouldReset = true;
  }
}

void ExternalPlayableListener::SetAnimation(const std::string& name, int count) {
  if (name != m_PrefabName)
    throw std::logic_error("SetAnimation: 传入的粒子动画名错误 prefab:" + m_PrefabName +
                           " name: " + name);
  SetAnimation(count);
}

void ExternalPlayableListener::SetAnimation(int count) {
  // Looping leaves m_AnimationCount as it was; Idle and Update look at m_IsLoop first, so the old
  // number has no effect on playback.
  if (count <= 0) {
    m_IsLoop = true;
  } else {
    m_IsLoop = false;
    m_AnimationCount = count;
  }
  m_PlayTime = 0;
  ++m_RequestSerial;
}

void ExternalPlayableListener::Update() {
  if (Idle()) return;
  const float dt = engine::Time::deltaTime() * m_Speed;
  // Without a positive life time every frame is one whole play.
  const bool framePlays = !(m_AnimationLifeTime > 0);
  // After a long frame the carried time can already cover a whole play; then no time is added and
  // the frame only counts that play off. With a life of 0.1 s, a frame of 0.35 s leaves 0.25 s,
  // and the next two frames leave 0.15 s and 0.05 s.
  if (framePlays || m_PlayTime < m_AnimationLifeTime) {
    m_PlayTime += dt;
    Advance(dt, m_ShouldReset, !m_ShouldReset);
    m_ShouldReset = false;
  }
  if (!framePlays && m_PlayTime < m_AnimationLifeTime) return;

  const unsigned serial = m_RequestSerial;
  engine::Ref<ExternalPlayableListener> self(this);
  Raise(onComplete);
  if (!self) return;
  if (m_RequestSerial != serial) {
    // The handler asked for a new play: it starts now, on its own terms.
    m_ShouldReset = true;
    return;
  }
  // With a life of 1 s and frames of 0.3 s, the fourth frame reaches 1.2 s, completes the play and
  // carries 0.2 s.
  m_PlayTime = framePlays ? 0 : m_PlayTime - m_AnimationLifeTime;
  if (!m_IsLoop) {
    if (m_AnimationCount > 0) --m_AnimationCount;
    if (m_AnimationCount == 0) {
      // No member may be touched after this, as the handler may destroy the object.
      Raise(onEnd);
      return;
    }
  }
  if (framePlays) {
    m_ShouldReset = true;
    return;
  }
  Advance(m_PlayTime, true, true);
}

void ExternalPlayableListener::Advance(float t, bool restart, bool fixedTimeStep) {
  for (const auto& ps : m_RuntimeParticleSystems)
    if (auto* p = ps.get()) p->Simulate(t, false, restart, fixedTimeStep);
  for (const auto& a : m_RuntimeAnimators)
    if (auto* animator = a.get()) {
      if (restart) animator->Rewind();
      animator->Update(t);
    }
}

void ExternalPlayableListener::Raise(const Callback& callback) {
  if (!callback || !callback.alive()) return;
  const Callback copy = callback;  // the handler may replace it
  copy(m_PrefabName);
}

void ExternalPlayableListener::CollectRenderers() {
  // Renderers added below the object after the first sorting call are not picked up.
  if (m_RenderersCollected) return;
  m_RenderersCollected = true;
  s_RendererBuffer.clear();
  gameObject()->GetComponentsInChildren(s_RendererBuffer, true);
  for (engine::Renderer* r : s_RendererBuffer)
    if (r->kind() == engine::Renderer::Kind::Mesh ||
        r->kind() == engine::Renderer::Kind::SkinnedMesh)
      m_Renderers.emplace_back(r);
  s_RendererBuffer.clear();
}

void ExternalPlayableListener::SetSortingInfo(int layerId, int order) {
  CollectRenderers();
  for (const auto& r : m_Renderers)
    if (auto* renderer = r.get()) {
      renderer->set_sortingLayerID(layerId);
      renderer->set_sortingOrder(order);
    }
  if (auto* group = GetComponent<engine::SortingGroup>()) {
    group->set_sortingLayerID(layerId);
    group->set_sortingOrder(order);
  }
}

void ExternalPlayableListener::SetSortingLayerId(int layerId) {
  CollectRenderers();
  for (const auto& r : m_Renderers)
    if (auto* renderer = r.get()) renderer->set_sortingLayerID(layerId);
  if (auto* group = GetComponent<engine::SortingGroup>()) group->set_sortingLayerID(layerId);
}

void ExternalPlayableListener::SetSortingOrder(int order) {
  CollectRenderers();
  for (const auto& r : m_Renderers)
    if (auto* renderer = r.get()) renderer->set_sortingOrder(order);
  if (auto* group = GetComponent<engine::SortingGroup>()) group->set_sortingOrder(order);
}

}  // namespace QZ::Framework
