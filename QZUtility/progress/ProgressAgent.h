#pragma once
// ProgressAgent: a smoothly rising progress value for a progress bar, driven by a sequence of
// asynchronous steps.
//
// Two values: progress, the target the work has reached, and showProgress, the value on screen.
// Once per frame (a timer of interval 0, Util::AddTimer) the shown value moves towards the target:
//   - a frame counts as at most kMaxPassedTime (0.1 s), so a hitch does not make the bar jump;
//   - the rise is the distance to the target, kept within [minIncrease, maxIncrease] x frame time,
//     so with a positive minimum the bar keeps creeping after it has reached the target;
//   - while the target is below 1 the shown value stops at MAX_SHOW_PROGRESS (0.9999); it never
//     moves down except through Reset;
//   - when the target is 1 or more and the shown value reaches 1, the agent stops itself and calls
//     the finished callback (and not the changed one). Every other frame with a positive rise calls
//     the changed callback with the shown value (also while it is held at 0.9999). So with a
//     minimum of 0, a value set to 1 at once stands there and never finishes; one that rises onto 1
//     does finish.
// Targets: everything that sets the target (set_progress, ChangeProgressImmediately, a step's
// targetProgress) treats NaN as a bad argument (logs "参数错误", the target keeps its value), takes a
// target above 1 as 1 and one between MAX_SHOW_PROGRESS and 1 as MAX_SHOW_PROGRESS, so that the shown
// value can always reach the target. All arithmetic is float: the step targets compare with the
// shown value exactly.
//
// Main thread only, with a running engine (the timer service is an engine object).
#include <concepts>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "QZUtility/progress/IProgressStep.h"
#include "engine/core/Delegate.h"
#include "engine/core/Task.h"

namespace QZ::Framework {

// A step of a sequence: an IProgressStep itself, or a pointer to one (raw, shared, unique).
template <class E>
concept ProgressStepElement = std::convertible_to<std::remove_reference_t<E>&, IProgressStep&> ||
                              requires(std::remove_reference_t<E>& e) {
                                { *e } -> std::convertible_to<IProgressStep&>;
                                static_cast<bool>(e);
                              };
template <class R>
concept ProgressStepSequence =
    std::ranges::input_range<R> && ProgressStepElement<std::ranges::range_reference_t<R>>;

class ProgressAgent {
 public:
  static constexpr float MAX_SHOW_PROGRESS = 0.9999f;
  static constexpr float kMaxPassedTime = 0.1f;

  // A callback bound to an object that is gone (Delegate::alive() false) counts as not set.
  using FinishedProcessor = engine::Delegate<void()>;
  using ProgressChangedProcessor = engine::Delegate<void(float)>;

  // Lifetime.
  // - The constructor stores the speeds (fractions per second): a minimum of 0 or less (or NaN)
  //   becomes 0, a maximum below the minimum (or NaN) becomes the minimum; then Reset runs, so the
  //   agent starts updating and calls the changed callback with 0.
  // - The destructor stops the agent: its timer registration goes, and none of its callbacks runs
  //   afterwards, even when it is destroyed inside one of them. A pending IncreaseByStepAsync ends at
  //   its next look at the agent (its task completes; the steps not yet begun do not run).
  // - Neither copyable nor movable: the timer and pending steps refer to this agent.
  ProgressAgent(float minIncrease, float maxIncrease, FinishedProcessor finishedProcessor = {},
                ProgressChangedProcessor progressChangedProcessor = {});
  ~ProgressAgent();
  ProgressAgent(const ProgressAgent&) = delete;
  ProgressAgent& operator=(const ProgressAgent&) = delete;

  // Values. set_progress takes the target as described at the top (no callback);
  // set_showProgress sets the shown value without a callback (NaN: "参数错误", ignored; above 1: 1).
  float progress() const;
  void set_progress(float progress);
  float showProgress() const;
  void set_showProgress(float showProgress);
  float minIncrease() const;
  float maxIncrease() const;

  // Updating.
  // - Reset: both values to 0. When the agent is updating already, nothing else happens (no second
  //   registration, no callback). Otherwise (or when the registration went with the timer service)
  //   it registers its per-frame update and calls the changed callback with 0.
  // - Stop: removes the registration and keeps the values; isUpdating is false until the next
  //   Reset. It takes effect at once: an update of this agent later in the same timer walk is
  //   skipped.
  //   The shown value only moves while updating, so a stopped agent (or a maximum speed of 0) never
  //   lets a step whose target is above the shown value finish.
  bool isUpdating() const;
  void Reset();
  void Stop();

  // ChangeProgressImmediately: sets the target. When it is above the shown value and a changed
  // callback is set, the shown value jumps to it and the callback is called with it; a lower value
  // only lowers the target (the shown value stays). Without a changed callback the shown value is
  // left to the per-frame update.
  void ChangeProgressImmediately(float progress);

  // IncreaseByStepAsync: runs the steps in order. For each: the target becomes the step's
  // targetProgress (the shown value is not touched), the step's Run task is awaited, and then the
  // shown value is awaited to reach the target (a condition wait: first tested in the routine
  // agent's next pass, then once per frame). The next step starts only after that.
  // - Completes when the sequence is exhausted (an empty one at once, target unchanged); fails with
  //   the first exception of a step's task or of the enumeration, the target staying at that step's.
  // - A null step logs "参数错误" and is skipped.
  // - The sequence is moved into the task and walked lazily; a view must keep what it views alive.
  // - The task holds the agent weakly: when the agent is destroyed meanwhile, the task completes.
  engine::Task<> IncreaseByStepAsync(std::vector<std::shared_ptr<IProgressStep>> progressStepSet) {
    return _IncreaseByStepAsync(_state, std::move(progressStepSet));
  }
  template <ProgressStepSequence Steps>
  engine::Task<> IncreaseByStepAsync(Steps progressStepSet) {
    return _IncreaseByStepAsync(_state, std::move(progressStepSet));
  }

 private:
  struct State;

  template <class Steps>
  static engine::Task<> _IncreaseByStepAsync(std::weak_ptr<State> agent, Steps progressStepSet) {
    for (auto&& step : progressStepSet) {
      // Into a local first: g++ 12 miscompiles `co_await` of a temporary inside an if condition.
      const bool goOn = co_await _RunStepAsync(agent, _AsStep(step));
      if (!goOn) co_return;
    }
  }
  // False when the agent is gone and the sequence must end.
  static engine::Task<bool> _RunStepAsync(std::weak_ptr<State> agent, IProgressStep* step);
  // The agent's state while the agent lives, else null.
  static std::shared_ptr<State> _Lock(const std::weak_ptr<State>& agent);

  template <class E>
  static IProgressStep* _AsStep(E& element) {
    if constexpr (std::is_convertible_v<E&, IProgressStep&>)
      return &static_cast<IProgressStep&>(element);
    else return element ? &static_cast<IProgressStep&>(*element) : nullptr;
  }

  // Shared so the timer entry and pending steps can hold it weakly and a callback that destroys the
  // agent does not pull the state from under the running update.
  std::shared_ptr<State> _state;
};

}  // namespace QZ::Framework
