#include "engine/anim/AnimationState.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

float TrackEntry::animationTime() const {
  const float d = animation_->duration();
  if (d <= 0) return 0;
  if (!loop_) return std::clamp(trackTime_, 0.0f, d);
  // Forward a pass covers [0, d); backward (d, 0], so a reversed loop starts on its last pose.
  if (backward_) return trackTime_ - d * (std::ceil(trackTime_ / d) - 1);
  return trackTime_ - d * std::floor(trackTime_ / d);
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
    queue_.push_back({Kind::Interrupt, old});
    queue_.push_back({Kind::End, std::move(old)});
  }
  queue_.push_back({Kind::Start, entry});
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
    queue_.push_back({Kind::End, std::move(old)});
  Drain();
}

void AnimationState::ClearTracks() {
  for (auto& slot : tracks_)
    if (slot) queue_.push_back({Kind::End, std::move(slot)});
  tracks_.clear();
  Drain();
}

void AnimationState::Update(float delta) {
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    const std::shared_ptr<TrackEntry>& entry = tracks_[i];
    if (!entry) continue;
    const float from = entry->trackTime_;
    const float to = from + delta * timeScale_ * entry->timeScale_;
    entry->trackTime_ = to;
    if (to != from) entry->backward_ = to < from;
    QueuePasses(entry, from, to);
    entry->updated_ = true;
  }
  Drain();
}

// Queues the timed events and completions of the move of `entry`'s track time from `from` to `to`.
void AnimationState::QueuePasses(const std::shared_ptr<TrackEntry>& entry, float from, float to) {
  const Animation& anim = *entry->animation_;
  const auto& events = anim.events();
  const float d = anim.duration();
  const bool first = !entry->updated_;
  const bool backward = to < from || (to == from && entry->backward_);
  auto fireEvents = [&](float base, float lo, float hi, bool loInclusive, bool hiInclusive) {
    // Events of one pass whose track time (base + time) lies between lo and hi, in play order.
    auto in = [&](float t) {
      return (t > lo || (loInclusive && t == lo)) && (t < hi || (hiInclusive && t == hi));
    };
    if (!backward) {
      for (const auto& e : events)
        if (in(base + e->time())) queue_.push_back({Kind::Event, entry, e});
    } else {
      for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (in(base + (*it)->time())) queue_.push_back({Kind::Event, entry, *it});
    }
  };
  auto complete = [&] { queue_.push_back({Kind::Complete, entry}); };

  if (d <= 0) {
    // Nothing to pass through: a looping entry completes every update, another one once.
    if (!entry->loop_ && !first) return;
    fireEvents(0, 0, 0, true, true);
    complete();
    return;
  }
  if (!entry->loop_) {
    if (!backward) {
      fireEvents(0, from, to, first, true);
      if ((from < d || (first && from == d)) && to >= d) complete();
    } else {
      fireEvents(0, to, from, true, first);
      if ((from > 0 || (first && from == 0)) && to <= 0) complete();
    }
    return;
  }
  if (!backward) {
    double k = std::floor(from / d);
    const double last = std::floor(to / d);
    k = std::max(k, last - kMaxPassesPerUpdate);
    for (; k <= last; ++k) {
      const float base = static_cast<float>(k * d);
      fireEvents(base, from, to, first, true);
      if (k < last) complete();
    }
  } else {
    double k = std::ceil(from / d);
    const double last = std::ceil(to / d);
    k = std::min(k, last + kMaxPassesPerUpdate);
    for (; k >= last; --k) {
      const float base = static_cast<float>((k - 1) * d);
      fireEvents(base, to, from, true, first);
      if (k > last) complete();
    }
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
  // Handlers may queue more (and so grow the vector): index, and copy what is raised.
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    const Queued item = queue_[i];
    TrackEntry* e = item.entry.get();
    switch (item.kind) {
      case Kind::Start: start.Raise(e); break;
      case Kind::Interrupt: interrupt.Raise(e); break;
      case Kind::End: end.Raise(e); break;
      case Kind::Complete: complete.Raise(e); break;
      case Kind::Event: event.Raise(e, item.event); break;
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
