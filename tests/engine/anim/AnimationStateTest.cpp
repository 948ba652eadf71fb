#include "engine/anim/AnimationState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/anim/SkeletonFixture.h"

using engine::anim::AnimationState;
using engine::anim::Skeleton;
using engine::anim::TrackEntry;
using Lines = std::vector<std::string>;

namespace {

// Frames of a quarter second: exact in binary, so pass boundaries are hit exactly.
constexpr float kFrame = 0.25f;

void Frames(AnimationState& state, int n, float dt = kFrame) {
  for (int i = 0; i < n; ++i) state.Update(dt);
}

// Looping three passes and then clearing: start once, the timed event and complete once per pass,
// end once.
TEST(AnimationStateTest, LoopingThreePassesStartsOnceCompletesThriceEndsOnce) {
  AnimationState state(qztest::HeroData());
  qztest::EventLog log(state);
  ASSERT_TRUE(state.SetAnimation(0, "walk", true));
  Frames(state, 12);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime(), 3);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->animationTime(), 0);
  state.ClearTrack(0);
  EXPECT_EQ(log.lines, (Lines{"start walk", "event hit", "complete walk", "event hit",
                              "complete walk", "event hit", "complete walk", "end walk"}));
  EXPECT_EQ(state.GetCurrent(0), nullptr);
}

