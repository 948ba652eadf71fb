#pragma once
// WaitTimeExtend: awaiting a number of seconds.
// - GetAwaiter(second): a second of 0 or less (or NaN) logs "参数错误" once and gives the shared,
//   complete TimeAwaiter::defaultAwaiter(), so the await goes on without suspending; otherwise a new
//   TimeAwaiter.
// - With this header, `co_await 0.5f` in an engine::Task is `co_await WaitTimeExtend::GetAwaiter(0.5f)`.
//   Only a float is seconds: `co_await 1` or `co_await 0.5` does not compile.
#include "QZUtility/awaiter/TimeAwaiter.h"
#include "engine/core/Task.h"

namespace QZ::Framework {

class WaitTimeExtend {
 public:
  static TimeAwaiter GetAwaiter(float second);
};

}  // namespace QZ::Framework

template <>
struct engine::AwaitTransform<float> {
  static QZ::Framework::TimeAwaiter Transform(float second) {
    return QZ::Framework::WaitTimeExtend::GetAwaiter(second);
  }
};
