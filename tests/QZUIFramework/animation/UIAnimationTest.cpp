// UIAnimation in simulated time (frames of 0.25 s on clips of 1 s): callbacks at a time and at
// the end, per-layer Play against PlayState, Forever events, speeds, sampling at a time, the
// creation steps and the errors for missing clips.
#include "QZUIFramework/animation/UIAnimation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Registration.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;
using engine::AnimationClip;
using engine::GameObject;

namespace {

constexpr auto kOnce = AnimationTrackEventType::Once;

// Makes a clip whose single curve runs from value 0 at time 0 to the value length at time length.
// The animated property therefore reads the same as the clip time, which lets tests check a pose
// against a time. The store takes ownership and the caller gets a plain pointer.
AnimationClip* Clip(const std::string& name, const std::string& property, float length = 1) {
  std::string error;
  const std::string l = std::to_string(length);
  auto data =
      engine::ParseAnimationClip(R"({"curves": [{"type": "Transform", "property": ")" + property +
                                     R"(", "keys": [[0, 0], [)" + l + ", " + l + "]]}]}",
                                 error);
  EXPECT_TRUE(data) << error;
  return engine::AssetStore::Add(std::make_unique<AnimationClip>(name, data));
}

class UIAnimationTest : public qztest::EngineTest {
 protected:
  // The base setup and the component registration come before any object is made. Both clips are
  // in place before UIAnimation is added, because the creation test expects its tracks right after
  // that.
  void SetUp() override {
    qztest::EngineTest::SetUp();
    engine::RegisterSceneComponentTypes();
    go = engine::RectTransform::CreateUIObject("Anim");
    auto* animation = go->AddComponent<engine::Animation>();
    // Added out of name order: tracks sort them.
    animation->AddClip(Clip("b", "localPosition.y"));
    animation->AddClip(Clip("a", "localPosition.x"));
    ui = go->AddComponent<UIAnimation>();
  }
  float X() const { return go->transform()->localPosition().x; }
  float Y() const { return go->transform()->localPosition().y; }
  // Pass only names of clips the object has, as the state is used without a null check.
  bool Playing(const char* name) { return ui->animation()->GetState(name)->enabled; }

  // Plain pointers to engine objects: once a test destroys go, neither may be used again.
  GameObject* go = nullptr;
  UIAnimation* ui = nullptr;
};

TEST_F(UIAnimationTest, CreationDisablesBothAndSortsTracksByName) {
  EXPECT_FALSE(ui->enabled());
  EXPECT_FALSE(ui->animation()->enabled());
  ASSERT_EQ(ui->tracks().size(), 2u);
  EXPECT_EQ(ui->tracks()[0].state->name(), "a");
  EXPECT_EQ(ui->IndexOf("b"), 1);
  EXPECT_EQ(ui->IndexOf("c"), -1);
  EXPECT_EQ(ui->tracks()[1].state->wrapMode, engine::WrapMode::Once);

  // A plain object: a rect transform and an empty engine animation come with it; a missing clip
  // entry is reported.
  GameObject* plain = GameObject::Create("Plain");
  auto* made = plain->AddComponent<UIAnimation>();
  EXPECT_NE(engine::RectTransform::Of(plain), nullptr);
  ASSERT_NE(made->animation(), nullptr);
  EXPECT_TRUE(made->tracks().empty());
  GameObject* holes = engine::RectTransform::CreateUIObject("Holes");
  // One empty entry beside a valid clip: the empty one is logged with the object's name and gets
  // no track, which leaves one.
  holes->AddComponent<engine::Animation>()->set_clipEntries({nullptr, Clip("c", "localScale.x")});
  ExpectLogged(engine::LogType::Error, "Animation列表存在空clip:Holes, 点击跳转到该动画组件");
  EXPECT_EQ(holes->AddComponent<UIAnimation>()->tracks().size(), 1u);
}

