#pragma once
// The timer service: callbacks every frame (interval 0) or at a fixed interval, from one per-frame
// update of the hidden "Timer" object.
// - AddTimer appends an entry (the same callback twice makes two entries); RemoveTimer removes the
//   first entry whose callback is equal (same target and method).
// - An entry is called at most once per frame: with the frame time when that is at least the
//   interval, else with the interval once the accumulated time reaches it (the rest carries over).
// - Callbacks may add or remove entries while the list is walked; that shows from the next frame.
//   A callback's exception is logged; the entry stays and the others still run.
#include <memory>

#include "QZUtility/containers/EnumerableList.h"
#include "engine/core/Delegate.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

using TimerProcess = engine::Delegate<void(float)>;

class TimerData {
 public:
  TimerData(TimerProcess process, float interval)
      : process_(std::move(process)), _interval(interval) {}
  const TimerProcess& process() const { return process_; }
  void set_process(TimerProcess p) { process_ = std::move(p); }
  float interval() const { return _interval; }
  float accumulateTime() const { return _accumulateTime; }
  void Update(float passedTime);

 private:
  TimerProcess process_;
  float _interval;
  float _accumulateTime = 0;
};

class Timer : public engine::Behaviour {
 public:
  // Created on first use: a "Timer" object that is not saved with the scene and survives loads.
  static Timer* instance();
  void Update() override;

  EnumerableList<std::shared_ptr<TimerData>> timerDataList;

 private:
  static engine::Ref<Timer>& _instance();  // reset when an engine goes (engine::EngineOwned)
};

class Util {
 public:
  // Hands the routine to the framework's CoroutineAgent (the same as UtilExtend::Run): its first
  // step runs in the agent's next queue stage. An empty routine logs "参数错误". Main thread only.
  static void StartCoroutine(engine::Routine routine);
  static void AddTimer(TimerProcess process, float interval);
  static void RemoveTimer(const TimerProcess& process);
};

}  // namespace QZ::Framework
