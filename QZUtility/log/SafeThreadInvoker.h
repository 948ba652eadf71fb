#pragma once
// SafeThreadInvoker: runs actions on the main thread.
// - On the main thread the action runs before the call returns; its exception is logged.
// - On any other thread it is queued; an engine frame hook drains the queue every 0.1 s of scaled
//   time (counted like a 0.1 s timer entry: a longer frame drains at once). The drain
//   takes the whole queue out under the lock and runs it outside, so a worker that posts during a
//   drain never waits for it, and an action that posts again runs in the next drain.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

namespace QZ::Framework {

class SafeThreadInvoker {
 public:
  static void InvokeInSafeThread(std::function<void()> invoke);

 private:
  friend class Common;
  // Hooks the drain into the frame (once per process; the interval restarts with each engine).
  static void Register();
  static void FrameHook();
  static void _OnUpdate(float passedTime);

  struct State {
    std::mutex lock;
    std::deque<std::function<void()>> invokeQueue;
    std::atomic<bool> hasWork{false};
    bool registered = false;  // main thread only, from here on
    float accumulateTime = 0;
  };
  static State& state();
};

}  // namespace QZ::Framework
