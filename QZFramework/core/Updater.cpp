/*
 * Drives the framework's per-frame events from two components on one hidden object. The early
 * component's callbacks raise the update, late-update and rare events, and the late component's
 * raises the closing one. The time towards the next rare event is held in the early component's
 * two timers, not in the static class.
 */
#include "QZFramework/core/Updater.h"

#include "QZFramework/core/QZFramework.h"
#include "engine/core/Time.h"

namespace QZ::Framework {

engine::Ref<engine::GameObject>& Updater::s_Go = s().s_Go;
engine::Event<>& Updater::onUpdate = s().onUpdate;
engine::Event<>& Updater::onRareUpdate = s().onRareUpdate;
engine::Event<>& Updater::onLateUpdate = s().onLateUpdate;
engine::Event<>& Updater::onRareLateUpdate = s().onRareLateUpdate;
engine::Event<>& Updater::onLastLateUpdate = s().onLastLateUpdate;

void Updater::Start() {
  if (s_Go) return;
  engine::GameObject* go = engine::GameObject::Create("Updater");
  s_Go = go;
  go->AddComponent<GameEarlyBehaviour>();
  go->AddComponent<GameLateBehaviour>();
  go->set_hideFlags(engine::HideFlags::DontSave);
}

void Updater::Update() {
  QZFramework::Update();
  onUpdate.Raise();
}

namespace {
// At most one rare event per frame; the remainder carries over (a 12 s frame fires now and next).
bool StepRareTimer(float& timer) {
  timer += engine::Time::deltaTime();
  // Subtracting the interval instead of zeroing the timer keeps the overshoot: 5.2 s fires and
  // leaves 0.2 s.
  if (timer > GameEarlyBehaviour::s_RareInterval) {
    timer -= GameEarlyBehaviour::s_RareInterval;
    return true;
  }
  return false;
}
}  // namespace

void GameEarlyBehaviour::Update() {
  Updater::Update();
  if (StepRareTimer(m_RareUpdateTimer)) Updater::RareUpdate();
}

void GameEarlyBehaviour::LateUpdate() {
  Updater::LateUpdate();
  if (StepRareTimer(m_RareLateUpdateTimer)) Updater::RareLateUpdate();
}

}  // namespace QZ::Framework
