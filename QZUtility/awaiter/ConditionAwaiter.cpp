/*
 * Polls a condition from an agent routine that shares only the state, so the awaiter may die
 * first.
 */
#include "QZUtility/awaiter/ConditionAwaiter.h"

#include "QZUtility/log/Common.h"

namespace QZ::Framework {

ConditionAwaiter::ConditionAwaiter(WaitCondition condition, bool needReportError) {
  if (!condition) {
    if (needReportError) Common::LogError("参数错误");
    SetCompleted();
    return;
  }
  _condition = condition;
  UtilExtend::Run(_WaitCondition(_state, std::move(condition)));
}

engine::Routine ConditionAwaiter::_WaitCondition(std::shared_ptr<State> state,
                                                 WaitCondition condition) {
  for (;;) {
    // Rechecked after each yield, since the owner may die between passes.
    if (!condition.alive()) {
      Common::LogWarning("ConditionAwaiter: the condition's owner is gone; the wait ends");
      break;
    }
    bool met = false;
    try {
      met = condition();
    } catch (...) {
      Common::LogException(std::current_exception());
      break;
    }
    if (met) break;
    co_yield nullptr;
  }
  // Each break lands here, so a throw or a dead owner still releases whoever awaits.
  state->IsCompleted = true;
}

}  // namespace QZ::Framework
