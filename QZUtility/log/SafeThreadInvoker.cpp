/*
 * Runs an action directly on the main thread, or queues it for _OnUpdate, which the timer calls
 * there. s_hasWork lets an idle tick return without locking.
 */
#include "QZUtility/log/SafeThreadInvoker.h"

#include "QZUtility/log/Common.h"
#include "QZUtility/timer/Timer.h"

namespace QZ::Framework {

void SafeThreadInvoker::Register() { Util::AddTimer(&SafeThreadInvoker::_OnUpdate, 0.1f); }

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
  std::lock_guard lock(s_lock);
  _invokeQueue.push_back(std::move(invoke));
  s_hasWork.store(true, std::memory_order_release);
}

void SafeThreadInvoker::_OnUpdate(float) {
  if (!s_hasWork.load(std::memory_order_acquire)) return;
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(s_lock);
    batch.swap(_invokeQueue);
    // Lowered under the lock together with the swap, so a later post raises it again.
    s_hasWork.store(false, std::memory_order_release);
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (...) {
      // Caught per action, since the rest of the batch has already left the queue and would be
      // lost.
      Common::LogException(std::current_exception());
    }
  }
}

}  // namespace QZ::Framework
