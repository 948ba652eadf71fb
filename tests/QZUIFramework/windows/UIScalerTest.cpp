// The UI area: CalcUISize row by row with exact double results, bounds validation, and Init's
// scaler set-up (reference resolution, scale factor, centre rate).
#include "QZUIFramework/windows/UIScaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "QZUIFramework/windows/UIHierarchy.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/ui/CanvasScaler.h"
#include "QZUIFramework/sorting/UISceneFixture.h"

using namespace QZ::Framework;
using engine::Vector2;

namespace {

// Checks how the screen and the size rules become a UI area, a scaler set-up and a centre rate.
// The table tests call CalcUISize directly with nothing but a screen size or safe area, while the
// fixture tests build a scene, supply the rules as text and run the asynchronous Init to its end.
// Init depends on the text and the root being set first, which InitScaler does in one go. The
// parameterised tests at the end feed it bad rules and check that nothing was stored.
class UIScalerTest : public qztest::UISceneTest {
 protected:
  engine::Task<> InitScaler(std::string_view resolution = kDefaultResolution) {
    AddText(UIScaler::RESOLUTION_PATH, resolution);
    // Without a canvas the root is set to null rather than left at an earlier value.
    UIHierarchy::set_rootRT(canvas_ ? engine::RectTransform::Of(canvas_->gameObject()) : nullptr);
    return UIScaler::Init();
  }
};

// Differs from a plain device in reporting a top texture origin, which is what makes the centre
// rate flip.
class TopOriginDevice final : public engine::GraphicsDevice {
 public:
  std::string_view name() const override { return "top-origin fake"; }
  bool uvStartsAtTop() const override { return true; }
};

struct SizeCase {
  const char* why;
  float w, h;
  Vector2 minSize, maxSize;
  bool useMaxSize;
  // The part of the screen in use, in pixels, and the same area in canvas units. Both are doubles
  // so that rounding to float would show up.
  Vector2d screen, canvas;
};

}  // namespace

TEST(UIScalerCalcTest, EveryRowOfTheTableWithExactDoubleResults) {
  const Vector2 min1{1280, 720}, max1{1560, 720};  // the shipped rules
  // The ratio limits are min width / max height = 1280 / 960 = 1.33 and max width / min height =
  // 1560 / 720 = 2.17. Outside them the screen area is cut: 1000 x 1000 has ratio 1, so its height
  // becomes 1000 x 960 / 1280 = 750. Between them the whole screen is used and one canvas side
  // follows the ratio: 2000 x 1000 gives 720 x 2 = 1440 wide.
  const Vector2 min2{1280, 720}, max2{1560, 960};  // heights differ, so every row is reachable
  const SizeCase cases[] = {
      {"2400x1080 too wide", 2400, 1080, min1, max1, false, {2340, 1080}, {1560, 720}},
      {"1440x1080 too tall", 1440, 1080, min1, max1, false, {1440, 810}, {1280, 720}},
      {"1920x1080 exactly on 1280/720: last row",
       1920,
       1080,
       min1,
       max1,
       false,
       {1920, 1080},
       {1280, 720}},
      {"too tall", 1000, 1000, min2, max2, false, {1000, 750}, {1280, 960}},
      {"too wide, a ratio of thirds",
       3000,
       1000,
       min2,
       max2,
       false,
       {2166.6666666666665, 1000},
       {1560, 720}},
      {"useMaxSize, wider than max", 2000, 1000, min2, max2, true, {2000, 1000}, {1560, 780}},
      {"useMaxSize, not wider than max", 1500, 1000, min2, max2, true, {1500, 1000}, {1440, 960}},
      {"wider than min", 2000, 1000, min2, max2, false, {2000, 1000}, {1440, 720}},
      // 1280 / 1.5 in double; a float quotient would give 853.333313.
      {"otherwise", 1500, 1000, min2, max2, false, {1500, 1000}, {1280, 853.33333333333337}},
      // Ratios exactly on a bound fall to the next row.
      {"on the narrowest bound", 1280, 960, min2, max2, false, {1280, 960}, {1280, 960}},
      {"on the widest bound", 1560, 720, min2, max2, false, {1560, 720}, {1560, 720}},
      {"on maxSize's ratio with useMaxSize", 1560, 960, min2, max2, true, {1560, 960}, {1560, 960}},
  };
  for (const SizeCase& c : cases) {
    engine::Screen::SetResolution(static_cast<int>(c.w), static_cast<int>(c.h));
    Vector2d screen, canvas;
    // The maximum goes in before the minimum, the reverse of the order in SizeCase. Swapped
    // arguments would still compile, as both are Vector2.
    ASSERT_TRUE(UIScaler::CalcUISize(screen, canvas, c.maxSize, c.minSize, c.useMaxSize)) << c.why;
    // Exact comparison on purpose: a tolerance would hide a quotient computed in float.
    EXPECT_EQ(screen.x, c.screen.x) << c.why;
    EXPECT_EQ(screen.y, c.screen.y) << c.why;
    EXPECT_EQ(canvas.x, c.canvas.x) << c.why;
    EXPECT_EQ(canvas.y, c.canvas.y) << c.why;
  }
}

