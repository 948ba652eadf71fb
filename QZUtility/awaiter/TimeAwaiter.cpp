/*
 * Completes its shared state from a routine that compares the framework clock with a finish time.
 */
#include "QZUtility/awaiter/TimeAwaiter.h"

#include "QZUtility/log/Common.h"

namespace QZ::Framework {

TimeAwaiter::TimeAwaiter(float second, bool needReportError) {
  // Written as a negation so that NaN, which fails every ordering comparison, is rejected too.
  if (!(second > 0)) {
    if (needReportError) Common::LogError("参数错误");
    SetCompleted();
    return;
  }
  _second = second;
  UtilExtend::Run(_WaitTime(_state, second));
}

const TimeAwaiter& TimeAwaiter::defaultAwaiter() {
  static const TimeAwaiter awaiter(0, false);
  return awaiter;
}

engine::Routine TimeAwaiter::_WaitTime(std::shared_ptr<State> state, float second) {
  // With a first step at time 10 and second = 2, the wait ends in a step that sees 12 or later.
  const float finishTime = Common::time() + second;
  while (Common::time() < finishTime) co_yield second;
  state->IsCompleted = true;
}

}  // namespace QZ::Framework
