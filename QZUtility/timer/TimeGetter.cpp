/*
 * Samples the engine's time in Awake and Update, and set_time stores it locally and passes the
 * same value to Common.
 */
#include "QZUtility/timer/TimeGetter.h"

#include "QZUtility/log/Common.h"
#include "engine/core/Time.h"

namespace QZ::Framework {

engine::Ref<TimeGetter>& TimeGetter::_instance() {
  return engine::EngineOwned<engine::Ref<TimeGetter>>();
}

TimeGetter* TimeGetter::instance() {
  if (TimeGetter* t = _instance().get()) return t;
  if (!Common::inSafeThread()) return nullptr;
  engine::GameObject* go = engine::GameObject::Create("TimeGetter");
  go->transform()->SetAsFirstSibling();
  _instance() = go->AddComponent<TimeGetter>();
  return _instance().get();
}

void TimeGetter::set_time(float t) {
  time_ = t;
  Common::SetTime(t);
}

// Sampling here too keeps the clock from staying at 0 until the first Update.
void TimeGetter::Awake() { set_time(engine::Time::time()); }
void TimeGetter::Update() { set_time(engine::Time::time()); }

}  // namespace QZ::Framework
