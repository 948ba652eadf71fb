#pragma once
// TimeGetter: the engine's time since start-up, captured once at the start of every frame, for code
// that needs "now" without asking the engine (and for Common::time, which any thread may read).
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

class TimeGetter : public engine::Behaviour {
 public:
  // Runs before every other behaviour, so the frame sees one consistent time.
  static constexpr int kExecutionOrder = -32100;

  // Created on first use as "TimeGetter", first among its siblings; re-created after a scene load
  // removed it. Only the main thread creates it: elsewhere a missing clock yields null.
  static TimeGetter* instance();

  float time() const { return time_; }
  void set_time(float t);

  void Awake() override;
  void Update() override;

 private:
  static engine::Ref<TimeGetter>& _instance();
  float time_ = 0;
};

}  // namespace QZ::Framework
