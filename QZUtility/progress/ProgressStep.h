#pragma once
// ProgressStep<T>: a step made of a function that starts the work and returns its task.
// - ProgressStep<> (T = void) takes a function returning engine::Task<>; ProgressStep<T> one returning
//   engine::Task<T>, whose result Run discards. `ProgressStep step(fn, 0.2f)` deduces T from fn.
// - Run calls the function each time and awaits its task; a function that throws fails Run's task
//   the same way. Run's task holds its own copy of the function, so the step may go first.
// - An empty function (or the delegate's no-op) logs "参数错误" when the step is made, and Run
//   completes at once.
#include <type_traits>
#include <utility>

#include "QZUtility/log/Common.h"
#include "QZUtility/progress/AProgressStepBase.h"
#include "engine/core/Delegate.h"

namespace QZ::Framework {

template <class T = void>
class ProgressStep : public AProgressStepBase {
 public:
  using StepProcess = engine::Delegate<engine::Task<T>()>;

  ProgressStep(StepProcess stepProcess, float targetProgress)
      : AProgressStepBase(targetProgress), _stepProcess(std::move(stepProcess)) {
    if (_stepProcess.IsNoOp()) _stepProcess = {};  // a script's nil: no step
    if (!_stepProcess) Common::LogError("参数错误");
  }

  engine::Task<> Run() override {
    if (!_stepProcess) return engine::Task<>::CompletedTask();
    return _RunAsync(_stepProcess);
  }

 private:
  static engine::Task<> _RunAsync(StepProcess stepProcess) { co_await stepProcess(); }

  StepProcess _stepProcess;
};

namespace detail {
template <class>
struct ProgressStepResult;
template <class T>
struct ProgressStepResult<engine::Task<T>> {
  using type = T;
};
}  // namespace detail

template <class F>
ProgressStep(F, float)
    -> ProgressStep<typename detail::ProgressStepResult<std::invoke_result_t<F&>>::type>;

}  // namespace QZ::Framework
