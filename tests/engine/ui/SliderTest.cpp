/*
 * Drives a slider through its setters and through simulated pointer input, and checks the value,
 * the change events and the fill's anchors. The fixture builds a bar of known screen position, so
 * a pointer x converts to a value by hand, and a listener collects the reported values in order.
 * Pointer events are only queued by the fixture's calls, so a frame has to be stepped before the
 * value is read.
 */
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EventSystemFixture.h"

using engine::Slider;
using engine::Vector2;

namespace {
class SliderTest : public qztest::UIEventTest {
 protected:
  void SetUp() override {
    UIEventTest::SetUp();
    // A 400 x 40 bar from screen x 100 to 500; the fill and the handle live inside it.
    auto* go = Box("slider", nullptr, {100, 100, 400, 40});
    slider_ = go->AddComponent<Slider>();
    fill_ = engine::RectTransform::Of(Box("fill", go, {0, 0, 0, 0}, false));
    slider_->set_fillRect(fill_);
    slider_->onValueChanged().AddListener([this](float v) { values_.push_back(v); });
  }
  Slider* slider_ = nullptr;
  engine::RectTransform* fill_ = nullptr;
  std::vector<float> values_;
};
}  // namespace

// Rounding and clamping must agree: in 0.5..3.5 the input 0.6 becomes 1 and 3.4 becomes 3, both
// whole and in range. The inverted range 10..0 settles 20 at 10, and NaN ends at 0.
TEST_F(SliderTest, ValuesAreClampedToTheRangeAndRoundedForWholeNumbers) {
  struct Case {
    float min, max;
    bool whole;
    float set, expected;
  };
  const Case cases[] = {
      {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 2, 1},         {0, 1, false, -1, 0},
      {0, 10, true, 3.4f, 3},      {0, 10, true, 3.5f, 4},      {0, 10, true, 12.7f, 10},
      {-5, 5, true, -7, -5},       {0.5f, 3.5f, true, 0.6f, 1}, {0.5f, 3.5f, true, 3.4f, 3},
      {10, 0, false, 20, 10},      {0, 1, false, NAN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) +
                 (c.whole ? " whole, " : ", ") + std::to_string(c.set));
    slider_->SetValueWithoutNotify(0);
    slider_->set_minValue(c.min);
    slider_->set_maxValue(c.max);
    slider_->set_wholeNumbers(c.whole);
    // Set last, because the value is clamped and rounded under the range and mode in force at that
    // moment.
    slider_->set_value(c.set);
    EXPECT_EQ(slider_->value(), c.expected);
  }
}

TEST_F(SliderTest, ChangingTheRangeReclampsAndEventsComeOnlyOnChange) {
  slider_->set_maxValue(10);
  slider_->set_value(8);
  slider_->set_value(8);
  slider_->set_maxValue(5);
  EXPECT_EQ(slider_->value(), 5);
  slider_->set_wholeNumbers(true);  // 5 is whole already
  slider_->set_normalizedValue(0.5f);
  EXPECT_EQ(slider_->value(), 3) << "2.5 rounds to the nearest whole";
  // The second 8 and the switch to whole numbers leave the value alone and add no entry. Lowering
  // the maximum does, since it pulls 8 down to 5.
  EXPECT_EQ(values_, (std::vector<float>{8, 5, 3}));
  EXPECT_FLOAT_EQ(slider_->normalizedValue(), 0.6f);
  EXPECT_FLOAT_EQ(fill_->anchorMax().x, 0.6f) << "the fill covers 0..normalizedValue";
  EXPECT_FLOAT_EQ(fill_->anchorMin().x, 0);
}

TEST_F(SliderTest, PressAndDragAlongTheRectSetTheValue) {
  slider_->set_maxValue(100);
  // x 200 is 100 into a width of 400, so the value is 25. Two pixels more give 102 / 400 = 25.5
  // per cent.
  Down({200, 120});  // a quarter of the way along
  Step();
  EXPECT_FLOAT_EQ(slider_->value(), 25);
  Move({202, 120});  // follows from the first pixel: the slider opts out of the drag threshold
  Step();
  EXPECT_FLOAT_EQ(slider_->value(), 25.5f);
  Move({900, 500});  // past the end: clamps
  Step();
  EXPECT_FLOAT_EQ(slider_->value(), 100);
  Up({900, 500});
  Step();

  slider_->set_direction(Slider::Direction::RightToLeft);
  // Measured from the right end, x 200 lies three quarters along, hence 75. Press and release
  // share one frame, and the press still counts.
  Down({200, 120});
  Up({200, 120});
  Step();
  EXPECT_FLOAT_EQ(slider_->value(), 75);
  EXPECT_FLOAT_EQ(fill_->anchorMin().x, 0.25f) << "reversed: the fill grows from the right";
  EXPECT_FLOAT_EQ(fill_->anchorMax().x, 1);

  slider_->set_interactable(false);
  // If the slider still reacted, this press would set 25.
  Down({400, 120});
  Up({400, 120});
  Step();
  EXPECT_FLOAT_EQ(slider_->value(), 75);
}
