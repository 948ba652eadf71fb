#include "engine/anim/AnimationState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine::anim {

namespace {
// floor and ceil without a library call for the pass counts of sane times (the default target
// has no rounding instruction); huge ones take the library's.
inline double Floor(double v) {
  if (!(v > -1e15 && v < 1e15)) return std::floor(v);
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1 : t;
}
inline double Ceil(double v) {
  if (!(v > -1e15 && v < 1e15)) return std::ceil(v);
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t < v ? t + 1 : t;
}
}  // namespace

float TrackEntry::animationTime() const {
  const float d = animation_->duration();
  if (d <= 0) return 0;
  if (!loop_) return std::clamp(trackTime_, 0.0f, d);
  // Forward a pass covers [0, d); backward (d, 0], so a reversed loop starts on its last pose.
  if (backward_) return trackTime_ - d * (Ceil(trackTime_ / d) - 1);
  return trackTime_ - d * Floor(trackTime_ / d);
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, std::string_view name,
                                                         bool loop) {
  const Animation* animation = data_->FindAnimation(name);
  if (!animation) return nullptr;
  return SetAnimation(track, *animation, loop);
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, const Animation& animation,
                                                         bool loop) {
  if (track < 0 || track >= kMaxTracks) return nullptr;
  const auto index = static_cast<std::size_t>(track);
  if (tracks_.size() <= index) tracks_.resize(index + 1);
  auto entry = std::make_shared<TrackEntry>(animation, track, loop);
  if (std::shared_ptr<TrackEntry> old = std::exchange(tracks_[index], entry)) {
    queue_.push_back({Kind::Interrupt, old.get()});
    queue_.push_back({Kind::End, old.get(), std::move(old)});
  }
  queue_.push_back({Kind::Start, entry.get()});
  Track0Changed();
  Drain();
  return entry;
}

TrackEntry* AnimationState::GetCurrent(int track) const {
  if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<std::size_t>(track)].get();
}

void AnimationState::ClearTrack(int track) {
  if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return;
  if (auto old = std::move(tracks_[static_cast<std::size_t>(track)]))
    queue_.push_back({Kind::End, old.get(), std::move(old)});
  Track0Changed();
  Drain();
}

void AnimationState::ClearTracks() {
  for (auto& slot : tracks_)
    if (slot) queue_.push_back({Kind::End, slot.get(), std::move(slot)});
  tracks_.clear();
  Track0Changed();
  Drain();
}

void TrackEntry::UpdateWindow() {
  const float d = animation_->duration();
  const float from = trackTime_;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const auto& events = animation_->events();
  if (d <= 0) {
    quietFrom_ = quietTo_ = kNoWindow;  // every update goes the long way
    return;
  }
  // Stops are computed as QueuePasses computes them, so float rounding agrees.
  if (!loop_) {
    float lo = -kInf, hi = kInf;
    auto consider = [&](float t) {
      if (t > from) hi = std::min(hi, t);
      if (t < from) lo = std::max(lo, t);
    };
    consider(0);
    consider(d);
    for (const auto& e : events) consider(e->time());
    quietFrom_ = lo;
    quietTo_ = hi;
    return;
  }
  // The pass [k d, (k + 1) d) holding `from`: the nearest event or pass boundary on each side
  // (at a boundary, the one before it and the previous pass's last event below).
  const double k = Floor(from / d);
  const float base = static_cast<float>(k * d);
  float lo = base < from ? base : static_cast<float>((k - 1) * d);
  float hi = static_cast<float>((k + 1) * d);
  for (const auto& e : events) {
    const float t = base + e->time();
    if (t > from) hi = std::min(hi, t);
    else if (t < from) lo = std::max(lo, t);
  }
  if (!(base < from) && !events.empty())
    lo = std::max(lo, static_cast<float>((k - 1) * d) + events.back()->time());
  quietFrom_ = lo;
  quietTo_ = hi;
}

inline void AnimationState::Step(TrackEntry& entry, float delta) {
  const float from = entry.trackTime_;
  const float to = from + delta * timeScale_ * entry.timeScale_;
  entry.trackTime_ = to;
  if (to != from) entry.backward_ = to < from;
  if (to > entry.quietFrom_ && to < entry.quietTo_) return;  // false for NaN: the long way
  QueuePasses(entry, from, to);
  entry.updated_ = true;
  entry.UpdateWindow();
}

void AnimationState::UpdateTracks(float delta) {
  if (track0_) Step(*track0_, delta);
  for (std::size_t i = 1; i < tracks_.size(); ++i)
    if (TrackEntry* entry = tracks_[i].get()) Step(*entry, delta);
  if (!queue_.empty()) Drain();
}

