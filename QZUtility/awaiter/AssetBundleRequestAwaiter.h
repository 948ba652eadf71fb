#pragma once
// AssetBundleRequestAwaiter: the YieldInstructionAwaiter of an asset load request, with a wait loop
// of its own: it completes only once the request reports done (or if it is missing).
// GetResult gives the request back, so the caller reads the loaded asset from it.
#include "QZUtility/awaiter/YieldInstructionAwaiter.h"
#include "engine/core/AsyncOperation.h"

namespace QZ::Framework {

class AssetBundleRequestAwaiter : public YieldInstructionAwaiter<engine::AssetBundleRequest> {
 public:
  AssetBundleRequestAwaiter(std::shared_ptr<engine::AssetBundleRequest> yieldInstruction,
                            bool needReportError);

 protected:
  engine::Routine _WaitYieldInstructionCoroutine() const override;

 private:
  static engine::Routine _WaitRequest(std::shared_ptr<State> state);
};

}  // namespace QZ::Framework
