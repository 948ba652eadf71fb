#pragma once
// A small skeleton for the anim tests: root -> arm -> hand, one boxed slot on the arm, and
// "walk" (1 s: translate, rotate, an event at 0.25 s) and "idle" (2 s, no keys).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationState.h"

namespace qztest {

inline constexpr const char* kHeroSkel = R"({
  "version": 1,
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10, "rotation": 90},
    {"name": "hand", "parent": "arm", "x": 5}
  ],
  "slots": [
    {"name": "body", "bone": "arm", "attachment": "box",
     "attachments": {"box": {"width": 20, "height": 10}}}
  ],
  "events": {"hit": {"int": 1, "float": 0.5, "string": "a"}},
  "animations": {
    "walk": {
      "bones": {"arm": {
        "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": -4}],
        "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90}]
      }},
      "events": [{"time": 0.25, "name": "hit", "int": 7}]
    },
    "idle": {"duration": 2}
  }
})";

inline std::shared_ptr<const engine::anim::SkeletonData> HeroData() {
  std::string error;
  auto data = engine::anim::ParseSkeletonData(kHeroSkel, error);
  EXPECT_TRUE(data) << error;
  return data;
}

// Every event of a state as "kind name" lines ("event hit" for timed events), in dispatch order.
struct EventLog {
  std::vector<std::string> lines;
  explicit EventLog(engine::anim::AnimationState& state) {
    using engine::anim::TrackEntry;
    state.start += [this](TrackEntry* e) { lines.push_back("start " + e->animationName()); };
    state.interrupt +=
        [this](TrackEntry* e) { lines.push_back("interrupt " + e->animationName()); };
    state.end += [this](TrackEntry* e) { lines.push_back("end " + e->animationName()); };
    state.complete += [this](TrackEntry* e) { lines.push_back("complete " + e->animationName()); };
    state.event +=
        [this](TrackEntry*, const std::shared_ptr<const engine::anim::AnimationEvent>& e) {
          lines.push_back("event " + e->name());
        };
  }
};

}  // namespace qztest