TEST(UIScalerCalcTest, BadBoundsAndAnEmptySafeAreaAreRefusedWithAReasonAndNoOutput) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* why;
    Vector2 minSize, maxSize;
    const char* reason;
  } cases[] = {
      {"zero", {0, 720}, {1560, 720}, "positive and finite"},
      {"negative", {1280, 720}, {1560, -720}, "positive and finite"},
      {"NaN", {nan, 720}, {1560, 720}, "positive and finite"},
      {"infinite", {1280, 720}, {inf, 720}, "positive and finite"},
      {"min > max", {1600, 720}, {1560, 720}, "min > max"},
  };
  engine::Screen::SetResolution(1920, 1080);
  for (const Case& c : cases) {
    // The value -1 is a marker no valid result can equal, so finding it afterwards proves that a
    // refused call left its outputs alone.
    Vector2d screen{-1, -1}, canvas{-1, -1};
    std::string error;
    EXPECT_FALSE(UIScaler::CalcUISize(screen, canvas, c.maxSize, c.minSize, false, &error))
        << c.why;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.why << ": " << error;
    EXPECT_EQ(screen, (Vector2d{-1, -1})) << c.why;
    EXPECT_EQ(canvas, (Vector2d{-1, -1})) << c.why;
  }
  // The last value is the height, so this area is 1920 wide and empty. The bounds passed below are
  // valid, which leaves the safe area as the reason for refusal.
  engine::Screen::SetSafeArea({0, 100, 1920, 0});
  Vector2d screen, canvas;
  std::string error;
  EXPECT_FALSE(UIScaler::CalcUISize(screen, canvas, {1560, 720}, {1280, 720}, false, &error));
  EXPECT_NE(error.find("safe area"), std::string::npos) << error;
}

TEST_F(UIScalerTest, InitSetsTheScalerSoTheScaleFactorIsScreenOverCanvasSize) {
  BuildScene(2400, 1080);
  auto init = InitScaler();
  ASSERT_TRUE(Finish(init));
  ASSERT_TRUE(init.IsCompletedSuccessfully()) << (init.IsFaulted() ? "faulted" : "");
  EXPECT_EQ(UIScaler::uiSize(), (Vector2{1560, 720}));
  auto* scaler = canvas_->GetComponent<engine::CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->uiScaleMode(), engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  EXPECT_EQ(scaler->screenMatchMode(), engine::CanvasScaler::ScreenMatchMode::Expand);
  // The reference covers the full screen, not just the used 2340 pixels. Expand takes the smaller
  // of 2400 / 1600 and 1080 / 720; both are 1.5, the same as 2340 / 1560.
  EXPECT_EQ(scaler->referenceResolution(), (Vector2{1600, 720}));  // (1560 x 2400 / 2340, 720)
  EXPECT_EQ(scaler->referencePixelsPerUnit(), 100);
  EXPECT_FLOAT_EQ(canvas_->scaleFactor(), 2340.0f / 1560.0f);
  EXPECT_EQ(UIScaler::uiCenterRate(), (Vector2{0.5f, 0.5f}));
}