// Queues the timed events and completions of the move of `entry`'s track time from `from` to `to`.
void AnimationState::QueuePasses(TrackEntry& entry, float from, float to) {
  const Animation& anim = *entry.animation_;
  const auto& events = anim.events();
  const float d = anim.duration();
  const bool first = !entry.updated_;
  const bool backward = to < from || (to == from && entry.backward_);
  if (entry.loop_ && d > 0 && !backward) {
    // The common case, spelled out: a loop going forward, pass by pass.
    double k = Floor(from / d);
    const double last = Floor(to / d);
    k = std::max(k, last - kMaxPassesPerUpdate);
    for (; k <= last; ++k) {
      const float base = static_cast<float>(k * d);
      for (const auto& e : events) {
        const float t = base + e->time();
        if ((t > from || (first && t == from)) && t <= to)
          queue_.push_back({Kind::Event, &entry, nullptr, &e});
      }
      if (k < last) queue_.push_back({Kind::Complete, &entry});
    }
    return;
  }
  auto fireEvents = [&](float base, float lo, float hi, bool loInclusive, bool hiInclusive) {
    // Events of one pass whose track time (base + time) lies between lo and hi, in play order.
    auto in = [&](float t) {
      return (t > lo || (loInclusive && t == lo)) && (t < hi || (hiInclusive && t == hi));
    };
    if (!backward) {
      for (const auto& e : events)
        if (in(base + e->time())) queue_.push_back({Kind::Event, &entry, nullptr, &e});
    } else {
      for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (in(base + (*it)->time())) queue_.push_back({Kind::Event, &entry, nullptr, &*it});
    }
  };
  auto complete = [&] { queue_.push_back({Kind::Complete, &entry}); };

  if (d <= 0) {
    // Nothing to pass through: a looping entry completes every update, another one once.
    if (!entry.loop_ && !first) return;
    fireEvents(0, 0, 0, true, true);
    complete();
    return;
  }
  if (!entry.loop_) {
    if (!backward) {
      fireEvents(0, from, to, first, true);
      if ((from < d || (first && from == d)) && to >= d) complete();
    } else {
      fireEvents(0, to, from, true, first);
      if ((from > 0 || (first && from == 0)) && to <= 0) complete();
    }
    return;
  }
  // A loop going backward.
  double k = Ceil(from / d);
  const double last = Ceil(to / d);
  k = std::min(k, last + kMaxPassesPerUpdate);
  for (; k >= last; --k) {
    const float base = static_cast<float>((k - 1) * d);
    fireEvents(base, to, from, true, first);
    if (k > last) complete();
  }
}

void AnimationState::Drain() {
  if (draining_) return;  // the running drain reaches what was just queued
  draining_ = true;
  struct Reset {
    AnimationState* self;
    ~Reset() {
      self->queue_.clear();
      self->draining_ = false;
    }
  } reset{this};
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    // Handlers may grow the vector: copy what is raised (the shares stay in the queue).
    const Kind kind = queue_[i].kind;
    TrackEntry* e = queue_[i].entry;
    const std::shared_ptr<const AnimationEvent>* ev = queue_[i].event;
    switch (kind) {
      case Kind::Start: start.Raise(e); break;
      case Kind::Interrupt: interrupt.Raise(e); break;
      case Kind::End: end.Raise(e); break;
      case Kind::Complete: complete.Raise(e); break;
      case Kind::Event: event.Raise(e, *ev); break;
    }
  }
}

bool AnimationState::Apply(Skeleton& skeleton) const {
  if (&skeleton.data() != data_.get()) return false;
  skeleton.SetBonesToSetupPose();
  std::vector<Bone>& bones = skeleton.bones();
  for (const auto& entry : tracks_) {
    if (!entry) continue;
    const float t = entry->animationTime();
    for (const BoneTimeline& tl : entry->animation_->timelines()) {
      Bone& bone = bones[static_cast<std::size_t>(tl.bone)];
      const BoneData& setup = *bone.data;
      const Vector2 v = tl.Sample(t);
      switch (tl.property) {
        case BoneProperty::Translate:
          bone.x = setup.x + v.x;
          bone.y = setup.y + v.y;
          break;
        case BoneProperty::Rotate: bone.rotation = setup.rotation + v.x; break;
        case BoneProperty::Scale:
          bone.scaleX = setup.scaleX * v.x;
          bone.scaleY = setup.scaleY * v.y;
          break;
      }
    }
  }
  return true;
}

}  // namespace engine::anim
