/*
 * Keeps an asset load request's awaiter waiting, across as many agent resumes as needed, until the
 * request reports done.
 */
#include "QZUtility/awaiter/AssetBundleRequestAwaiter.h"

namespace QZ::Framework {

AssetBundleRequestAwaiter::AssetBundleRequestAwaiter(
    std::shared_ptr<engine::AssetBundleRequest> yieldInstruction, bool needReportError)
    : YieldInstructionAwaiter(std::move(yieldInstruction), needReportError, DeferStart{}) {
  // The base constructor has already completed a null request, so only a real one queues a
  // routine.
  if (!IsCompleted()) UtilExtend::Run(_WaitYieldInstructionCoroutine());
}

engine::Routine AssetBundleRequestAwaiter::_WaitYieldInstructionCoroutine() const {
  return _WaitRequest(_state);
}

engine::Routine AssetBundleRequestAwaiter::_WaitRequest(std::shared_ptr<State> state) {
  for (;;) {
    // Yields before testing, so even a finished request takes one yield.
    co_yield state->_result;
    if (!state->_result || state->_result->isDone()) break;
  }
  state->IsCompleted = true;
}

}  // namespace QZ::Framework
