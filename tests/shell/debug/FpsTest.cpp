// The frame-rate meter: its layout on a 1080-wide screen, the shadow colour rule, the longest
// frames, the rate without divisions by zero, the list length and its drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/gui/GUI.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"
#include "shell/debug/Fps.h"

using QZ::Framework::Fps;

namespace {

class FpsTest : public qztest::EngineTest {
 protected:
  // Fixes both the resolution and the safe area, because the meter's layout depends on the two
  // together.
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(1080, 1920);
    engine::Screen::SetSafeArea({0, 0, 1080, 1920});
  }
  Fps* Meter() { return engine::GameObject::Create("Fps")->AddComponent<Fps>(); }
};

TEST_F(FpsTest, StartWithoutAMeterWarnsOnce) {
  Fps::StartFps();
  Fps::StartFps();
  // Two failed starts give one warning, and neither leaves the meter marked as started or shown.
  EXPECT_EQ(log_.CountContaining("no frame-rate meter"), 1);
  EXPECT_FALSE(Fps::isStarted());
  EXPECT_FALSE(Fps::needShow());
}

TEST_F(FpsTest, LayoutOnA1080WideScreen) {
  Fps* fps = Meter();
  EXPECT_EQ(Fps::instance(), fps);
  struct Case {
    engine::Vector2 position;
    engine::Rect safeArea;
    engine::Rect expected;
  };
  // Negative positions count from the far edge: x is 1080 - 162 - 20 = 898 and y is 1920 - 54 - 30
  // = 1836. The safe area's y is measured from the bottom, so an area 1800 high at y 50 leaves
  // 1920 - 50 - 1800 = 70 px at the top, and a position of 10 becomes 80.
  const std::vector<Case> cases = {
      {{10, 10}, {0, 0, 1080, 1920}, {10, 10, 162, 54}},
      {{-20, 10}, {0, 0, 1080, 1920}, {898, 10, 162, 54}},  // right edge 20 px left of the screen's
      {{10, -30}, {0, 0, 1080, 1920}, {10, 1836, 162, 54}},
      {{10, 10}, {0, 0, 1080, 1800}, {10, 130, 162, 54}},  // below a 120 px band at the top
      {{10, 10}, {0, 50, 1080, 1800}, {10, 80, 162, 54}},
  };
  for (const Case& c : cases) {
    engine::Screen::SetSafeArea(c.safeArea);
    fps->showPosition = c.position;
    // StartFps is called again for each case, as it works out the rectangles from the current
    // position and safe area.
    Fps::StartFps();
    EXPECT_EQ(fps->fontSize, 54);
    EXPECT_EQ(fps->showRect(), c.expected);
    const engine::Rect shadow{c.expected.x + 1, c.expected.y + 1, 162, 54};
    EXPECT_EQ(fps->baseShowRect(), shadow);
  }
  EXPECT_TRUE(Fps::isStarted());
}

TEST_F(FpsTest, ShadowColourRule) {
  Fps* fps = Meter();
  struct Case {
    engine::Color font;
    engine::Color shadow;
  };
  // The rule adds red, green and blue and leaves alpha out. Pure red sums to 1 and gets a white
  // shadow; 0.5 + 0.5 + 0.51 = 1.51 is above 1.5 and gets a black one.
  const std::vector<Case> cases = {
      {{1, 0, 0, 1}, engine::Color::white()},
      {{0.5f, 0.5f, 0.5f, 1}, engine::Color::white()},  // exactly 1.5 is not above it
      {{0.5f, 0.5f, 0.51f, 1}, engine::Color::black()},
      {{1, 1, 1, 1}, engine::Color::black()},
  };
  for (const Case& c : cases) {
    fps->fontColor = c.font;
    Fps::StartFps();
    EXPECT_EQ(fps->guiStyle().textColor, c.font);
    EXPECT_EQ(fps->baseGuiStyle().textColor, c.shadow);
    EXPECT_EQ(fps->baseGuiStyle().fontSize, 54);
  }
}

