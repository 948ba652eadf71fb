#pragma once
// CoroutineAgent: the framework's routine scheduler. Every framework routine (the awaiters' wait
// routines, downloads, requests) runs through the one agent, in one time-sliced pass per frame.
//
// A pass runs in the engine's routine phase (after every Update, so Common::time is this frame's):
//   1. the routines waiting for an asset load request whose request reports done,
//   2. the same for engine web requests,
//   3. the routines waiting for time whose finish time Common::time has reached,
//   4. every routine waiting for the next pass,
//   5. the queued routines, oldest first, including those queued by steps of this very pass.
// Each walk covers the records that were there when it began; a routine filed during a walk is seen
// by the next walk of that list. A stepped routine is filed by its wait value:
//   asset load request (or a kind derived from it) -> 1;  engine web request -> 2;
//   a float, exactly -> 3, due at Common::time + seconds (NaN: logged, and filed in 4 instead);
//   nothing, or anything else (int, double, other wait objects, nested routines) -> 4.
// The waiting routines are not stepped to learn whether they may go on; a pass over routines that
// may not allocates nothing.
//
// Time slice: a pass spends at most LIMIT_TIME_PER_FRAME of a monotonic clock per frame. Once it is
// used up the pass yields to the next frame and goes on with the next record of the same walk. The
// clock is read after every step and after every kInspectionsPerClockRead records that were only
// looked at, so a slice ends within microseconds of its budget.
//
// Failing routines (a step that throws):
// - The routine is dropped (its frame destroyed). The agent logs an error naming it,
//   "CoroutineAgent: routine #<id> threw at step <n> (<stage>); it is dropped", and then the
//   exception itself through Common::LogException.
// - The pass goes on with the next record; every other routine keeps its place and its timing.
//
// Lifetime:
// - A step that destroys the agent (its object or the component) ends the pass right after that
//   step; nothing of the destroyed agent is touched again. OnDestroy destroys every routine the
//   agent held (the one whose step destroyed it included) and logs how many were lost (unless the
//   application is quitting); the next `ins` makes a new agent on a new "Coroutine" object.
// - Disabling the agent (or deactivating its object) pauses it; enabling it starts a new pass that
//   resumes every waiting routine where it was.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "QZUtility/containers/Dequeue.h"
#include "QZUtility/coroutine/CoroutineWaitData.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

class CoroutineAgent : public engine::Behaviour {
 public:
  // 100 ns ticks: 50 ms.
  static constexpr int64_t LIMIT_TIME_PER_FRAME = 500000;
  // Records looked at (not stepped) between two reads of the slice clock.
  static constexpr uint32_t kInspectionsPerClockRead = 1024;

  // Scheduling.
  // - ins: the one agent. When there is none, or it was destroyed, first creates a scene object
  //   named "Coroutine" that survives scene loads, with a new agent on it.
  // - AddCoroutine: queues the routine; its first step runs in the next queue stage (this frame's
  //   pass if that has not yet finished its queue stage, else the next frame's), never inside this
  //   call. An empty routine logs "参数错误" and is ignored. The agent owns the routine from here
  //   on; a routine leaves it only by ending, by failing, or with the agent.
  static CoroutineAgent* ins();
  void AddCoroutine(engine::Routine coroutine);

  // Diagnostics: the routines held right now, by where they wait.
  struct Counts {
    int32_t queued = 0;
    int32_t assetBundleRequests = 0;
    int32_t webRequests = 0;
    int32_t timeWaits = 0;
    int32_t nextPass = 0;
    int32_t total() const {
      return queued + assetBundleRequests + webRequests + timeWaits + nextPass;
    }
  };
  Counts GetCounts() const;

  // Tests: the slice clock in 100 ns ticks (monotonic); an empty function restores the steady clock.
  static void SetClockForTests(std::function<int64_t()> clock);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationQuit() override { _quitting = true; }

 private:
  enum class EStage : uint8_t { AssetBundleRequests, WebRequests, TimeWaits, NextPass, Queue };
  enum class EWalk : uint8_t { Done, TimeUp, Stopped };

  // One pass routine at a time is current; a pass that finds itself no longer current (the agent
  // was disabled or destroyed) ends without touching the agent's lists again.
  struct PassToken {
    engine::Ref<CoroutineAgent> self;
    uint32_t generation;
    bool Current() const;
  };

  // The wait lists. A walk covers the records present when it began (records added during the
  // walk are appended behind them); the walker takes a record's routine out, leaving an empty slot
  // that is closed when the walk ends. Taking out is O(1) and walking allocates nothing.
  template <class Record>
  class WaitList {
   public:
    void Add(Record record) { _records.push_back(std::move(record)); }
    std::size_t size() const { return _records.size(); }
    Record& operator[](std::size_t index) { return _records[index]; }
    AgentRoutine Take(std::size_t index);
    void EndWalk();
    int32_t Count() const { return static_cast<int32_t>(_records.size() - _taken); }
    std::vector<Record> TakeAll();

   private:
    std::vector<Record> _records;
    std::size_t _taken = 0;
  };

  engine::Routine _ProcessCoroutine(uint32_t generation);
  void _StartPass();
  void _UpdateCoroutineTimeLimit();
  bool _IsTimeUp() const;
  std::size_t _WalkSize(EStage stage) const;
  EWalk _Walk(const PassToken& pass, EStage stage, std::size_t& next, std::size_t count);
  template <class Record, class Due>
  EWalk _WalkList(const PassToken& pass, WaitList<Record>& list, EStage stage, std::size_t& next,
                  std::size_t count, Due due);
  EWalk _RunQueue(const PassToken& pass);
  // Steps the routine and files it by its new wait value; false when the pass must end.
  bool _SwitchCoroutine(const PassToken& pass, AgentRoutine coroutine, EStage stage);
  void _File(AgentRoutine coroutine);

  static constexpr int32_t kQueueCapacity = 16;
  struct State {  // reset when an engine goes (engine::EngineOwned)
    engine::Ref<CoroutineAgent> instance;
    uint32_t lastRoutineId = 0;
  };
  static State& state() { return engine::EngineOwned<State>(); }

  Dequeue<AgentRoutine> _waitCoroutineQueue{kQueueCapacity};
  WaitList<AssetBundleRequestData> _assetBundleRequestDataList;
  WaitList<VelmoWebRequestAsyncOperationData> _velmoWebRequestAsyncOperationDataList;
  WaitList<WaitTimeData> _waitTimeDataList;
  WaitList<AgentRoutine> _coroutineList;
  int64_t _coroutineTimeLimit = 0;
  int _passFrame = -1;           // the frame the current slice began in
  uint32_t _passGeneration = 0;  // bumped when the running pass must stop
  bool _started = false;
  bool _stepping = false;  // a routine taken out of the lists is in its step
  bool _dead = false;
  bool _quitting = false;
};

}  // namespace QZ::Framework
