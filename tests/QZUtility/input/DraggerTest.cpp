/*
 * Feeds pointer events to a dragger and checks whether they end as a click or as a drag, and where
 * the movement goes. The fixture sets up a camera and a collider that fills the screen, so the
 * test's pixel positions hit the surface. Each pointer helper queues one event and steps the
 * engine, and the dragger's callbacks append what they receive to vectors that the tests compare.
 * The click limit and the raycast check are static members of Dragger, so TearDown resets them for
 * the tests that follow.
 */
#include "QZUtility/input/Dragger.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/input/Camera.h"
#include "engine/input/Input.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;
using engine::GameObject;
using engine::Input;
using engine::Vector3;
using V = std::vector<Vector3>;

namespace {
// A screen-sized drag surface seen one pixel per unit, like the map's; events go through the real
// input queue, one frame per pointer event.
class DraggerTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(1080, 1920);
    GameObject* cam = GameObject::Create("camera");
    cam->transform()->set_localPosition({0, 0, -10});
    // The orthographic size is half the visible height: 2 * 960 units over 1920 pixels makes one
    // unit per pixel.
    cam->AddComponent<engine::Camera>()->set_orthographicSize(960);
    // With a limit of 10 the case table can sit just below it, at 9, and exactly on it.
    Dragger::clickLimitOffset = 10;
    target_ = GameObject::Create("MapContainer")->transform();
    dragger_ = MakeDragger();
  }
  void TearDown() override {
    Dragger::clickLimitOffset = 5;
    Dragger::IsRaycastBlocked = {};
    EngineTest::TearDown();
  }

  // Every dragger made here shares target_ and the four recording vectors, so a test that makes a
  // second one has to remove the first or both would answer the same events.
  Dragger* MakeDragger() {
    GameObject* surface = GameObject::Create("DragLayout");
    surface->AddComponent<engine::BoxCollider2D>()->set_size({1080, 1920});
    auto* d = surface->AddComponent<Dragger>();
    d->moveTarget = target_;
    d->clickProcess = Recorder(clicks_);
    d->dragBeginProcess = Recorder(begins_);
    d->dragEndProcess = Recorder(ends_);
    d->moveProcess = Recorder(moves_);
    return d;
  }
  static Dragger::Process Recorder(V& into) {
    // The vector is captured by reference, so it must outlive the dragger; the fixture's members
    // do.
    return Dragger::Process([&into](Vector3 v) { into.push_back(v); });
  }
  void Press(float x, float y) {
    Input::PushPointerDown({x, y});
    Step();
  }
  void Move(float x, float y) {
    Input::PushPointerMove({x, y});
    Step();
  }
  void Release(float x, float y) {
    Input::PushPointerUp({x, y});
    Step();
  }
  Vector3 targetPosition() const { return target_->localPosition(); }

  engine::Transform* target_ = nullptr;
  Dragger* dragger_ = nullptr;
  V clicks_, begins_, ends_, moves_;
};
}  // namespace

TEST_F(DraggerTest, MovementBelowTheLimitInBothAxesIsStillAClick) {
  struct Case {
    Vector3 sizeRate;
    float dx, dy;
    bool drags;
  };
  // Moving (9, 9) covers about 12.7 pixels but stays under 10 on each axis, so it is a click.
  // Reaching exactly 10 is already a drag. With a rate of 0.5, 19 pixels count as 9.5 and stay a
  // click; with a rate of 2, 5 pixels count as 10 and drag.
  const Case cases[] = {
      {{1, 1, 1}, 9, 0, false},        {{1, 1, 1}, 0, -9, false},
      {{1, 1, 1}, 9, 9, false},                                    // not the length
      {{1, 1, 1}, 10, 0, true},        {{1, 1, 1}, 3, -10, true},  // one axis is enough
      {{0.5f, 0.5f, 1}, 19, 0, false}, {{2, 2, 1}, 5, 0, true},    // scaled before the comparison
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "rate " << c.sizeRate.x << ", move (" << c.dx << ", " << c.dy << ")");
    clicks_.clear(), begins_.clear(), ends_.clear();
    dragger_->sizeRate = c.sizeRate;
    Press(100, 200);
    Move(100 + c.dx, 200 + c.dy);
    Release(100 + c.dx, 200 + c.dy);
    // Click and drag end both report the scaled press position, not the release: at rate 0.5 the
    // press at (100, 200) arrives as (50, 100, 0).
    const Vector3 pressScaled = Vector3::Scale({100, 200, 0}, c.sizeRate);
    if (c.drags) {
      EXPECT_TRUE(clicks_.empty());
      EXPECT_EQ(begins_.size(), 1u);
      EXPECT_EQ(ends_, V{pressScaled});
    } else {
      EXPECT_EQ(clicks_, V{pressScaled});
      EXPECT_TRUE(begins_.empty());
      EXPECT_TRUE(ends_.empty());
    }
  }
}

