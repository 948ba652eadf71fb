#pragma once
// UIAnimation: plays the clips of its object's engine::Animation by hand, with a script callback
// at a chosen playback time per clip.
//
// - Adding it adds a rect transform and an (empty) engine::Animation when the object has none.
//   On creation (Awake, or the first call on an object that is not active yet) the engine
//   animation and this component are disabled: the engine never plays the clips by itself, and
//   this component runs only while a clip plays. One track per clip state, sorted by clip name
//   (ordinal); every state's wrap mode becomes Once. A missing clip entry logs
//   "Animation列表存在空clip:<object>, 点击跳转到该动画组件" (context: the animation).
// - Play(name, time, action, type): the clip starts at 0 with weight 1, its event is (time: the
//   clip's length when time is the largest float; action; type), the other clips of its layer stop
//   and drop their events, and the pose is sampled at once. PlayState does the same but leaves the
//   other clips playing. A name without a clip logs "GameObject: <object>, Animation:
//   Play(<name>, <time>) - animation not found" (PlayState(...) in PlayState's) and changes nothing.
// - Each frame while enabled (dt: the scaled frame time): each playing track in name order
//   advances by dt × its speed; reaching callbackTime queues its callback (a Once event is then
//   cleared, a Forever one fires every frame after). The pose is sampled, clips at or past their
//   length stop (weight 0), the component disables itself when nothing plays, and the queued
//   callbacks run in order (one that throws is logged, the next still runs). So an end callback
//   runs in the frame the clip ends, after its last pose, and the clip has already stopped.
// - Sample(name, time) poses one clip at `time` without changing what plays; a name without a
//   clip throws std::invalid_argument and samples nothing.
// - Clips added to the engine animation later give new tracks (pending events are dropped).
// Main thread only. Run-time only: not registered with the template reader.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/core/Delegate.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

enum class AnimationTrackEventType : uint8_t { None = 0, Once = 1, Forever = 2 };

struct AnimationTrackInfo {
  using Action = engine::Delegate<void()>;
  engine::AnimationState* state = nullptr;
  float callbackTime = 0;
  Action callback;
  AnimationTrackEventType eventType = AnimationTrackEventType::Once;
  float fadeTime = 0;
  float fadeTargetWeight = 0;

  explicit AnimationTrackInfo(engine::AnimationState* s);
  // time == the largest float means the clip's length.
  void SetEvent(float time, Action action, AnimationTrackEventType type);
  void ClearEvent();
};

class UIAnimation : public engine::Behaviour {
 public:
  using Action = AnimationTrackInfo::Action;
  static constexpr float kClipEnd = std::numeric_limits<float>::max();

  void Awake() override;
  void Update() override;

  engine::Animation* animation() { return Init(), m_Animation.get(); }
  const std::vector<AnimationTrackInfo>& tracks() { return Init(), m_Tracks; }
  // Index into tracks() by ordinal clip name; -1 when missing.
  int IndexOf(std::string_view name);

  void Play(std::string_view animationName, float time, Action action,
            AnimationTrackEventType eventType);
  void PlayState(std::string_view animationName, float time, Action action,
                 AnimationTrackEventType eventType);
  void StopState(std::string_view animationName);
  void Stop();
  void SetSpeed(float speed);
  void SetStateSpeed(std::string_view animationName, float speed);
  void Sample();
  void Sample(std::string_view animationName, float time);
  bool TryGetCurrentPlaybackTime(float& time);

 private:
  // First use: the creation steps. Later: drops the tracks when the engine animation is gone and
  // makes them again (events dropped) when its states were rebuilt.
  void Init();
  void MakeTracks();
  void StartTrack(std::string_view op, std::string_view animationName, float time, Action action,
                  AnimationTrackEventType eventType, bool stopLayer);

  engine::Ref<engine::Animation> m_Animation;
  std::vector<AnimationTrackInfo> m_Tracks;
  bool initialized_ = false;
  unsigned statesVersion_ = 0;
  // Callbacks due in one update, shared by every instance (callbacks may start other clips, so
  // each update takes its own range of it).
  static inline std::vector<Action> s_ToInvokes;
};

}  // namespace QZ::Framework