TEST_F(FpsTest, LongestFramesAndTheRate) {
  Fps* fps = Meter();
  Fps::StartFps();
  ASSERT_EQ(fps->exceptFrameList(), std::vector<float>(5, 0.0f));
  for (int i = 0; i < 10; ++i) fps->Tick(0.016f);
  EXPECT_EQ(fps->exceptFrameList(), std::vector<float>(5, 0.0f)) << "short frames never enter";
  // Six long frames compete for five places. The list is kept longest first, so 0.025 drops out
  // whatever the order of arrival.
  for (const float t : {0.03f, 0.05f, 0.04f, 0.025f, 0.035f, 0.1f}) fps->Tick(t);
  EXPECT_EQ(fps->exceptFrameList(), (std::vector<float>{0.1f, 0.05f, 0.04f, 0.035f, 0.03f}));

  // Shrinking cuts from the short end and keeps the longest frames.
  fps->set_exceptFrameCount(3);
  EXPECT_EQ(fps->exceptFrameList(), (std::vector<float>{0.1f, 0.05f, 0.04f}));
  ExpectLogged(engine::LogType::Error, "参数错误", 3);
  // Accepted counts run from 1 to 10000. A value outside is reported and leaves the previous count
  // in place.
  for (const int bad : {0, -1, 10001}) fps->set_exceptFrameCount(bad);
  EXPECT_EQ(fps->exceptFrameCount(), 3);
  fps->set_exceptFrameCount(10000);
  EXPECT_EQ(fps->exceptFrameList().size(), 10000u);

  // The rate over the refresh interval; an interval of 0 or frames of no time never divide by 0.
  fps->refreshInterval = 1;
  // Each pair of half-second ticks fills the interval of 1, so after four of them the frame count
  // starts afresh for the loop below.
  fps->Tick(0.5f);
  fps->Tick(0.5f);
  fps->Tick(0.5f);
  fps->Tick(0.5f);
  EXPECT_GT(fps->fps(), 0);
  for (const float interval : {0.0f, -1.0f}) {
    fps->refreshInterval = interval;
    // Frames of no time are counted but add no time, so the rate cannot be worked out yet. The
    // 0.25 s tick then closes the interval with three frames: 3 / 0.25 = 12.
    fps->Tick(0);
    fps->Tick(0);
    EXPECT_TRUE(std::isfinite(fps->fps()));
    fps->Tick(0.25f);
    EXPECT_FLOAT_EQ(fps->fps(), 12.0f) << "three frames in 0.25 s";
  }
}

TEST_F(FpsTest, DrawsTheRateTheFramesAndTheDeviceEachOverItsShadow) {
  Fps* fps = Meter();
  Step(1, 0.05f);  // not started: nothing measured, nothing drawn
  EXPECT_TRUE(engine::GUI::drawList().empty());
  fps->set_exceptFrameCount(2);
  Fps::StartFps();
  // Two frames of 0.05 s fill this interval exactly, which gives 2 / 0.1 = 20.0.
  fps->refreshInterval = 0.1f;
  Step(2, 0.05f);
  const auto list = engine::GUI::drawList();
  ASSERT_EQ(list.size(), 8u);  // (rate, two frames, device) x (shadow, text)
  EXPECT_EQ(list[1].text, "20.0");
  EXPECT_EQ(list[3].text, "0.050s");
  EXPECT_EQ(list[5].text, "0.050s");
  EXPECT_EQ(list[7].text, Fps::graphicApiName());
  // Each line takes two commands, with the shadow at the even index so that the text is painted
  // over it. Lines are 54 px apart, starting at y 10.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list[2 * i].text, list[2 * i + 1].text);
    EXPECT_EQ(list[2 * i + 1].rect.y, 10 + 54.0f * static_cast<float>(i));
    EXPECT_EQ(list[2 * i].rect.x, 11);
    EXPECT_EQ(list[2 * i].color, engine::Color::white());
    EXPECT_EQ(list[2 * i + 1].color, (engine::Color{1, 0, 0, 1}));
  }
  Fps::set_needShow(false);
  EXPECT_FALSE(Fps::needShow());
  Step();
  EXPECT_TRUE(engine::GUI::drawList().empty());
}

}  // namespace
