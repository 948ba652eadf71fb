#include "QZUtility/progress/ProgressAgent.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "QZUtility/awaiter/WaitConditionExtend.h"
#include "QZUtility/log/Common.h"
#include "QZUtility/timer/Timer.h"

namespace QZ::Framework {

namespace {

// A target the shown value can reach, or nothing for NaN (logged).
std::optional<float> ReachableTarget(float target) {
  if (std::isnan(target)) {
    Common::LogError("参数错误");
    return std::nullopt;
  }
  if (target > 1.0f) return 1.0f;
  if (target > ProgressAgent::MAX_SHOW_PROGRESS && target < 1.0f)
    return ProgressAgent::MAX_SHOW_PROGRESS;
  return target;
}

}  // namespace

struct ProgressAgent::State : std::enable_shared_from_this<State> {
  float _progress = 0;
  float _showProgress = 0;
  float _minIncrease = 0;
  float _maxIncrease = 0;
  bool _isUpdating = false;
  bool _destroyed = false;
  FinishedProcessor _finishedProcessor;
  ProgressChangedProcessor _progressChangedProcessor;
  // Bound to this state weakly: the identity RemoveTimer needs, and dead once the state is gone.
  TimerProcess _updateProcess;
  // The timer service holding the registration; when it is gone, so is the registration.
  engine::Ref<Timer> _timer;

  void Reset() {
    _progress = 0;
    _showProgress = 0;
    if (_isUpdating && _timer) return;
    _timer = Timer::instance();
    Util::AddTimer(_updateProcess, 0);
    _isUpdating = true;
    CallChanged();
  }

  void Stop() {
    if (!_isUpdating) return;
    _isUpdating = false;
    if (_timer) Util::RemoveTimer(_updateProcess);
    _timer.reset();
  }

  void CallChanged() {
    if (!_progressChangedProcessor.alive()) return;
    const auto keep = shared_from_this();  // the callback may destroy the agent
    _progressChangedProcessor(_showProgress);
  }

  void _OnUpdate(float passedTime) {
    // A timer walk may still hold this entry after Stop or the agent's end in the same frame.
    if (_destroyed || !_isUpdating) return;
    if (!(passedTime > 0.0f)) return;
    passedTime = std::min(passedTime, kMaxPassedTime);
    const float diff = _progress - _showProgress;
    const float low = passedTime * _minIncrease;
    const float high = passedTime * _maxIncrease;
    const float step = diff < low ? low : (diff > high ? high : diff);
    if (!(step > 0.0f)) return;
    const float before = _showProgress;
    _showProgress += step;
    if (_showProgress >= _progress) {
      if (_progress < 1.0f && _showProgress > MAX_SHOW_PROGRESS) {
        // The hold caps the rise; it must not pull down a value set above it directly.
        if (before > MAX_SHOW_PROGRESS) {
          _showProgress = before;
          return;
        }
        _showProgress = MAX_SHOW_PROGRESS;
      } else if (_progress >= 1.0f && _showProgress >= 1.0f) {
        _showProgress = 1.0f;
        Stop();
        if (_finishedProcessor.alive()) {
          const auto keep = shared_from_this();
          _finishedProcessor();
        }
        return;
      }
    }
    CallChanged();
  }
};

ProgressAgent::ProgressAgent(float minIncrease, float maxIncrease,
                             FinishedProcessor finishedProcessor,
                             ProgressChangedProcessor progressChangedProcessor)
    : _state(std::make_shared<State>()) {
  State& s = *_state;
  // Written so that NaN falls to the safe side.
  s._minIncrease = minIncrease > 0.0f ? minIncrease : 0.0f;
  s._maxIncrease = maxIncrease >= s._minIncrease ? maxIncrease : s._minIncrease;
  s._finishedProcessor = std::move(finishedProcessor);
  s._progressChangedProcessor = std::move(progressChangedProcessor);
  s._updateProcess = TimerProcess::Bind<&State::_OnUpdate>(_state);
  s.Reset();
}

ProgressAgent::~ProgressAgent() {
  _state->_destroyed = true;
  _state->Stop();
}

float ProgressAgent::progress() const { return _state->_progress; }
void ProgressAgent::set_progress(float progress) {
  if (const auto target = ReachableTarget(progress)) _state->_progress = *target;
}
float ProgressAgent::showProgress() const { return _state->_showProgress; }
void ProgressAgent::set_showProgress(float showProgress) {
  if (std::isnan(showProgress)) {
    Common::LogError("参数错误");
    return;
  }
  _state->_showProgress = std::min(showProgress, 1.0f);
}
float ProgressAgent::minIncrease() const { return _state->_minIncrease; }
float ProgressAgent::maxIncrease() const { return _state->_maxIncrease; }
bool ProgressAgent::isUpdating() const { return _state->_isUpdating; }

void ProgressAgent::Reset() { _state->Reset(); }
void ProgressAgent::Stop() { _state->Stop(); }

void ProgressAgent::ChangeProgressImmediately(float progress) {
  const auto target = ReachableTarget(progress);
  if (!target) return;
  State& s = *_state;
  s._progress = *target;
  if (*target > s._showProgress && s._progressChangedProcessor.alive()) {
    s._showProgress = *target;
    s.CallChanged();
  }
}

std::shared_ptr<ProgressAgent::State> ProgressAgent::_Lock(const std::weak_ptr<State>& agent) {
  auto state = agent.lock();
  if (state && state->_destroyed) state.reset();
  return state;
}

engine::Task<bool> ProgressAgent::_RunStepAsync(std::weak_ptr<State> agent, IProgressStep* step) {
  if (!step) {
    Common::LogError("参数错误");
    co_return true;
  }
  {
    const auto state = _Lock(agent);
    if (!state) co_return false;
    if (const auto target = ReachableTarget(step->targetProgress())) state->_progress = *target;
  }
  co_await step->Run();
  // Reads the agent only while it lives: a destroyed agent ends the wait. A named condition, not a
  // lambda operand: g++ 12 destroys the captures of a lambda temporary in `co_await` twice.
  WaitCondition reached = [agent] {
    const auto state = _Lock(agent);
    return !state || state->_progress <= state->_showProgress;
  };
  co_await reached;
  co_return true;  // the next step's look at the agent ends the sequence if it is gone
}

}  // namespace QZ::Framework