// In the 1440 x 1080 row 810 of the 1080 pixels are used, so the reference height is 720 x 1080 /
// 810 = 960, and both axes give a scale of 1.125.
TEST_F(UIScalerTest, TheThreeScreensGiveExactFloatSizesAndAScaleOfScreenOverCanvas) {
  const struct {
    int w, h;
    Vector2 uiSize, reference;
    float scale;  // uiScreenSize / uiCanvasSize
  } cases[] = {
      {2400, 1080, {1560, 720}, {1600, 720}, 2340.0f / 1560.0f},
      {1440, 1080, {1280, 720}, {1280, 960}, 1440.0f / 1280.0f},  // = 810 / 720
      {1920, 1080, {1280, 720}, {1280, 720}, 1.5f},
  };
  BuildScene(1920, 1080);
  for (const auto& c : cases) {
    engine::Screen::SetResolution(c.w, c.h);
    // Init runs again for each screen on the same canvas and must replace the earlier values;
    // unlike UIManager::Init it does not stop at the first run.
    auto init = InitScaler();
    ASSERT_TRUE(Finish(init)) << c.w;
    ASSERT_TRUE(init.IsCompletedSuccessfully()) << c.w;
    EXPECT_EQ(UIScaler::uiSize(), c.uiSize) << c.w;
    EXPECT_EQ(canvas_->GetComponent<engine::CanvasScaler>()->referenceResolution(), c.reference)
        << c.w;
    EXPECT_FLOAT_EQ(canvas_->scaleFactor(), c.scale) << c.w;
  }
}

TEST_F(UIScalerTest, CentreRateIsTheSafeAreaCentreAndFlipsOnATopOriginDevice) {
  BuildScene(1080, 2000);
  engine::Screen::SetSafeArea({0, 100, 1080, 1800});  // centre (540, 1000)
  auto init = InitScaler();
  ASSERT_TRUE(Finish(init));
  ASSERT_TRUE(init.IsCompletedSuccessfully());
  // A centre of 0.5 reads the same flipped or not, so this half cannot show the flip; the
  // off-centre area below can.
  EXPECT_EQ(UIScaler::uiCenterRate(), (Vector2{0.5f, 0.5f}));

  // A centre at 40 % of the height reads 60 % where textures start at the top.
  engine::Screen::SetSafeArea({0, 0, 1080, 1600});  // centre y 800 of 2000
  TopOriginDevice fake;
  const engine::GraphicsDevice* previous = engine::GraphicsDevice::SetCurrent(&fake);
  // Calls Init directly, since the text and the root are still set from the first run.
  auto again = UIScaler::Init();
  // Copies of a task share its state, so finishing the copy also completes the one checked below.
  engine::Task<> copy = again;
  const bool finished = Finish(copy);
  // Restored before any ASSERT, because a failing ASSERT leaves the function at once and the
  // current device would then point at the destroyed local fake.
  engine::GraphicsDevice::SetCurrent(previous);
  ASSERT_TRUE(finished);
  ASSERT_TRUE(again.IsCompletedSuccessfully());
  EXPECT_FLOAT_EQ(UIScaler::uiCenterRate().y, 0.6f);
}

// One case per test: the resource manager keeps the text it read for the life of the process.
struct FailCase {
  // Also becomes the test's name suffix, so it may hold only letters, digits and underscores.
  const char* why;
  const char* resolution;  // null: no file
  // A part of the expected exception text, not the whole message.
  const char* reason;
};
class UIScalerFailTest : public UIScalerTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(UIScalerFailTest, InitFailsWithAClearErrorAndStoresNothing) {
  const FailCase& c = GetParam();
  BuildScene(1920, 1080);
  // A null resolution registers no file and an empty string registers an empty one. Both end in
  // the same reason, but the missing file also logs a load error. InitScaler is not used here
  // because it always adds a text.
  if (c.resolution) AddText(UIScaler::RESOLUTION_PATH, c.resolution);
  else ExpectLogged(engine::LogType::Error, "载入资源(Data/cfgjson/resolution)失败");
  UIHierarchy::set_rootRT(engine::RectTransform::Of(canvas_->gameObject()));
  auto init = UIScaler::Init();
  ASSERT_TRUE(Finish(init));
  ASSERT_TRUE(init.IsFaulted());
  try {
    std::rethrow_exception(init.Exception());
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
  }
  // Still the starting value, and no scaler component was added: the rules are checked before
  // anything is written.
  EXPECT_EQ(UIScaler::uiSize(), (Vector2{0, 0}));
  EXPECT_EQ(canvas_->GetComponent<engine::CanvasScaler>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    BadRules, UIScalerFailTest,
    ::testing::Values(
        FailCase{"missing", nullptr, "fewer than two numbers"},
        FailCase{"empty", "", "fewer than two numbers"},
        FailCase{"one_number", R"({"minResolution": [1280], "maxResolution": [1560, 720]})",
                 "fewer than two numbers"},
        FailCase{"zero_bound", R"({"minResolution": [0, 720], "maxResolution": [1560, 720]})",
                 "positive and finite"},
        FailCase{"min_above_max", R"({"minResolution": [1600, 720], "maxResolution": [1560, 720]})",
                 "min > max"}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.why); });
