/*
 * Turns a condition into its awaiter; an empty one is logged here and passed on with reporting
 * off, so it logs once.
 */
#include "QZUtility/awaiter/WaitConditionExtend.h"

#include "QZUtility/log/Common.h"

namespace QZ::Framework {

ConditionAwaiter WaitConditionExtend::GetAwaiter(WaitCondition condition) {
  if (!condition) {
    Common::LogError("参数错误");
    return ConditionAwaiter(WaitCondition(), false);
  }
  return ConditionAwaiter(std::move(condition), true);
}

}  // namespace QZ::Framework
