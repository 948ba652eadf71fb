#pragma once
// Component and Behaviour: what game objects are made of.
// - A component belongs to one game object for its whole life; gameObject() is never null while the
//   component is alive.
// - Behaviour lifecycle callbacks run in the usual order of component engines: Awake on creation
//   (once the object is active), OnEnable, Start before the first Update, Update, routines,
//   LateUpdate, OnGUI, end of frame, OnDisable, OnDestroy; OnApplicationQuit when the app quits.
// - Override the callbacks as public members. Update, LateUpdate and OnGUI cost nothing per frame
//   for classes that do not override them.
// - A class may declare `static constexpr int kExecutionOrder`: lower runs earlier in every phase;
//   equal orders run in the order the behaviours were enabled. Default 0.
// - An exception thrown by a callback is logged with the object as context; the frame goes on.
#include <any>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
 public:
  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  template <class T>
  T* GetComponent() const;
  std::string ToString() const override;

  // Messages (GameObject::SendMessage): a component declares the messages it receives by
  // overriding this; it returns true when `message` names one of them (and handles it with
  // `param`, empty when the sender gave none). Called on disabled components too.
  virtual bool ReceiveMessage(std::string_view message, const std::any& param) {
    (void)message;
    (void)param;
    return false;
  }

 protected:
  Component() = default;

 private:
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
};

class Coroutine {
 public:
  bool finished() const { return finished_; }

 private:
  friend class Engine;
  friend struct Engine::Impl;
  friend class Behaviour;
  Routine routine_;
  Ref<class Behaviour> owner_;
  std::shared_ptr<Coroutine> waitingOn_;
  double resumeAt_ = 0;
  bool finished_ = false;
  bool stopped_ = false;
};

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool value);
  bool isActiveAndEnabled() const { return registered_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // Defined out of line on purpose: an inline empty body invites speculative devirtualisation in
  // the frame loop, which only ever calls behaviours that override these.
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnGUI();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

  // Runs the routine's first step now, then resumes it per its wait values; stops when this
  // behaviour's object is deactivated or destroyed. Null when the object is inactive.
  std::shared_ptr<Coroutine> StartCoroutine(Routine routine);
  void StopCoroutine(const std::shared_ptr<Coroutine>& coroutine);
  void StopAllCoroutines();

 private:
  friend class GameObject;
  friend class Engine;
  friend struct Engine::Impl;
  friend class BehaviourList;
  template <class T>
  friend void detail_InitBehaviour(Behaviour*);

  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool registered_ = false;  // active in hierarchy and enabled: in the per-frame lists
  bool inStartQueue_ = false;
  unsigned callbackMask_ = 0;
  int executionOrder_ = 0;
  int slots_[3] = {-1, -1, -1};
};

namespace detail {
enum CallbackBit : unsigned { kUpdate = 1, kLateUpdate = 2, kOnGUI = 4 };

template <class T>
constexpr unsigned CallbackMaskOf() {
  unsigned m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) m |= kUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) m |= kLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Behaviour::*)()>) m |= kOnGUI;
  return m;
}
template <class T>
constexpr int ExecutionOrderOf() {
  if constexpr (requires { T::kExecutionOrder; }) return T::kExecutionOrder;
  else return 0;
}
}  // namespace detail

template <class T>
void detail_InitBehaviour(Behaviour* b) {
  b->callbackMask_ = detail::CallbackMaskOf<T>();
  b->executionOrder_ = detail::ExecutionOrderOf<T>();
}

}  // namespace engine
