#pragma once
// Updater: the frame driver's five events.
//
// Per frame, in this order:
//   onUpdate           (after QZFramework::Update, from the early driver's Update)
//   onRareUpdate       (at most once per frame, once the early rare timer passes 5 s)
//   onLateUpdate       (the early driver's LateUpdate)
//   onRareLateUpdate   (the same rule with the late rare timer)
//   onLastLateUpdate   (the late driver's LateUpdate: the last thing in the frame)
//
// Handlers (engine::Delegate<void()>) may be added and removed from any thread. A raise
// runs the list as it was when it began: a handler removed meanwhile still runs in it unless its
// target object is gone, a handler added meanwhile first runs at the next raise. Remove takes out
// the last equal handler. A throwing handler ends that raise (the frame's later handlers of the
// event do not run); the engine logs the exception and the frame goes on.
#include "engine/core/Delegate.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

class Updater {
 public:
  using Handler = engine::Delegate<void()>;

  // Creates the hidden "Updater" object with the two driver components; a second call does nothing.
  static void Start();

  static engine::Ref<engine::GameObject>& s_Go;
  static engine::Event<>& onUpdate;
  static engine::Event<>& onRareUpdate;
  static engine::Event<>& onLateUpdate;
  static engine::Event<>& onRareLateUpdate;
  static engine::Event<>& onLastLateUpdate;

 private:
  friend class GameEarlyBehaviour;
  friend class GameLateBehaviour;
  static void Update();
  static void LateUpdate() { onLateUpdate.Raise(); }
  static void RareUpdate() { onRareUpdate.Raise(); }
  static void RareLateUpdate() { onRareLateUpdate.Raise(); }
  static void LastLateUpdate() { onLastLateUpdate.Raise(); }

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    engine::Ref<engine::GameObject> s_Go;
    engine::Event<> onUpdate;
    engine::Event<> onRareUpdate;
    engine::Event<> onLateUpdate;
    engine::Event<> onRareLateUpdate;
    engine::Event<> onLastLateUpdate;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

// The early driver: runs first in every phase.
class GameEarlyBehaviour : public engine::Behaviour {
 public:
  static constexpr int kExecutionOrder = -32000;
  static constexpr float s_RareInterval = 5.0f;

  void Update() override;
  void LateUpdate() override;

  float m_RareUpdateTimer = 0;
  float m_RareLateUpdateTimer = 0;
};

// The late driver: runs last in every phase.
class GameLateBehaviour : public engine::Behaviour {
 public:
  static constexpr int kExecutionOrder = 32000;
  void LateUpdate() override { Updater::LastLateUpdate(); }
};

}  // namespace QZ::Framework
