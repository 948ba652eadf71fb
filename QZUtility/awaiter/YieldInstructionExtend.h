#pragma once
// YieldInstructionExtend: awaiting an engine wait object (`std::shared_ptr` of a YieldInstruction
// kind: a web request, or any other wait object).
// - GetAwaiter(asyncOperation): a missing object logs "参数错误" once; in every case the result is
//   a new YieldInstructionAwaiter (complete at once with an empty result when the object is missing).
// - With this header, `co_await waitObject` in an engine::Task does the same; asset load requests
//   have their own awaiter (AssetBundleRequestExtend.h).
#include <memory>
#include <type_traits>

#include "QZUtility/awaiter/YieldInstructionAwaiter.h"
#include "QZUtility/log/Common.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Task.h"

namespace QZ::Framework {

class YieldInstructionExtend {
 public:
  template <class TYieldInstruction>
    requires std::is_base_of_v<engine::YieldInstruction, TYieldInstruction>
  static YieldInstructionAwaiter<TYieldInstruction> GetAwaiter(
      std::shared_ptr<TYieldInstruction> asyncOperation) {
    if (!asyncOperation) Common::LogError("参数错误");
    return YieldInstructionAwaiter<TYieldInstruction>(std::move(asyncOperation), false);
  }
};

}  // namespace QZ::Framework

template <class T>
  requires(std::is_base_of_v<engine::YieldInstruction, T> &&
           !std::is_base_of_v<engine::AssetBundleRequest, T>)
struct engine::AwaitTransform<std::shared_ptr<T>> {
  static QZ::Framework::YieldInstructionAwaiter<T> Transform(std::shared_ptr<T> waitObject) {
    return QZ::Framework::YieldInstructionExtend::GetAwaiter(std::move(waitObject));
  }
};