TEST_F(DraggerTest, ThreeStepDragBeginsOnceAndMovesTheTargetEveryStep) {
  Press(540, 960);
  Move(550, 960);
  EXPECT_EQ(begins_, (V{{10, 0, 0}}));
  // The target jumps by the whole offset in the frame the drag begins, so the distance covered
  // below the limit is not lost.
  EXPECT_EQ(targetPosition(), (Vector3{10, 0, 0}));
  Move(560, 960);
  EXPECT_EQ(targetPosition(), (Vector3{20, 0, 0}));
  Move(570, 960);
  EXPECT_EQ(targetPosition(), (Vector3{30, 0, 0}));
  EXPECT_EQ(begins_.size(), 1u);
  Release(570, 960);
  // The release was at x 570; the end callback gets the press position instead.
  EXPECT_EQ(ends_, (V{{540, 960, 0}}));
  EXPECT_TRUE(clicks_.empty());
  EXPECT_TRUE(moves_.empty()) << "with a target, movements go to the target only";
}

TEST_F(DraggerTest, WithoutATargetScaledStepsGoToMoveProcess) {
  dragger_->moveTarget = nullptr;
  dragger_->sizeRate = {0.5f, 2, 1};
  Press(100, 100);
  Move(120, 110);  // offset (10, 20): the drag begins and that is the first movement
  Move(124, 109);  // then each step's change since the last one
  EXPECT_EQ(begins_, (V{{10, 20, 0}}));
  // The first move is (20, 10) from the press, scaled by (0.5, 2) to (10, 20). The second is (4,
  // -1) from the first, scaled to (2, -2).
  EXPECT_EQ(moves_, (V{{10, 20, 0}, {2, -2, 0}}));
}

TEST_F(DraggerTest, BlockedPressIsIgnored) {
  std::vector<engine::Vector2> asked;
  bool blocked = true;
  // The static function refers to locals of this test, so no pointer event may follow the test
  // body until TearDown has replaced it.
  Dragger::IsRaycastBlocked = Dragger::RaycastBlockedFunction([&](engine::Vector2 p) {
    asked.push_back(p);
    return blocked;
  });
  Press(300, 400);
  Move(340, 400);
  Release(340, 400);
  // One question, with the press position, means that the moves and the release do not ask again.
  EXPECT_EQ(asked, (std::vector<engine::Vector2>{{300, 400}}));
  EXPECT_TRUE(clicks_.empty() && begins_.empty() && ends_.empty());
  EXPECT_EQ(targetPosition(), (Vector3{0, 0, 0}));

  blocked = false;
  // The same press now clicks, so the blocked one left no state behind.
  Press(300, 400);
  Release(300, 400);
  EXPECT_EQ(clicks_, (V{{300, 400, 0}}));
}

TEST_F(DraggerTest, DisabledDraggerKeepsThePressButIgnoresDragsAndRelease) {
  dragger_->set_enabled(false);
  Press(100, 100);
  Move(130, 100);
  EXPECT_TRUE(begins_.empty());
  dragger_->set_enabled(true);
  Move(140, 100);
  EXPECT_EQ(begins_, (V{{40, 0, 0}})) << "measured from the press made while disabled";
  dragger_->set_enabled(false);
  Release(140, 100);
  EXPECT_TRUE(ends_.empty());
}

TEST_F(DraggerTest, CallbackMayDestroyTheDraggersObject) {
  struct Case {
    const char* name;
    Dragger::Process Dragger::* slot;
    float moveTo;  // 0: no move before the release
  };
  const Case cases[] = {
      {"click", &Dragger::clickProcess, 0},
      {"drag begin", &Dragger::dragBeginProcess, 150},
      {"drag end", &Dragger::dragEndProcess, 150},
  };
  engine::DestroyImmediate(dragger_->gameObject());  // each case brings its own surface
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drag end case moves the shared target, and the position check below counts from zero.
    target_->set_localPosition({});
    Dragger* d = MakeDragger();
    int calls = 0;
    GameObject* surface = d->gameObject();
    d->*c.slot = Dragger::Process([surface, &calls](Vector3) {
      ++calls;
      engine::DestroyImmediate(surface);
    });
    const engine::Ref<Dragger> ref(d);
    Press(100, 100);
    if (c.moveTo != 0) Move(c.moveTo, 100);
    if (c.moveTo != 0) Move(c.moveTo + 10, 100);
    // The click case has no move event and releases at x 10 after a press at 100; the jump alone
    // must not turn the click into a drag.
    Release(c.moveTo + 10, 100);
    // The events after the destroying callback must not reach it a second time.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(log_.Count(engine::LogType::Exception), 0);
    if (c.slot == &Dragger::dragBeginProcess) {
      // The begin callback runs before that frame's movement is applied, so destroying the surface
      // there must also cancel the first 50 pixels.
      EXPECT_EQ(targetPosition(), (Vector3{0, 0, 0})) << "a destroyed dragger moves nothing more";
    }
  }
}
