#include "engine/core/Task.h"

#include <deque>

#include "engine/core/Log.h"

namespace engine {

Event<std::exception_ptr>& TaskScheduler::UnobservedTaskException() {
  static Event<std::exception_ptr> event;
  return event;
}

namespace detail {

TaskStateBase::~TaskStateBase() {
  if (completed_ && error_ && !observed_) {
    try {
      TaskScheduler::UnobservedTaskException().Raise(error_);
    } catch (...) {
      // A handler failing inside a destructor has nowhere to go.
    }
  }
}

namespace {
// Continuations of every completion on this thread, run one after another by the outermost
// completion: a completion inside a continuation only queues, so the stack stays flat.
struct Trampoline {
  std::deque<TaskStateBase::Continuation> queue;
  bool running = false;
};
thread_local Trampoline t_trampoline;
}  // namespace

void TaskStateBase::Complete() {
  completed_ = true;
  Trampoline& t = t_trampoline;
  for (auto& c : continuations_) t.queue.push_back(std::move(c));
  continuations_.clear();
  if (t.running) return;
  t.running = true;
  while (!t.queue.empty()) {
    Continuation c = std::move(t.queue.front());
    t.queue.pop_front();
    try {
      if (c.handle) c.handle.resume();
      else if (c.callback) c.callback();
    } catch (...) {
      // Task bodies keep their own failures; only a callback (or a foreign coroutine) gets here.
      Debug::LogException(std::current_exception());
    }
  }
  t.running = false;
}

}  // namespace detail
}  // namespace engine
