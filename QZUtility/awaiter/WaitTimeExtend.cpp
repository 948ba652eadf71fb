/*
 * Checks the seconds before any new TimeAwaiter is built.
 */
#include "QZUtility/awaiter/WaitTimeExtend.h"

#include "QZUtility/log/Common.h"

namespace QZ::Framework {

TimeAwaiter WaitTimeExtend::GetAwaiter(float second) {
  // Written as a negation because NaN would slip past second <= 0.
  if (!(second > 0)) {
    Common::LogError("参数错误");
    return TimeAwaiter::defaultAwaiter();
  }
  return TimeAwaiter(second, true);
}

}  // namespace QZ::Framework
