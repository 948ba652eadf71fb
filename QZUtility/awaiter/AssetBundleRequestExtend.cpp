/*
 * Wraps a load request in an awaiter, logging a null one here and passing false so it is logged
 * once.
 */
#include "QZUtility/awaiter/AssetBundleRequestExtend.h"

#include "QZUtility/log/Common.h"

namespace QZ::Framework {

AssetBundleRequestAwaiter AssetBundleRequestExtend::GetAwaiter(
    std::shared_ptr<engine::AssetBundleRequest> request) {
  if (!request) Common::LogError("参数错误");
  return AssetBundleRequestAwaiter(std::move(request), false);
}

}  // namespace QZ::Framework