// Played backwards from its end, an entry completes when it reaches 0, once unless it loops; the
// event at 0.25 s fires on the way down.
TEST(AnimationStateTest, ReversedEntryCompletesAtZero) {
  struct Case {
    const char* what;
    bool loop;
    int frames;
    Lines expected;
    float animationTime;
  } cases[] = {
      {"three quarters down", false, 3, {"start walk", "event hit"}, 0.25f},
      {"reaches 0", false, 4, {"start walk", "event hit", "complete walk"}, 0},
      {"stays at 0", false, 8, {"start walk", "event hit", "complete walk"}, 0},
      {"looping wraps to the end",
       true,
       8,
       {"start walk", "event hit", "complete walk", "event hit", "complete walk"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimationState state(qztest::HeroData());
    qztest::EventLog log(state);
    auto entry = state.SetAnimation(0, "walk", c.loop);
    entry->set_timeScale(-1);
    entry->set_trackTime(entry->animation().duration());
    Frames(state, c.frames);
    EXPECT_EQ(log.lines, c.expected);
    EXPECT_FLOAT_EQ(entry->animationTime(), c.animationTime);
  }
}

// The play-count pattern of the framework: a complete handler starts the same animation again,
// without looping, until the count is used up, then clears the tracks. What the handler causes
// is dispatched in the same run, and the new entry starts at 0 (this update's time is not
// charged to it).
TEST(AnimationStateTest, CompleteHandlerSetsTheNextAnimation) {
  AnimationState state(qztest::HeroData());
  qztest::EventLog log(state);
  int remaining = 3;
  state.complete += [&](TrackEntry* e) {
    if (--remaining > 0) state.SetAnimation(0, e->animation(), false);
    else state.ClearTracks();
  };
  state.SetAnimation(0, "walk", false);
  Frames(state, 4, 0.5f);
  EXPECT_EQ(remaining, 1);
  ASSERT_NE(state.GetCurrent(0), nullptr);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime(), 0);
  Frames(state, 3, 0.5f);
  EXPECT_EQ(log.lines,
            (Lines{"start walk", "event hit", "complete walk", "interrupt walk", "end walk",
                   "start walk", "event hit", "complete walk", "interrupt walk", "end walk",
                   "start walk", "event hit", "complete walk", "end walk"}));
  EXPECT_EQ(state.GetCurrent(0), nullptr);
}

// Replacing interrupts and ends the old entry before the new one starts; clearing only ends.
TEST(AnimationStateTest, ReplaceAndClearEvents) {
  struct Case {
    const char* what;
    std::function<void(AnimationState&)> act;
    Lines expected;
  } cases[] = {
      {"replace",
       [](AnimationState& s) {
         s.SetAnimation(0, "walk", true);
         s.SetAnimation(0, "idle", true);
       },
       {"start walk", "interrupt walk", "end walk", "start idle"}},
      {"clear one track",
       [](AnimationState& s) {
         s.SetAnimation(0, "walk", true);
         s.SetAnimation(1, "idle", true);
         s.ClearTrack(0);
         s.ClearTrack(0);  // empty now: nothing
       },
       {"start walk", "start idle", "end walk"}},
      {"clear all",
       [](AnimationState& s) {
         s.SetAnimation(0, "walk", true);
         s.SetAnimation(2, "idle", false);
         s.ClearTracks();
       },
       {"start walk", "start idle", "end walk", "end idle"}},
      {"unknown name changes nothing",
       [](AnimationState& s) {
         s.SetAnimation(0, "walk", true);
         EXPECT_EQ(s.SetAnimation(0, "run", true), nullptr);
         EXPECT_EQ(s.SetAnimation(-1, "idle", true), nullptr);
       },
       {"start walk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimationState state(qztest::HeroData());
    qztest::EventLog log(state);
    c.act(state);
    EXPECT_EQ(log.lines, c.expected);
  }
}

// The state's and the entry's time scales multiply; a big frame on a loop completes once per pass.
TEST(AnimationStateTest, TimeScalesAndBigFrames) {
  AnimationState state(qztest::HeroData());
  qztest::EventLog log(state);
  state.set_timeScale(0.5f);
  auto entry = state.SetAnimation(0, "walk", true);
  entry->set_timeScale(2);
  state.Update(0.5f);
  EXPECT_FLOAT_EQ(entry->trackTime(), 0.5f);
  state.set_timeScale(1);
  state.Update(2.0f);  // 0.5 -> 4.5: four passes end, each with its event after it
  EXPECT_FLOAT_EQ(entry->animationTime(), 0.5f);
  EXPECT_EQ(log.lines,
            (Lines{"start walk", "event hit", "complete walk", "event hit", "complete walk",
                   "event hit", "complete walk", "event hit", "complete walk", "event hit"}));
}

// Bone poses at known times: translate adds to the setup pose, rotate adds degrees (reaching 90
// at 0.5 s and holding), children follow their parents, and the slot's quad follows its bone.
TEST(AnimationStateTest, BonePoseAtKnownTimes) {
  struct Case {
    float time;
    float armX, armY, armRotation;
    float handX, handY;  // world
  } cases[] = {
      {0, 10, 0, 90, 10, 5},
      {0.25f, 12.5f, -1, 135, 12.5f - 3.5355339f, -1 + 3.5355339f},
      {0.5f, 15, -2, 180, 10, -2},
      {1.5f, 15, -2, 180, 10, -2},  // looping: 1.5 s is 0.5 s into the second pass
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    auto data = qztest::HeroData();
    Skeleton skeleton(data);
    AnimationState state(data);
    state.SetAnimation(0, "walk", true);
    state.Update(c.time);
    ASSERT_TRUE(state.Apply(skeleton));
    skeleton.UpdateWorldTransform();
    const auto& arm = *skeleton.FindBone("arm");
    EXPECT_NEAR(arm.x, c.armX, 1e-4f);
    EXPECT_NEAR(arm.y, c.armY, 1e-4f);
    EXPECT_NEAR(arm.rotation, c.armRotation, 1e-4f);
    const auto& hand = *skeleton.FindBone("hand");
    EXPECT_NEAR(hand.worldX, c.handX, 1e-4f);
    EXPECT_NEAR(hand.worldY, c.handY, 1e-4f);
  }
  // At the setup pose the arm points up: the 20 x 10 box turns a quarter, its bottom-left corner
  // (-10, -5) lands at (15, -10).
  auto data = qztest::HeroData();
  Skeleton skeleton(data);
  engine::anim::SkeletonMesh mesh;
  skeleton.BuildMesh(mesh);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.indices.size(), 6u);
  EXPECT_NEAR(mesh.vertices[0].position.x, 15, 1e-4f);
  EXPECT_NEAR(mesh.vertices[0].position.y, -10, 1e-4f);
  // Other data poses nothing.
  Skeleton other(qztest::HeroData());
  EXPECT_FALSE(AnimationState(data).Apply(other));
}

}  // namespace
