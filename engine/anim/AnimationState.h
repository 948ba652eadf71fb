#pragma once
// AnimationState: which animations of one skeleton data play, on numbered tracks, and when.
//
// Tracks and entries
// - SetAnimation(track, name, loop) replaces what the track plays by a new entry at track time 0;
//   it returns the entry (null, nothing changed, for an unknown name or a negative track).
//   GetCurrent(track) is the entry playing there, or null. ClearTrack / ClearTracks empty tracks.
// - Track time advances by delta × the state's time scale × the entry's time scale; a negative
//   product plays backwards. The animation time is the track time wrapped into the duration
//   (looping) or clamped to it (not looping). To play backwards from the end, set the entry's time
//   scale to -1 and its track time to the animation's duration.
// - Apply poses a skeleton: bones to the setup pose, then each track in order (later tracks win a
//   bone property both key).
//
// Events: start, interrupt, end, complete, and the animation's own timed events
// - start: an entry begins (SetAnimation). interrupt then end: the entry a SetAnimation replaces.
//   end alone: the entry a ClearTrack/ClearTracks removes.
// - complete: a pass ends. Looping: each time the track time crosses a multiple of the duration
//   (going forward) or reaches one from above (going backward, 0 included), once per pass crossed
//   (at most kMaxPassesPerUpdate in one update). Not looping: once, when the end is reached going
//   forward or 0 going backward; the entry then holds its last pose until replaced or cleared.
// - event: the animation's timed events whose time the animation time passes in the update (the
//   starting time included on the entry's first update), in the order of play, before the
//   complete of their pass.
// - Everything is queued and dispatched in order after the change that caused it: after Update
//   has advanced every track, or at the end of SetAnimation / ClearTrack / ClearTracks. Handlers
//   may call any of these; what they cause is dispatched in the same run, after what is queued.
// - An entry passed to a handler stays valid for the handler's call; keep the shared pointer
//   SetAnimation returns to keep it longer. A handler that throws drops the rest of the queue.
// Main thread only.
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/core/Delegate.h"

namespace engine::anim {

class AnimationState;

class TrackEntry {
 public:
  TrackEntry(const Animation& animation, int trackIndex, bool loop)
      : loop_(loop), trackIndex_(trackIndex), animation_(&animation) {}

  const Animation& animation() const { return *animation_; }
  const std::string& animationName() const { return animation_->name(); }
  int trackIndex() const { return trackIndex_; }
  bool loop() const { return loop_; }
  void set_loop(bool value) {
    loop_ = value;
    quietFrom_ = quietTo_ = kNoWindow;
  }
  float timeScale() const { return timeScale_; }
  void set_timeScale(float value) { timeScale_ = value; }
  float trackTime() const { return trackTime_; }
  void set_trackTime(float value) {
    trackTime_ = value;
    quietFrom_ = quietTo_ = kNoWindow;
  }
  // The time inside the animation that Apply samples (see the header).
  float animationTime() const;

 private:
  friend class AnimationState;
  static constexpr float kNoWindow = std::numeric_limits<float>::quiet_NaN();
  // The fields every update reads come first.
  float trackTime_ = 0;
  float timeScale_ = 1;
  // Track times strictly between quietFrom_ and quietTo_ pass no event and no pass end from
  // here, so an update that stays inside queues nothing (the common frame). NaN: none known.
  float quietFrom_ = kNoWindow, quietTo_ = kNoWindow;
  bool backward_ = false;  // direction of the last update: where a looping time wraps to
  bool updated_ = false;   // the first update includes events at the starting time
  bool loop_;
  int trackIndex_;
  const Animation* animation_;
  void UpdateWindow();
};

class AnimationState {
 private:
  enum class Kind { Start, Interrupt, End, Complete, Event };
  // Entries that leave a track are queued with their share (Interrupt, End), which keeps them
  // alive to the end of the run; every other item's entry is still on its track when queued and
  // is kept by such a share if a handler replaces it. Events point into the animation (immutable).
  struct Queued {
    Kind kind;
    TrackEntry* entry;
    std::shared_ptr<TrackEntry> keep = nullptr;
    const std::shared_ptr<const AnimationEvent>* event = nullptr;
  };
  void UpdateTracks(float delta);
  void QueuePasses(TrackEntry& entry, float from, float to);
  void Drain();

  // What every update reads, together: track 0's entry (the common case), the other tracks and
  // the queue.
  TrackEntry* track0_ = nullptr;
  float timeScale_ = 1;
  bool draining_ = false;
  std::vector<std::shared_ptr<TrackEntry>> tracks_;
  std::vector<Queued> queue_;

 public:
  static constexpr int kMaxTracks = 64;
  static constexpr int kMaxPassesPerUpdate = 100;

  explicit AnimationState(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& data() const { return *data_; }
  float timeScale() const { return timeScale_; }
  void set_timeScale(float value) { timeScale_ = value; }

  std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
  std::shared_ptr<TrackEntry> SetAnimation(int track, const Animation& animation, bool loop);
  TrackEntry* GetCurrent(int track) const;
  void ClearTrack(int track);
  void ClearTracks();

  void Update(float delta) {
    // Inline for the common frame: one track, inside its quiet window (see TrackEntry).
    if (TrackEntry* e = track0_; e && tracks_.size() == 1) {
      const float from = e->trackTime_;
      const float to = from + delta * timeScale_ * e->timeScale_;
      if (to > e->quietFrom_ && to < e->quietTo_) {
        e->trackTime_ = to;
        if (to != from) e->backward_ = to < from;
        return;
      }
    }
    UpdateTracks(delta);
  }
  // False when the skeleton was made from other data (nothing is posed then).
  bool Apply(Skeleton& skeleton) const;

  Event<TrackEntry*> start;
  Event<TrackEntry*> interrupt;
  Event<TrackEntry*> end;
  Event<TrackEntry*> complete;
  // The event as the animation holds it (a script may keep it).
  Event<TrackEntry*, const std::shared_ptr<const AnimationEvent>&> event;

 private:
  void Step(TrackEntry& entry, float delta);
  void Track0Changed() { track0_ = tracks_.empty() ? nullptr : tracks_[0].get(); }

  std::shared_ptr<const SkeletonData> data_;
};

}  // namespace engine::anim
