#pragma once
// WaitConditionExtend: awaiting a condition (a function without arguments returning bool).
// - GetAwaiter(condition): a missing condition (an empty WaitCondition or std::function, a null
//   function pointer) logs "参数错误" once and gives a complete awaiter; otherwise a new
//   ConditionAwaiter. A WaitCondition bound to an owner stops being evaluated once the owner is gone.
// - With this header, `co_await condition` in an engine::Task awaits any such callable (a lambda, a
//   std::function<bool()>, a WaitCondition) the same way.
#include <functional>
#include <type_traits>
#include <utility>

#include "QZUtility/awaiter/ConditionAwaiter.h"
#include "engine/core/Task.h"

namespace QZ::Framework {

// Callables without arguments that return bool itself (not merely something convertible to it).
template <class F>
concept ConditionFunction =
    !std::is_arithmetic_v<std::remove_cvref_t<F>> && std::is_invocable_v<std::decay_t<F>&> &&
    std::is_same_v<std::invoke_result_t<std::decay_t<F>&>, bool>;

class WaitConditionExtend {
 public:
  static ConditionAwaiter GetAwaiter(WaitCondition condition);

  template <ConditionFunction F>
    requires(!std::is_same_v<std::decay_t<F>, WaitCondition>)
  static ConditionAwaiter GetAwaiter(F&& condition) {
    using D = std::decay_t<F>;
    if constexpr (std::is_same_v<D, std::function<bool()>> || std::is_pointer_v<D>) {
      if (!condition) return GetAwaiter(WaitCondition());
    }
    return GetAwaiter(WaitCondition(std::forward<F>(condition)));
  }
};

}  // namespace QZ::Framework

template <QZ::Framework::ConditionFunction F>
struct engine::AwaitTransform<F> {
  template <class U>
  static QZ::Framework::ConditionAwaiter Transform(U&& condition) {
    return QZ::Framework::WaitConditionExtend::GetAwaiter(std::forward<U>(condition));
  }
};
