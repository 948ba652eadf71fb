/*
 * Drives timed callbacks: Util adds entries to the Timer object's list, and its Update passes the
 * frame time to each live entry, which decides whether to call back.
 */
#include "QZUtility/timer/Timer.h"

#include "QZUtility/coroutine/CoroutineAgent.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Time.h"

namespace QZ::Framework {

void TimerData::Update(float passedTime) {
  // An interval of 0 ends up here every frame; time accumulated earlier is left untouched.
  if (passedTime >= _interval) {
    process_(passedTime);
    return;
  }
  _accumulateTime += passedTime;
  if (_accumulateTime >= _interval) {
    // With interval 0.5, 0.4 accumulated and a 0.2 frame, the callback gets 0.5 and 0.1 remains.
    // Subtracting first keeps that remainder right even if the callback throws.
    _accumulateTime -= _interval;
    process_(_interval);
  }
}

engine::Ref<Timer>& Timer::_instance() { return engine::EngineOwned<engine::Ref<Timer>>(); }

Timer* Timer::instance() {
  if (Timer* t = _instance().get()) return t;
  engine::GameObject* go = engine::GameObject::Create("Timer");
  go->set_hideFlags(engine::HideFlags::DontSave);
  _instance() = go->AddComponent<Timer>();
  return _instance().get();
}

void Timer::Update() {
  const float passedTime = engine::Time::deltaTime();
  for (const auto& entry : timerDataList) {
    if (!entry->process().alive()) continue;
    try {
      entry->Update(passedTime);
    } catch (...) {
      Common::LogException(std::current_exception());
    }
  }
}

void Util::StartCoroutine(engine::Routine routine) {
  CoroutineAgent::ins()->AddCoroutine(std::move(routine));
}

void Util::AddTimer(TimerProcess process, float interval) {
  Timer::instance()->timerDataList.Add(std::make_shared<TimerData>(std::move(process), interval));
}

void Util::RemoveTimer(const TimerProcess& process) {
  Timer::instance()->timerDataList.RemoveWhen(
      [&](const std::shared_ptr<TimerData>& d) { return d->process() == process; });
}

}  // namespace QZ::Framework
