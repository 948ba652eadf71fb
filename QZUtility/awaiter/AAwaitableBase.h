#pragma once
// AAwaitableBase<TResult>: an object that hands out one awaiter, created on first request.
// - GetAwaiter: the same awaiter on every call; _CreateAwaiter runs once, on the first call.
// - `co_await awaitable` awaits a copy of that awaiter (a handle on the same state), so the
//   awaitable may die while the await is pending.
#include <memory>

#include "QZUtility/awaiter/AAwaiterBase.h"

namespace QZ::Framework {

template <class TResult>
class AAwaitableBase {
 public:
  virtual ~AAwaitableBase() = default;

  AAwaiterBase<TResult>& GetAwaiter() {
    if (!_awaiter) _awaiter = _CreateAwaiter();
    return *_awaiter;
  }
  AAwaiterBase<TResult> operator co_await() { return GetAwaiter(); }

 protected:
  virtual std::unique_ptr<AAwaiterBase<TResult>> _CreateAwaiter() = 0;

 private:
  std::unique_ptr<AAwaiterBase<TResult>> _awaiter;
};

}  // namespace QZ::Framework
