#pragma once
// YieldInstructionAwaiter<TYieldInstruction>: waits for an engine wait object, the way the
// CoroutineAgent waits for it as a routine's wait value.
// - YieldInstructionAwaiter(yieldInstruction, needReportError): a missing object logs "参数错误"
//   when needReportError, and the awaiter is complete at once with an empty result. Otherwise the
//   object is the result, and the watching routine is queued with the agent before this constructor
//   returns.
// - The watching routine yields the object once: an asset load request or a web request is waited
//   for until it reports done; any other wait object ends the wait after one pass, finished or not.
// - GetResult (and `co_await`) give the wait object back, so the caller reads what it delivered.
#include <memory>
#include <type_traits>

#include "QZUtility/awaiter/AAwaiterBase.h"
#include "QZUtility/log/Common.h"

namespace QZ::Framework {

template <class TYieldInstruction>
  requires std::is_base_of_v<engine::YieldInstruction, TYieldInstruction>
class YieldInstructionAwaiter : public AAwaiterBase<std::shared_ptr<TYieldInstruction>> {
  using Base = AAwaiterBase<std::shared_ptr<TYieldInstruction>>;

 public:
  using State = typename Base::State;

  YieldInstructionAwaiter(std::shared_ptr<TYieldInstruction> yieldInstruction, bool needReportError)
      : YieldInstructionAwaiter(std::move(yieldInstruction), needReportError, DeferStart{}) {
    if (!this->IsCompleted()) UtilExtend::Run(_WaitYieldInstructionCoroutine());
  }

  const std::shared_ptr<TYieldInstruction>& yieldInstruction() const {
    return this->_state->_result;
  }

 protected:
  // For kinds with a wait routine of their own: a constructor cannot reach an override, so a
  // derived constructor queues the routine itself.
  struct DeferStart {};
  YieldInstructionAwaiter(std::shared_ptr<TYieldInstruction> yieldInstruction, bool needReportError,
                          DeferStart) {
    if (!yieldInstruction) {
      if (needReportError) Common::LogError("参数错误");
      this->SetCompleted();
      return;
    }
    this->_state->_result = std::move(yieldInstruction);
  }

  // The returned routine holds the shared state, never this awaiter.
  virtual engine::Routine _WaitYieldInstructionCoroutine() const {
    return _WaitYieldInstruction(this->_state);
  }

 private:
  static engine::Routine _WaitYieldInstruction(std::shared_ptr<State> state) {
    if (state->_result) co_yield state->_result;
    state->IsCompleted = true;
  }
};

}  // namespace QZ::Framework
