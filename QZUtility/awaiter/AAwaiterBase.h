#pragma once
// AAwaiterBase<TResult>: the awaiter protocol of the framework's awaiters, driven by routines of
// the CoroutineAgent, so every continuation after such an await runs inside the agent's pass.
//
// - An awaiter is a handle: copies share one state (IsCompleted and the result), and the routines
//   that drive it hold that state too. The awaiter object itself may die at any time, even while
//   its routines still run (a temporary at the end of its expression): nothing uses it afterwards.
// - IsCompleted turns true once and stays true. await_ready reads IsCompleted and nothing else.
// - OnCompleted(continuation) queues a routine with the agent (UtilExtend::Run) that invokes the
//   continuation in the first step that finds the awaiter complete: at once in its first step, or
//   else at the first 0.1 s poll at or after completion. After invoking the continuation (which may
//   end the awaiting task and everything it owned) that routine touches nothing.
// - GetResult never throws and never blocks; before completion it returns the empty result.
// - `co_await awaiter` in an engine::Task uses these (await_ready / await_suspend / await_resume).
// Main thread only.
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

#include "QZUtility/extend/UtilExtend.h"
#include "engine/core/Routine.h"

namespace QZ::Framework {

template <class TResult>
class AAwaiterBase {
 public:
  // Seconds between two looks of an OnCompleted routine at a waiting awaiter.
  static constexpr float kPollSeconds = 0.1f;

  struct State {
    bool IsCompleted = false;
    TResult _result{};
  };

  AAwaiterBase(const AAwaiterBase&) = default;
  AAwaiterBase(AAwaiterBase&&) noexcept = default;
  AAwaiterBase& operator=(const AAwaiterBase&) = default;
  AAwaiterBase& operator=(AAwaiterBase&&) noexcept = default;
  virtual ~AAwaiterBase() = default;

  bool IsCompleted() const { return _state->IsCompleted; }
  void OnCompleted(std::function<void()> continuation) const {
    UtilExtend::Run(_WaitAsync(_state, std::move(continuation)));
  }
  TResult GetResult() const { return _state->_result; }

  bool await_ready() const { return IsCompleted(); }
  void await_suspend(std::coroutine_handle<> awaiting) const {
    OnCompleted([awaiting] { awaiting.resume(); });
  }
  TResult await_resume() const { return GetResult(); }

 protected:
  AAwaiterBase() : _state(std::make_shared<State>()) {}
  void SetCompleted() const { _state->IsCompleted = true; }

  std::shared_ptr<State> _state;

 private:
  static engine::Routine _WaitAsync(std::shared_ptr<State> state,
                                    std::function<void()> continuation) {
    while (!state->IsCompleted) co_yield kPollSeconds;
    continuation();
  }
};

}  // namespace QZ::Framework