// The timing cases, each from a fresh Play: (frames of 0.25 s, the frame the callback runs in).
TEST_F(UIAnimationTest, CallbacksRunOnceInTheFrameTheirTimeIsReached) {
  // A frame advances the clip by 0.25 s times the speed, so time 0.5 is reached in frame 2 and the
  // 1 s clip ends in frame 4. At speed 2 each frame covers 0.5 s and the end comes in frame 2. A
  // callback at time 0 still waits for the first frame.
  struct Row {
    const char* what;
    float time;
    float speed;
    int callFrame;  // 0: never within 6 frames
    int endFrame;   // the frame after which "a" no longer plays
  } rows[] = {
      {"at 0.5", 0.5f, 1, 2, 4},
      {"at the end", UIAnimation::kClipEnd, 1, 4, 4},
      {"at 0", 0, 1, 1, 4},
      {"speed 2: ends after 0.5 s", UIAnimation::kClipEnd, 2, 2, 2},
      {"beyond the clip: never", 5, 1, 0, 4},
  };
  for (const Row& r : rows) {
    ui->SetSpeed(r.speed);
    // The callback captures these by reference and reads frame when it runs. During Play frame is
    // still 0, so a call made there would be recorded as 0 and fail the rows that expect a later
    // frame.
    int calls = 0, calledIn = 0, frame = 0;
    bool stoppedAtCall = false;
    float xAtCall = -1;
    ui->Play(
        "a", r.time,
        [&] {
          ++calls;
          calledIn = frame;
          stoppedAtCall = !Playing("a");
          xAtCall = X();
        },
        kOnce);
    EXPECT_TRUE(ui->enabled()) << r.what;
    int endedAfter = 0;
    for (frame = 1; frame <= 6; ++frame) {
      Step(1, 0.25f);
      // Keeps the first frame in which the clip was found stopped; later frames do not overwrite
      // it.
      if (!endedAfter && !Playing("a")) endedAfter = frame;
    }
    EXPECT_EQ(calls, r.callFrame ? 1 : 0) << r.what;
    EXPECT_EQ(calledIn, r.callFrame) << r.what;
    EXPECT_EQ(endedAfter, r.endFrame) << r.what;
    EXPECT_FALSE(ui->enabled()) << r.what << ": disables itself when nothing plays";
    if (r.time == UIAnimation::kClipEnd) {
      EXPECT_TRUE(stoppedAtCall) << r.what << ": the clip has stopped when its end callback runs";
      EXPECT_FLOAT_EQ(xAtCall, 1) << r.what << ": after the last pose";
    }
    // Starting from -1 shows that the method writes 0 to its argument even when it returns false.
    float t = -1;
    EXPECT_FALSE(ui->TryGetCurrentPlaybackTime(t));
    EXPECT_EQ(t, 0);
  }
}

TEST_F(UIAnimationTest, PlayDropsThePendingCallbackOfItsLayerPlayStateKeepsIt) {
  struct Row {
    const char* what;
    bool playState;
    int layerOfB;
    bool aStillCalled;
  } rows[] = {
      {"Play, same layer", false, 0, false},
      {"PlayState, same layer", true, 0, true},
      {"Play, other layer", false, 1, true},
  };
  for (const Row& r : rows) {
    // Moving b to layer 1 puts it out of reach of what Play clears on the layer of a.
    ui->animation()->GetState("b")->layer = r.layerOfB;
    bool aCalled = false, bCalled = false;
    // The callback of a is due at 0.75, but b starts when a is only at 0.25, so it is still
    // pending at that moment.
    ui->Play("a", 0.75f, [&] { aCalled = true; }, kOnce);
    Step(1, 0.25f);
    if (r.playState) ui->PlayState("b", 0.5f, [&] { bCalled = true; }, kOnce);
    else ui->Play("b", 0.5f, [&] { bCalled = true; }, kOnce);
    // No frame has run since b was started, so a clip that Play replaces must already be stopped
    // when the call returns.
    EXPECT_EQ(Playing("a"), r.aStillCalled) << r.what;
    // Six frames cover 1.5 s, enough for both 1 s clips to finish and for the component to disable
    // itself.
    Step(6, 0.25f);
    EXPECT_EQ(aCalled, r.aStillCalled) << r.what;
    EXPECT_TRUE(bCalled) << r.what;
    EXPECT_FALSE(ui->enabled()) << r.what;
  }
}

