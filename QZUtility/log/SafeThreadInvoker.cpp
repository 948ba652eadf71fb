/*
 * Actions posted from other threads wait in one locked queue until the frame hook empties it on
 * the main thread. The hook does nothing until Register has run for the current engine. Exceptions
 * are logged per action, so one failure does not stop the rest of its batch.
 */
#include "QZUtility/log/SafeThreadInvoker.h"

#include "QZUtility/log/Common.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace QZ::Framework {

SafeThreadInvoker::State& SafeThreadInvoker::state() { return engine::EngineOwned<State>(); }

void SafeThreadInvoker::Register() {
  state().registered = true;
  engine::Engine::RegisterFrameHook(engine::Engine::FramePhase::EarlyUpdate,
                                    &SafeThreadInvoker::FrameHook);
}

void SafeThreadInvoker::FrameHook() {
  constexpr float kInterval = 0.1f;
  State& s = state();
  if (!s.registered) return;  // this engine has not started the framework
  const float passedTime = engine::Time::deltaTime();
  if (passedTime >= kInterval) {
    _OnUpdate(passedTime);
    return;
  }
  s.accumulateTime += passedTime;
  if (s.accumulateTime >= kInterval) {
    // Keeps the remainder so the average pace holds: two frames of 0.06 s drain once and carry
    // 0.02 s over.
    s.accumulateTime -= kInterval;
    _OnUpdate(kInterval);
  }
}

void SafeThreadInvoker::InvokeInSafeThread(std::function<void()> invoke) {
  if (!invoke) {
    Common::LogError("参数错误");
    return;
  }
  if (Common::inSafeThread()) {
    try {
      invoke();
    } catch (...) {
      Common::LogException(std::current_exception());
    }
    return;
  }
  State& s = state();
  std::lock_guard lock(s.lock);
  s.invokeQueue.push_back(std::move(invoke));
  s.hasWork.store(true, std::memory_order_release);
}

void SafeThreadInvoker::_OnUpdate(float) {
  State& s = state();
  if (!s.hasWork.load(std::memory_order_acquire)) return;
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(s.lock);
    batch.swap(s.invokeQueue);
    // Cleared under the same lock as the swap; if cleared after unlocking, a post in between could
    // lose its flag and wait for a later post.
    s.hasWork.store(false, std::memory_order_release);
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (...) {
      Common::LogException(std::current_exception());
    }
  }
}

}  // namespace QZ::Framework
