// The skeleton animation state's per-frame cost.
//
// - Updating 1,000 animation states, each looping a 1 s animation with one timed event, started a
//   frame apart so that every frame some of them complete and fire their event (one frame of
//   1/60 s per iteration): the runtime's time step, its event queue and dispatch.
// - Baseline: a plain loop over 1,000 track times that advances them by the same steps and raises
//   the same complete and timed events (the same engine events, one pair per track, the same
//   handler) when a time crosses the event's time or the end of a pass.
// Both sides raise the same number of events (checked before timing). Target: at most 1.5x.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatios.h"
#include "engine/anim/AnimationState.h"

namespace {

using engine::anim::AnimationEvent;
using engine::anim::AnimationState;
using engine::anim::TrackEntry;

constexpr int kCount = 1000;
constexpr float kFrame = 1.0f / 60;

constexpr const char* kSkel = R"({"bones": [{"name": "root"}],
  "events": {"step": {}},
  "animations": {"walk": {"duration": 1,
    "bones": {"root": {"translate": [{"time": 0}, {"time": 1, "x": 10}]}},
    "events": [{"time": 0.5, "name": "step"}]}}})";

long g_raised = 0;
void OnComplete(TrackEntry*) { ++g_raised; }
void OnEvent(TrackEntry*, const std::shared_ptr<const AnimationEvent>&) { ++g_raised; }

std::shared_ptr<const engine::anim::SkeletonData> Data() {
  static const auto data = [] {
    std::string error;
    auto d = engine::anim::ParseSkeletonData(kSkel, error);
    if (!d) std::fprintf(stderr, "skeleton_bench: %s\n", error.c_str());
    return d;
  }();
  return data;
}

struct States {
  std::vector<std::unique_ptr<AnimationState>> states;
  States() {
    for (int i = 0; i < kCount; ++i) {
      auto s = std::make_unique<AnimationState>(Data());
      s->complete += &OnComplete;
      s->event += &OnEvent;
      s->SetAnimation(0, "walk", true)->set_trackTime(static_cast<float>(i % 60) * kFrame);
      states.push_back(std::move(s));
    }
  }
  void Frame() {
    for (auto& s : states) s->Update(kFrame);
  }
};

// What a track entry is at its plainest: a time, a scale, the animation's duration and event.
struct PlainTrack {
  float time = 0;
  float timeScale = 1;
  float duration = 1;
  float eventTime = 0.5f;
  engine::Event<TrackEntry*> complete;
  engine::Event<TrackEntry*, const std::shared_ptr<const AnimationEvent>&> event;
};

struct Plain {
  std::vector<std::unique_ptr<PlainTrack>> tracks;
  std::shared_ptr<const AnimationEvent> step = Data()->FindAnimation("walk")->events()[0];
  Plain() {
    for (int i = 0; i < kCount; ++i) {
      auto t = std::make_unique<PlainTrack>();
      t->complete += &OnComplete;
      t->event += &OnEvent;
      t->time = static_cast<float>(i % 60) * kFrame;
      tracks.push_back(std::move(t));
    }
  }
  void Frame() {
    for (auto& t : tracks) {
      const float from = t->time;
      const float to = from + kFrame * t->timeScale;
      t->time = to;
      const float pass = std::floor(from / t->duration) * t->duration;
      if (from < pass + t->eventTime && to >= pass + t->eventTime) t->event.Raise(nullptr, step);
      if (to >= pass + t->duration) t->complete.Raise(nullptr);
    }
  }
};

void BM_UpdateStates(benchmark::State& st) {
  States s;
  for (auto _ : st) s.Frame();
}
void BM_PlainTrackTimes(benchmark::State& st) {
  Plain p;
  for (auto _ : st) p.Frame();
}

BENCHMARK(BM_UpdateStates)->Apply(qzbench::Timed);
BENCHMARK(BM_PlainTrackTimes)->Apply(qzbench::Timed);

// Both sides must raise the same events over the same frames, or the ratio means nothing.
bool SameWork() {
  States s;
  Plain p;
  for (auto& st : s.states) st->Update(0);  // the first update's events at the start time
  g_raised = 0;
  long states = 0, plain = 0;
  for (int frame = 0; frame < 600; ++frame) {
    s.Frame();
    states += std::exchange(g_raised, 0);
    p.Frame();
    plain += std::exchange(g_raised, 0);
  }
  std::printf("events over 600 frames: states %ld, plain loop %ld\n", states, plain);
  return states == plain && states > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Data() || !SameWork()) {
    std::fprintf(stderr, "skeleton_bench: the two sides do not do the same work\n");
    return 1;
  }
  return qzbench::RunWithRatios(argc, argv,
                                {{"skeleton_update_vs_plain_track_times", 1.5,
                                  qzbench::TimeRatio("BM_UpdateStates", "BM_PlainTrackTimes")}});
}