TEST_F(UIAnimationTest, ForeverFiresEveryFrameUntilTheClipStopsAndAThrowDoesNotStopTheOthers) {
  int forever = 0, after = 0;
  // The clip reaches 0.5 in frame 2 and ends in frame 4, which gives three calls; the last two of
  // the six frames add none. The throw from b also falls in frame 2, so the calls at 0.75 and 1
  // show that it did not end the event of a.
  ui->Play("a", 0.5f, [&] { ++forever; }, AnimationTrackEventType::Forever);
  ui->PlayState("b", 0.5f, [] { throw std::runtime_error("boom"); }, kOnce);
  ExpectLogged(engine::LogType::Exception, "boom");
  Step(6, 0.25f);
  EXPECT_EQ(forever, 3) << "frames at 0.5, 0.75 and 1";
  // A callback that plays another clip: it starts at once, and its own callback runs later.
  ui->Play("a", 0.25f, [&] { ui->PlayState("b", 0.25f, [&] { ++after; }, kOnce); }, kOnce);
  Step(1, 0.25f);
  EXPECT_TRUE(Playing("b"));
  Step(1, 0.25f);
  EXPECT_EQ(after, 1);
}

// A callback that destroys the animated object: the callbacks after it still run (and may throw).
TEST_F(UIAnimationTest, ACallbackMayDestroyItsObject) {
  bool later = false;
  ui->Play("a", 0.25f, [&] { engine::DestroyImmediate(go); }, kOnce);
  // Due in the same frame as the callback that destroys the object. It touches only a local of the
  // test, since go and ui are gone by then.
  ui->PlayState(
      "b", 0.25f,
      [&] {
        later = true;
        throw std::runtime_error("after the destroy");
      },
      kOnce);
  ExpectLogged(engine::LogType::Exception, "after the destroy");
  // The second frame checks that updating goes on with the object gone.
  Step(2, 0.25f);
  EXPECT_TRUE(later);
}

TEST_F(UIAnimationTest, StopsSpeedsAndSamplingAtATime) {
  // Both callbacks wait for the clip end and fail the test if they run, so stopping a clip must
  // also drop its callback.
  ui->Play("a", UIAnimation::kClipEnd, [] { FAIL() << "a stopped clip's callback ran"; }, kOnce);
  ui->PlayState("b", UIAnimation::kClipEnd, [] { FAIL() << "stopped by StopState"; }, kOnce);
  Step(1, 0.25f);
  float t = 0;
  EXPECT_TRUE(ui->TryGetCurrentPlaybackTime(t));
  EXPECT_FLOAT_EQ(t, 0.25f) << "the first playing clip by name";
  ui->StopState("b");
  EXPECT_FALSE(Playing("b"));
  ui->SetStateSpeed("a", 0.5f);
  Step(1, 0.25f);
  // The first frame gave 0.25 at full speed, the second adds 0.25 times 0.5, which makes 0.375.
  EXPECT_FLOAT_EQ(ui->animation()->GetState("a")->time, 0.375f);
  ui->Stop();
  // Eight frames are 2 s, or 1 s of clip time at half speed. That is more than the 0.625 s a had
  // left, so a callback still pending would have shown itself.
  Step(8, 0.25f);
  EXPECT_FALSE(ui->enabled());

  // Sampling applies the pose at once, without a frame, and leaves the clip neither playing nor
  // weighted.
  ui->Sample("b", 0.3f);
  EXPECT_FLOAT_EQ(Y(), 0.3f);
  EXPECT_FALSE(Playing("b"));
  EXPECT_EQ(ui->animation()->GetState("b")->weight, 0) << "weight put back";
  // An unknown clip throws here, while the calls in the table below log an error and return.
  EXPECT_THROW(ui->Sample("zz", 0.3f), std::invalid_argument);

  // The messages carry the object name, the call and its arguments, with numbers in short form, so
  // 2 appears without decimals.
  struct Missing {
    std::function<void()> call;
    const char* error;
  } missing[] = {
      {[&] { ui->Play("zz", 0.5f, {}, kOnce); },
       "GameObject: Anim, Animation: Play(zz, 0.5) - animation not found"},
      {[&] { ui->PlayState("zz", 2, {}, kOnce); },
       "GameObject: Anim, Animation: PlayState(zz, 2) - animation not found"},
      {[&] { ui->StopState("zz"); },
       "GameObject: Anim, Animation: StopState(zz) - animation not found"},
      {[&] { ui->SetStateSpeed("zz", 1.5f); },
       "GameObject: Anim, Animation: SetSpeedState(zz, 1.5) - animation not found"},
  };
  for (const Missing& m : missing) {
    ExpectLogged(engine::LogType::Error, m.error);
    m.call();
  }
  EXPECT_FALSE(ui->enabled()) << "a missing clip changes nothing";
}

}  // namespace
