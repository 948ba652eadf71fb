/*
 * Drives an engine animation by hand: it moves the clip states' times forward, samples the pose
 * and fires callbacks at chosen times. Init builds a name-sorted track table over the engine's
 * states, and the operations go through it first, directly or by IndexOf, so that the table is
 * current. StartTrack arms a state and enables the component; Update then advances the enabled
 * states until none is left and disables the component again. Callbacks wait in a queue shared by
 * all instances and run last in Update.
 */
#include "QZUIFramework/animation/UIAnimation.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace QZ::Framework {

namespace {
std::string Number(float v) {
  std::string s = std::to_string(v);
  // "0.500000" -> "0.5", "1.000000" -> "1"
  if (s.find('.') != std::string::npos) {
    // The dot ends the search, so zeros of the whole part survive: "100.000000" is cut to "100."
    // and then to "100".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  return s;
}
}  // namespace

// The state is written to at once, so it must not be null. The track holds a plain pointer to it,
// which is why Init drops or rebuilds the tracks when the animation changes.
AnimationTrackInfo::AnimationTrackInfo(engine::AnimationState* s) : state(s) {
  state->wrapMode = engine::WrapMode::Once;
}

void AnimationTrackInfo::SetEvent(float time, Action action, AnimationTrackEventType type) {
  // kClipEnd is a marker matched exactly and is replaced here by the length the clip has at this
  // call.
  callbackTime = time == UIAnimation::kClipEnd ? state->length() : time;
  callback = std::move(action);
  eventType = type;
}

void AnimationTrackInfo::ClearEvent() {
  callback = {};
  callbackTime = 0;
  eventType = AnimationTrackEventType::None;
}

void UIAnimation::Awake() { Init(); }

void UIAnimation::Init() {
  if (initialized_) {
    if (!m_Animation) m_Tracks.clear();
    else if (m_Animation->statesVersion() != statesVersion_) MakeTracks();
    return;
  }
  // Set before the setup below, so a nested Init takes the short branch above instead of starting
  // over.
  initialized_ = true;
  engine::GameObject* go = gameObject();
  engine::RectTransform::Upgrade(go);
  m_Animation = go->GetComponent<engine::Animation>();
  // A destroyed object gets no new component; it ends in the error branch with an empty track
  // table.
  if (!m_Animation && !go->destroyed()) m_Animation = go->AddComponent<engine::Animation>();
  if (!m_Animation) {
    engine::Debug::LogError(go->name() + ": Animation component not found", go);
    set_enabled(false);
    return;
  }
  m_Animation->set_enabled(false);
  set_enabled(false);
  for (const auto& entry : m_Animation->clipEntries())
    if (!entry)
      engine::Debug::LogError(
          "Animation列表存在空clip:" + m_Animation->gameObject()->name() + ", 点击跳转到该动画组件",
          m_Animation.get());
  MakeTracks();
}

void UIAnimation::MakeTracks() {
  // Recorded together with the tracks built from it, so Init can tell later that they are stale.
  statesVersion_ = m_Animation->statesVersion();
  m_Tracks.clear();
  for (const auto& s : m_Animation->states()) m_Tracks.emplace_back(s.get());
  // IndexOf searches by halving and relies on this order; Update also queues callbacks in it.
  std::sort(m_Tracks.begin(), m_Tracks.end(),
            [](const auto& a, const auto& b) { return a.state->name() < b.state->name(); });
}

int UIAnimation::IndexOf(std::string_view name) {
  Init();
  // The search gives the first name not less than the one asked for, so equality is still tested:
  // with "close" and "open", asking for "hide" lands on "open" and returns -1. An index holds only
  // until the tracks are rebuilt.
  auto it = std::lower_bound(m_Tracks.begin(), m_Tracks.end(), name,
                             [](const AnimationTrackInfo& t, std::string_view n) {
                               return std::string_view(t.state->name()) < n;
                             });
  return it != m_Tracks.end() && it->state->name() == name ? static_cast<int>(it - m_Tracks.begin())
                                                           : -1;
}

void UIAnimation::StartTrack(std::string_view op, std::string_view animationName, float time,
                             Action action, AnimationTrackEventType eventType, bool stopLayer) {
  // This runs Init, whose first run disables the component, so enabling has to come later. A hit
  // also means m_Animation is set, since Init leaves no tracks without it.
  const int i = IndexOf(animationName);
  if (i < 0) {
    engine::Debug::LogError(
        "GameObject: " + gameObject()->name() + ", Animation: " + std::string(op) + "(" +
            std::string(animationName) + ", " + Number(time) + ") - animation not found",
        gameObject());
    return;
  }
  AnimationTrackInfo& track = m_Tracks[static_cast<std::size_t>(i)];
  engine::AnimationState* s = track.state;
  // A clip that is already playing restarts from 0. Its speed is left as SetSpeed or SetStateSpeed
  // last set it.
  s->enabled = true;
  s->weight = 1;
  s->time = 0;
  track.SetEvent(time, std::move(action), eventType);
  if (stopLayer)
    for (AnimationTrackInfo& other : m_Tracks)
      if (&other != &track && other.state->layer == s->layer) {
        other.state->enabled = false;
        other.state->weight = 0;
        other.ClearEvent();
      }
  set_enabled(true);
  m_Animation->Sample();
}

void UIAnimation::Play(std::string_view animationName, float time, Action action,
                       AnimationTrackEventType eventType) {
  StartTrack("Play", animationName, time, std::move(action), eventType, true);
}

void UIAnimation::PlayState(std::string_view animationName, float time, Action action,
                            AnimationTrackEventType eventType) {
  StartTrack("PlayState", animationName, time, std::move(action), eventType, false);
}

void UIAnimation::StopState(std::string_view animationName) {
  const int i = IndexOf(animationName);
  if (i < 0) {
    engine::Debug::LogError("GameObject: " + gameObject()->name() + ", Animation: StopState(" +
                                std::string(animationName) + ") - animation not found",
                            gameObject());
    return;
  }
  AnimationTrackInfo& track = m_Tracks[static_cast<std::size_t>(i)];
  // Nothing is sampled here, so this call does not itself refresh the pose. The component stays
  // enabled until the next Update finds nothing playing.
  track.state->enabled = false;
  track.state->weight = 0;
  track.ClearEvent();
}

void UIAnimation::Stop() {
  Init();
  for (AnimationTrackInfo& track : m_Tracks) {
    track.state->enabled = false;
    track.state->weight = 0;
    // Pending callbacks are dropped without being called.
    track.ClearEvent();
  }
}

void UIAnimation::SetSpeed(float speed) {
  Init();
  for (AnimationTrackInfo& track : m_Tracks) track.state->speed = speed;
}

void UIAnimation::SetStateSpeed(std::string_view animationName, float speed) {
  const int i = IndexOf(animationName);
  if (i < 0) {
    engine::Debug::LogError("GameObject: " + gameObject()->name() + ", Animation: SetSpeedState(" +
                                std::string(animationName) + ", " + Number(speed) +
                                ") - animation not found",
                            gameObject());
    return;
  }
  m_Tracks[static_cast<std::size_t>(i)].state->speed = speed;
}

void UIAnimation::Sample() {
  Init();
  if (m_Animation) m_Animation->Sample();
}

void UIAnimation::Sample(std::string_view animationName, float time) {
  const int i = IndexOf(animationName);
  if (i < 0 || !m_Animation)
    throw std::invalid_argument("UIAnimation.Sample: no clip '" + std::string(animationName) +
                                "' on " + gameObject()->name());
  engine::AnimationState* s = m_Tracks[static_cast<std::size_t>(i)].state;
  // Weight 1 and the enabled flag let a clip that is not playing count in this one sample. Both
  // are put back afterwards, or Update would go on advancing it.
  const float weight = s->weight;
  const bool enabled = s->enabled;
  s->time = time;
  s->weight = 1;
  s->enabled = true;
  m_Animation->Sample();
  s->weight = weight;
  s->enabled = enabled;
}

bool UIAnimation::TryGetCurrentPlaybackTime(float& time) {
  Init();
  time = 0;
  if (!enabled()) return false;
  // With several clips playing, the first in name order answers: "idle" before "open".
  for (const AnimationTrackInfo& track : m_Tracks)
    if (track.state->enabled) {
      time = track.state->time;
      return true;
    }
  return false;
}

void UIAnimation::Update() {
  Init();
  if (!m_Animation) return set_enabled(false);
  const float dt = engine::Time::deltaTime();
  // The queue may already hold entries of an Update further up the call stack. This one owns only
  // those from first on and cuts the queue back to that size at the end.
  const std::size_t first = s_ToInvokes.size();
  for (AnimationTrackInfo& track : m_Tracks) {
    engine::AnimationState* s = track.state;
    if (!s->enabled) continue;
    s->time += dt * s->speed;
    if (track.eventType != AnimationTrackEventType::None && s->time >= track.callbackTime) {
      // The queue gets a copy: a Forever track needs its callback again, and ClearEvent wipes that
      // of a Once track. Clearing before the call also means a callback that plays the same clip
      // again keeps its new event.
      if (track.callback) s_ToInvokes.push_back(track.callback);
      if (track.eventType == AnimationTrackEventType::Once) track.ClearEvent();
    }
  }
  // Sampled before finished clips lose their weight, otherwise their last pose would not be shown.
  m_Animation->Sample();
  bool playing = false;
  for (AnimationTrackInfo& track : m_Tracks) {
    engine::AnimationState* s = track.state;
    if (s->enabled && s->time >= s->length()) {
      s->enabled = false;
      s->weight = 0;
    }
    playing = playing || s->enabled;
  }
  // Done before the callbacks run, so one that starts a clip can enable the component again and
  // have that last.
  if (!playing) set_enabled(false);
  // This update's callbacks, after its own work, in order. A callback may destroy this object:
  // nothing below goes through `this`.
  if (s_ToInvokes.size() == first) return;
  // Fetched while `this` is still known to exist; the exception log below needs a context object.
  const engine::Ref<engine::GameObject> self(gameObject());
  for (std::size_t i = first; i < s_ToInvokes.size(); ++i) {
    try {
      // Moved into a local first, because a nested Update may grow the shared queue and relocate
      // its entries while this call is running.
      Action call = std::move(s_ToInvokes[i]);
      call();
    } catch (...) {
      engine::Debug::LogException(std::current_exception(), self.get());
    }
  }
  s_ToInvokes.resize(first);
}

}  // namespace QZ::Framework
