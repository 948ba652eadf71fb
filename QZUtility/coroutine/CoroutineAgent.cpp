#include "QZUtility/coroutine/CoroutineAgent.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "QZUtility/log/Common.h"
#include "engine/core/Time.h"

namespace QZ::Framework {

namespace {
std::function<int64_t()> g_testClock;

int64_t NowTicks() {
  if (g_testClock) return g_testClock();
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

AgentRoutine& RoutineOf(AgentRoutine& record) { return record; }
template <class Record>
AgentRoutine& RoutineOf(Record& record) {
  return record.coroutine;
}

const char* StageName(uint8_t stage) {
  constexpr std::array<const char*, 5> kNames = {"waiting for a load request",
                                                 "waiting for a web request", "waiting for time",
                                                 "waiting for the next pass", "first step"};
  return stage < kNames.size() ? kNames[stage] : "?";
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Wait lists
// ---------------------------------------------------------------------------------------------
template <class Record>
AgentRoutine CoroutineAgent::WaitList<Record>::Take(std::size_t index) {
  ++_taken;
  return std::move(RoutineOf(_records[index]));
}

template <class Record>
void CoroutineAgent::WaitList<Record>::EndWalk() {
  if (_taken == 0) return;
  std::erase_if(_records, [](Record& r) { return !RoutineOf(r).routine; });
  _taken = 0;
}

template <class Record>
std::vector<Record> CoroutineAgent::WaitList<Record>::TakeAll() {
  _taken = 0;
  return std::exchange(_records, {});
}

// ---------------------------------------------------------------------------------------------
// Public API
// ---------------------------------------------------------------------------------------------
CoroutineAgent* CoroutineAgent::ins() {
  if (CoroutineAgent* agent = state().instance.get()) return agent;
  engine::GameObject* go = engine::GameObject::Create("Coroutine");
  engine::DontDestroyOnLoad(go);
  state().instance = go->AddComponent<CoroutineAgent>();
  return state().instance.get();
}

void CoroutineAgent::AddCoroutine(engine::Routine coroutine) {
  if (!coroutine) {
    Common::LogError("参数错误");
    return;
  }
  // Someone kept a pointer across the destruction: the live agent takes it.
  if (_dead) {
    ins()->AddCoroutine(std::move(coroutine));
    return;
  }
  _waitCoroutineQueue.PushBack(AgentRoutine{std::move(coroutine), ++state().lastRoutineId, 0});
}

CoroutineAgent::Counts CoroutineAgent::GetCounts() const {
  return {_waitCoroutineQueue.Count(), _assetBundleRequestDataList.Count(),
          _velmoWebRequestAsyncOperationDataList.Count(), _waitTimeDataList.Count(),
          _coroutineList.Count()};
}

void CoroutineAgent::SetClockForTests(std::function<int64_t()> clock) {
  g_testClock = std::move(clock);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------
void CoroutineAgent::Start() {
  _started = true;
  _StartPass();
}

void CoroutineAgent::OnEnable() {
  if (_started) _StartPass();
}

void CoroutineAgent::OnDisable() { ++_passGeneration; }

void CoroutineAgent::OnDestroy() {
  _dead = true;
  if (state().instance.get() == this) state().instance.reset();
  const int32_t lost = GetCounts().total() + (_stepping ? 1 : 0);
  // Out of the members before they die: a dying routine's frame may run code that reaches for
  // the agent again.
  auto queue = std::exchange(_waitCoroutineQueue, Dequeue<AgentRoutine>(kQueueCapacity));
  auto loads = _assetBundleRequestDataList.TakeAll();
  auto webs = _velmoWebRequestAsyncOperationDataList.TakeAll();
  auto times = _waitTimeDataList.TakeAll();
  auto nexts = _coroutineList.TakeAll();
  // At quit every pending routine goes, as everything else does: nothing worth a warning.
  if (lost > 0 && !_quitting) {
    Common::LogWarning("CoroutineAgent: the agent was destroyed with {0} routine(s); they are lost",
                       lost);
  }
}

void CoroutineAgent::_StartPass() {
  // A pass that was stopped mid-walk left taken slots behind.
  _assetBundleRequestDataList.EndWalk();
  _velmoWebRequestAsyncOperationDataList.EndWalk();
  _waitTimeDataList.EndWalk();
  _coroutineList.EndWalk();
  StartCoroutine(_ProcessCoroutine(++_passGeneration));
}

bool CoroutineAgent::PassToken::Current() const {
  const CoroutineAgent* agent = self.get();
  return agent && agent->_passGeneration == generation;
}

// ---------------------------------------------------------------------------------------------
// The pass
// ---------------------------------------------------------------------------------------------
void CoroutineAgent::_UpdateCoroutineTimeLimit() {
  _coroutineTimeLimit = NowTicks() + LIMIT_TIME_PER_FRAME;
  _passFrame = engine::Time::frameCount();
}

bool CoroutineAgent::_IsTimeUp() const { return NowTicks() >= _coroutineTimeLimit; }

engine::Routine CoroutineAgent::_ProcessCoroutine(uint32_t generation) {
  const PassToken pass{engine::Ref<CoroutineAgent>(this), generation};
  constexpr std::array<EStage, 5> kStages = {EStage::AssetBundleRequests, EStage::WebRequests,
                                             EStage::TimeWaits, EStage::NextPass, EStage::Queue};
  // Started from Start, before this frame's Updates: the first pass waits for the routine phase,
  // so that it sees this frame's Common::time.
  co_yield nullptr;
  for (;;) {
    if (!pass.Current()) co_return;
    _UpdateCoroutineTimeLimit();
    for (EStage stage : kStages) {
      std::size_t next = 0;
      const std::size_t count = _WalkSize(stage);
      for (;;) {
        const EWalk walk = _Walk(pass, stage, next, count);
        if (walk == EWalk::Stopped) co_return;
        if (walk == EWalk::Done) break;
        // Time is up: the rest of this walk waits for the next frame (never a second slice in the
        // same frame, even when the engine resumes us twice in it).
        do {
          co_yield nullptr;
        } while (pass.Current() && engine::Time::frameCount() == _passFrame);
        if (!pass.Current()) co_return;
        _UpdateCoroutineTimeLimit();
      }
    }
    do {
      co_yield nullptr;
    } while (pass.Current() && engine::Time::frameCount() == _passFrame);
  }
}

std::size_t CoroutineAgent::_WalkSize(EStage stage) const {
  switch (stage) {
    case EStage::AssetBundleRequests: return _assetBundleRequestDataList.size();
    case EStage::WebRequests: return _velmoWebRequestAsyncOperationDataList.size();
    case EStage::TimeWaits: return _waitTimeDataList.size();
    case EStage::NextPass: return _coroutineList.size();
    case EStage::Queue: return 0;
  }
  return 0;
}

CoroutineAgent::EWalk CoroutineAgent::_Walk(const PassToken& pass, EStage stage, std::size_t& next,
                                            std::size_t count) {
  switch (stage) {
    case EStage::AssetBundleRequests:
      return _WalkList(pass, _assetBundleRequestDataList, stage, next, count,
                       [](const AssetBundleRequestData& r) { return r.request->isDone(); });
    case EStage::WebRequests:
      return _WalkList(
          pass, _velmoWebRequestAsyncOperationDataList, stage, next, count,
          [](const VelmoWebRequestAsyncOperationData& r) { return r.request->isDone(); });
    case EStage::TimeWaits: {
      // Captured once per frame, so reading it once per slice is the same.
      const float now = Common::time();
      return _WalkList(pass, _waitTimeDataList, stage, next, count,
                       [now](const WaitTimeData& r) { return now >= r.finishTime; });
    }
    case EStage::NextPass:
      return _WalkList(pass, _coroutineList, stage, next, count,
                       [](const AgentRoutine&) { return true; });
    case EStage::Queue: return _RunQueue(pass);
  }
  return EWalk::Done;
}

template <class Record, class Due>
CoroutineAgent::EWalk CoroutineAgent::_WalkList(const PassToken& pass, WaitList<Record>& list,
                                                EStage stage, std::size_t& next, std::size_t count,
                                                Due due) {
  uint32_t inspected = 0;
  while (next < count) {
    const std::size_t index = next++;
    if (!due(list[index])) {
      if (++inspected == kInspectionsPerClockRead) {
        inspected = 0;
        if (_IsTimeUp()) return EWalk::TimeUp;
      }
      continue;
    }
    // The step may file routines into this very list (growing it): take, then never touch the
    // record again.
    if (!_SwitchCoroutine(pass, list.Take(index), stage)) return EWalk::Stopped;
    // Even after the last record: the next list waits for the next frame then.
    if (_IsTimeUp()) return EWalk::TimeUp;
  }
  list.EndWalk();
  return EWalk::Done;
}

CoroutineAgent::EWalk CoroutineAgent::_RunQueue(const PassToken& pass) {
  while (_waitCoroutineQueue.Count() > 0) {
    if (!_SwitchCoroutine(pass, _waitCoroutineQueue.PollHead(), EStage::Queue))
      return EWalk::Stopped;
    // An empty queue ends the pass anyway, and the end of a pass yields to the next frame.
    if (_IsTimeUp()) return _waitCoroutineQueue.Count() > 0 ? EWalk::TimeUp : EWalk::Done;
  }
  return EWalk::Done;
}

bool CoroutineAgent::_SwitchCoroutine(const PassToken& pass, AgentRoutine coroutine, EStage stage) {
  _stepping = true;
  bool more = false;
  std::exception_ptr failure;
  try {
    more = coroutine.routine.MoveNext();
  } catch (...) {
    failure = std::current_exception();
  }
  ++coroutine.steps;
  if (failure) {
    Common::LogError("CoroutineAgent: routine #{0} threw at step {1} ({2}); it is dropped",
                     coroutine.id, coroutine.steps, StageName(static_cast<uint8_t>(stage)));
    Common::LogException(failure);
  }
  // The step may have destroyed this agent: then its OnDestroy has counted this routine as lost,
  // and `this` is not to be touched any more. The routine's frame dies with `coroutine`.
  if (!pass.self) return false;
  _stepping = false;
  if (more && !failure) _File(std::move(coroutine));
  return pass.Current();
}

void CoroutineAgent::_File(AgentRoutine coroutine) {
  const engine::WaitValue& wait = coroutine.routine.Current();
  if (const auto* object = std::get_if<std::shared_ptr<engine::YieldInstruction>>(&wait);
      object && *object) {
    if (auto* request = dynamic_cast<engine::AssetBundleRequest*>(object->get())) {
      std::shared_ptr<engine::AssetBundleRequest> held(*object, request);
      _assetBundleRequestDataList.Add({std::move(coroutine), std::move(held)});
      return;
    }
    if (auto* request = dynamic_cast<engine::WebRequestAsyncOperation*>(object->get())) {
      std::shared_ptr<engine::WebRequestAsyncOperation> held(*object, request);
      _velmoWebRequestAsyncOperationDataList.Add({std::move(coroutine), std::move(held)});
      return;
    }
  } else if (const float* seconds = std::get_if<float>(&wait)) {
    if (!std::isnan(*seconds)) {
      const float finishTime = Common::time() + *seconds;
      _waitTimeDataList.Add({std::move(coroutine), finishTime});
      return;
    }
    // It would never be due: waiting forever helps nobody.
    Common::LogError(
        "CoroutineAgent: routine #{0} waits NaN seconds; it is stepped again in the next pass",
        coroutine.id);
  }
  _coroutineList.Add(std::move(coroutine));
}

}  // namespace QZ::Framework
