#include "engine/core/Task.h"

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

std::coroutine_handle<> TaskStateBase::Complete() {
  completed_ = true;
  auto pending = std::move(continuations_);
  continuations_.clear();
  std::coroutine_handle<> last = std::noop_coroutine();
  for (std::size_t i = 0; i < pending.size(); ++i) {
    auto& c = pending[i];
    const bool isLast = i + 1 == pending.size();
    if (c.handle) {
      if (isLast) last = c.handle;
      else c.handle.resume();
    } else if (c.callback) {
      try {
        c.callback();
      } catch (...) {
        Debug::LogException(std::current_exception());
      }
    }
  }
  return last;
}

}  // namespace detail
}  // namespace engine
