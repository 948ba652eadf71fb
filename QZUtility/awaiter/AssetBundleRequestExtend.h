#pragma once
// AssetBundleRequestExtend: awaiting an asset load request.
// - GetAwaiter(request): a missing request logs "参数错误" once; in every case the result is a new
//   AssetBundleRequestAwaiter (complete at once with an empty result when the request is missing).
// - With this header, `co_await request` in an engine::Task does the same for a
//   std::shared_ptr of AssetBundleRequest or of a kind derived from it, and gives the request back.
#include <memory>
#include <type_traits>

#include "QZUtility/awaiter/AssetBundleRequestAwaiter.h"
#include "engine/core/Task.h"

namespace QZ::Framework {

class AssetBundleRequestExtend {
 public:
  static AssetBundleRequestAwaiter GetAwaiter(std::shared_ptr<engine::AssetBundleRequest> request);
};

}  // namespace QZ::Framework

template <class T>
  requires std::is_base_of_v<engine::AssetBundleRequest, T>
struct engine::AwaitTransform<std::shared_ptr<T>> {
  static QZ::Framework::AssetBundleRequestAwaiter Transform(std::shared_ptr<T> request) {
    return QZ::Framework::AssetBundleRequestExtend::GetAwaiter(std::move(request));
  }
};
