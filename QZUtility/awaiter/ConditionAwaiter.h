#pragma once
// ConditionAwaiter: waits until a condition returns true, evaluating it once per agent pass.
// - ConditionAwaiter(condition, needReportError): a missing (empty) condition logs "参数错误" when
//   needReportError, and the awaiter is complete at once. Otherwise it is waiting, and its routine
//   is queued with the agent before this constructor returns; the condition is first evaluated in
//   that routine's first step, never here.
// - A condition that throws is logged (Common::LogException) and counts as met.
// - A condition bound to an owner (WaitCondition::Bind(owner, lambda), or a bound member) whose
//   owner is gone is never evaluated again: the wait ends with a warning, as if met. Bind
//   conditions that read an engine object to that object.
#include <cstddef>

#include "QZUtility/awaiter/AAwaiterBase.h"
#include "engine/core/Delegate.h"

namespace QZ::Framework {

using WaitCondition = engine::Delegate<bool()>;

class ConditionAwaiter : public AAwaiterBase<std::nullptr_t> {
 public:
  ConditionAwaiter(WaitCondition condition, bool needReportError);

 private:
  static engine::Routine _WaitCondition(std::shared_ptr<State> state, WaitCondition condition);

  WaitCondition _condition;
};

}  // namespace QZ::Framework
