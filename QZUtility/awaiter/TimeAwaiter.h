#pragma once
// TimeAwaiter: waits a number of seconds of the framework clock (Common::time).
// - TimeAwaiter(second, needReportError): a second of 0 or less (or NaN) is invalid: logs
//   "参数错误" when needReportError, and the awaiter is complete at once. Otherwise it is waiting,
//   and its routine is queued with the agent before this constructor returns.
// - It completes in the first agent pass whose Common::time is at least `second` past its routine's
//   first step; an await resumes at the next 0.1 s poll at or after that.
// - defaultAwaiter(): one shared awaiter that is always complete (every invalid time wait gets it).
#include <cstddef>

#include "QZUtility/awaiter/AAwaiterBase.h"

namespace QZ::Framework {

class TimeAwaiter : public AAwaiterBase<std::nullptr_t> {
 public:
  TimeAwaiter(float second, bool needReportError);

  static const TimeAwaiter& defaultAwaiter();
  float second() const { return _second; }

 private:
  static engine::Routine _WaitTime(std::shared_ptr<State> state, float second);

  float _second = 0;
};

}  // namespace QZ::Framework
