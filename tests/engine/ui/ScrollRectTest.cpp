#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EventSystemFixture.h"
#include "engine/core/Time.h"

using engine::ScrollRect;
using engine::Vector2;

namespace {
constexpr float kDt = 1.0f / 60;

// A vertical list: a 400 x 400 viewport at screen (100, 100) and a 400 x 1200 content whose top
// starts at the viewport's top (content y = -800 at the top of its travel, 0 at the bottom).
class ScrollRectTest : public qztest::UIEventTest {
 protected:
  void SetUp() override {
    UIEventTest::SetUp();
    auto* go = Box("scroll", nullptr, {100, 100, 400, 400});
    scroll_ = go->AddComponent<ScrollRect>();
    content_ = engine::RectTransform::Of(Box("content", go, {0, -800, 400, 1200}, false));
    scroll_->set_content(content_);
    scroll_->set_horizontal(false);
    scroll_->onValueChanged().AddListener([this](Vector2 v) { values_.push_back(v); });
    Step();
  }
  float y() const { return content_->anchoredPosition().y; }
  // Press at (300, 300), move by dy in `steps` frames, hold still `hold` frames, release.
  void Drag(float dy, int steps, int hold) {
    Down({300, 300});
    Step(1, kDt);
    for (int i = 1; i <= steps; ++i) {
      Move({300, 300 + dy * static_cast<float>(i) / static_cast<float>(steps)});
      Step(1, kDt);
    }
    Step(hold, kDt);
    Up({300, 300 + dy});
  }

  ScrollRect* scroll_ = nullptr;
  engine::RectTransform* content_ = nullptr;
  std::vector<Vector2> values_;
};
}  // namespace

TEST_F(ScrollRectTest, InertiaDecaysByTheDecelerationRatePerSecond) {
  scroll_->set_movementType(ScrollRect::MovementType::Unrestricted);
  scroll_->set_decelerationRate(0.135f);
  engine::Time::set_timeScale(0);  // the motion runs on unscaled time
  scroll_->set_velocity({0, 1000});
  float v = 1000;
  float travelled = 0;
  for (int frame = 0; frame < 600 && v != 0; ++frame) {
    const float before = y();
    Step(1, kDt);
    v *= std::pow(0.135f, kDt);
    if (std::abs(v) < 1) v = 0;
    travelled += v * kDt;
    ASSERT_NEAR(scroll_->velocity().y, v, 1e-2f) << "frame " << frame;
    ASSERT_NEAR(y() - before, v * kDt, 1e-3f) << "frame " << frame;
  }
  EXPECT_EQ(scroll_->velocity().y, 0) << "stops below 1 unit/s";
  EXPECT_NEAR(y() + 800, travelled, 0.05f);
  // Close to the continuous motion's v0 / -ln(rate) = 499.4, less the discrete steps and the stop.
  EXPECT_NEAR(travelled, 490.6f, 1);

  scroll_->set_velocity({0, 1000});
  scroll_->set_inertia(false);
  Step(1, kDt);
  EXPECT_EQ(scroll_->velocity().y, 0) << "without inertia nothing keeps moving";
  engine::Time::set_timeScale(1);
}

TEST_F(ScrollRectTest, AFlingCarriesOnInTheDirectionOfTheDrag) {
  scroll_->set_movementType(ScrollRect::MovementType::Unrestricted);
  Drag(120, 6, 0);  // 20 px per frame = 1200 px/s
  const float atRelease = y();
  EXPECT_FLOAT_EQ(atRelease, -800 + 120) << "the content follows the finger from the press point";
  Step(1, kDt);
  EXPECT_GT(scroll_->velocity().y, 600) << "the velocity followed the observed motion";
  const float v = scroll_->velocity().y;
  Step(1, kDt);
  EXPECT_NEAR(scroll_->velocity().y, v * std::pow(0.135f, kDt), 1e-2f);
  EXPECT_GT(y(), atRelease);
}

TEST_F(ScrollRectTest, ElasticDragRubberBandsAndSpringsBackWithinBounds) {
  // Pull the top of the content 200 px down past its bound, hold still, release.
  Drag(-200, 10, 30);
  // Rubber band: the content trails the bound by (1 - 1 / (200 * 0.55 / 400 + 1)) * 400 = 86.27.
  EXPECT_NEAR(y(), -800 - 86.27f, 0.05f);
  Step(1, kDt);  // the release
  float previous = y();
  for (int frame = 0; frame < 60; ++frame) {
    Step(1, kDt);
    ASSERT_GE(y(), previous - 1e-3f) << "moves back towards the bound, frame " << frame;
    ASSERT_LE(y(), -800 + 1e-3f) << "never past it, frame " << frame;
    previous = y();
  }
  EXPECT_NEAR(y(), -800, 0.5f) << "back within a second (elasticity 0.1 s)";
  EXPECT_NEAR(scroll_->verticalNormalizedPosition(), 1, 1e-3f);
}

TEST_F(ScrollRectTest, ClampedMovementNeverLeavesTheBounds) {
  scroll_->set_movementType(ScrollRect::MovementType::Clamped);
  // A fast drag far past the bottom end, released while moving.
  Down({300, 300});
  Step(1, kDt);
  for (int i = 1; i <= 20; ++i) {
    Move({300, 300 + 100.0f * static_cast<float>(i)});
    Step(1, kDt);
    ASSERT_GE(y(), -800);
    ASSERT_LE(y(), 0) << "frame " << i;
  }
  Up({300, 2300});
  for (int frame = 0; frame < 120; ++frame) {
    Step(1, kDt);
    ASSERT_LE(y(), 0);
  }
  EXPECT_NEAR(y(), 0, 1e-3f);
  EXPECT_EQ(scroll_->velocity().y, 0) << "motion into the bound ends there";

  // Wheel scrolling is clamped too.
  scroll_->set_scrollSensitivity(300);
  engine::Input::PushScroll({300, 300}, {0, 1});  // wheel up: the content moves down
  Step(1, kDt);
  EXPECT_NEAR(y(), -300, 1e-3f);
  engine::Input::PushScroll({300, 300}, {0, 5});
  Step(1, kDt);
  EXPECT_NEAR(y(), -800, 1e-3f);
}

TEST_F(ScrollRectTest, NormalizedPositionMapsTheTravelAndReportsChanges) {
  EXPECT_FLOAT_EQ(scroll_->verticalNormalizedPosition(), 1) << "content top at the viewport top";
  EXPECT_FLOAT_EQ(scroll_->horizontalNormalizedPosition(), 0) << "as wide as the viewport";
  values_.clear();
  scroll_->set_verticalNormalizedPosition(0.25f);
  EXPECT_FLOAT_EQ(y(), -200);
  Step(1, kDt);
  ASSERT_EQ(values_.size(), 1u);
  EXPECT_FLOAT_EQ(values_[0].y, 0.25f);
  Step(3, kDt);
  EXPECT_EQ(values_.size(), 1u) << "nothing moved: no event";

  // Content shorter than the viewport rests where its pivot puts it: here at the top.
  content_->set_pivot({0, 1});
  content_->set_sizeDelta({400, 100});
  content_->set_anchoredPosition({0, 400});
  Step(30, kDt);
  EXPECT_FLOAT_EQ(y(), 400) << "nothing to spring back from";
}
