// Golden pictures: small screens drawn headless and compared with the references in
// tests/fixtures/golden/ (QZ_UPDATE_GOLDEN=1 rewrites them after an intended change). They catch
// any change; the probes in UIRenderTest say what is right.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "RenderFixture.h"
#include "engine/render/Png.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"

using engine::Color;
using engine::Image;
using engine::Rect;
using qztest::Rgba;

namespace {

// Gives the tests a dark background and one bordered sprite to draw with.
class GoldenTest : public qztest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    engine::FrameRenderer::set_clearColor({0.11f, 0.12f, 0.15f, 1});
    // A 16 x 16 frame: a 4 px light border around a darker gradient.
    frame_tex_ = MakeTexture("frame", 16, 16, [](int x, int y) {
      const bool border = x < 4 || y < 4 || x >= 12 || y >= 12;
      if (border) return Rgba{230, 200, 120, 255};
      return Rgba{40 + x * 8, 60 + y * 8, 140, 255};
    });
    // The store takes ownership of the sprite; frame_ is a plain pointer for the tests to use.
    frame_ = engine::AssetStore::Add(
        std::make_unique<engine::Sprite>("frame", frame_tex_, Rect{0, 0, 16, 16}));
  }
  // Relies on Solid making an Image, since the cast is unchecked. The colour is white so that the
  // sprite's own colours show. Inside this class the name Sprite means this helper, which is why
  // the type is written engine::Sprite.
  Image* Sprite(const char* name, Rect r, engine::Transform* parent = nullptr) {
    auto* image = static_cast<Image*>(Solid(name, r, {1, 1, 1, 1}, parent));
    image->set_sprite(frame_);
    return image;
  }
  engine::Texture2D* frame_tex_ = nullptr;
  engine::Sprite* frame_ = nullptr;
};

TEST_F(GoldenTest, WindowWithAnImage) {
  engine::GameObject* window = Place("Window", {20, 15, 120, 90});
  Solid("Panel", {0, 0, 120, 90}, {0.25f, 0.27f, 0.33f, 1}, window->transform());
  // y runs upwards, so a title from 72 to 90 sits along the top edge of the 90 high panel.
  Solid("Title", {0, 72, 120, 18}, {0.4f, 0.45f, 0.6f, 1}, window->transform());
  Sprite("Icon", {10, 10, 48, 48}, window->transform());
  Solid("Button", {68, 10, 42, 20}, {0.2f, 0.6f, 0.3f, 1}, window->transform());
  Frame();
  ExpectMatchesGolden("window_image");
}

TEST_F(GoldenTest, SlicedFrame) {
  // With 4 px borders the corners keep their size and the 8 x 8 middle of the sprite is stretched
  // over the remaining 132 x 30.
  Image* sliced = Sprite("Sliced", {10, 10, 140, 38});
  sliced->set_type(Image::Type::Sliced);
  sliced->set_border({4, 4}, {4, 4});
  Image* hollow = Sprite("Hollow", {10, 80, 60, 30});
  hollow->set_type(Image::Type::Sliced);
  hollow->set_border({4, 4}, {4, 4});
  // Leaves out the middle piece, so the background shows through the frame.
  hollow->set_fillCenter(false);
  // No border is set, so the whole sprite repeats, light edge included. Neither 70 nor 30 is a
  // multiple of its 16 px.
  Image* tiled = Sprite("Tiled", {80, 80, 70, 30});
  tiled->set_type(Image::Type::Tiled);
  Image* framed = Sprite("TiledFrame", {10, 52, 140, 24});  // borders kept, the middle tiled
  framed->set_type(Image::Type::Tiled);
  framed->set_border({4, 4}, {4, 4});
  Frame();
  ExpectMatchesGolden("sliced_frame");
}

TEST_F(GoldenTest, FilledBarsAt37PercentWithEveryMethod) {
  const Image::FillMethod methods[] = {Image::FillMethod::Horizontal, Image::FillMethod::Vertical,
                                       Image::FillMethod::Radial90, Image::FillMethod::Radial180,
                                       Image::FillMethod::Radial360};
  // The bars are 28 wide and 31 apart, from x = 5 to x = 157, each over a grey back that shows the
  // unfilled part.
  for (int i = 0; i < 5; ++i) {
    Solid("Back", {5.0f + i * 31, 40, 28, 40}, {0.2f, 0.2f, 0.2f, 1});
    Image* bar = Sprite("Bar", {5.0f + i * 31, 40, 28, 40});
    bar->set_type(Image::Type::Filled);
    bar->set_fillMethod(methods[i]);
    // An amount that falls on no round position: 10.36 of the 28 across, 14.8 of the 40 upwards,
    // and 133.2 degrees of a full turn.
    bar->set_fillAmount(0.37f);
  }
  Frame();
  ExpectMatchesGolden("filled_037");
}

TEST_F(GoldenTest, MaskedList) {
  engine::GameObject* list = Place("List", {30, 10, 100, 100});
  list->AddComponent<engine::RectMask2D>();
  Solid("ListBack", {0, 0, 100, 100}, {0.18f, 0.2f, 0.25f, 1}, list->transform());
  // The rows are 120 wide and start at -10 in a list 100 wide, so they are cut by 10 on both
  // sides. Row 0 spans 85 to 105 and row 4 spans -11 to 9, so both are cut; row 5, from -35 to
  // -15, lies wholly outside.
  for (int i = 0; i < 6; ++i) {
    const float y = 85.0f - i * 24;  // the first row sticks out at the top, the last at the bottom
    Image* row = Sprite("Row", {-10, y, 120, 20}, list->transform());
    row->set_type(Image::Type::Sliced);
    row->set_border({4, 4}, {4, 4});
    // Green drops from 1 to 0.4 down the list, which makes rows in the wrong order visible.
    row->set_color({1, 1 - i * 0.12f, 1, 1});
  }
  Frame();
  ExpectMatchesGolden("masked_list");
}

TEST_F(GoldenTest, TwoCanvasesOverlappingBySortingOrder) {
  engine::Canvas* top =
      engine::RectTransform::CreateUIObject("Top")->AddComponent<engine::Canvas>();
  top->set_sortingOrder(10);
  Solid("Under", {20, 20, 90, 70}, {0.9f, 0.3f, 0.2f, 1});
  // Overlaps the other rectangle from x = 60 to 110 and y = 40 to 90. At an alpha of 0.8 the lower
  // one shows through there, so the picture depends on blending as well as on order.
  Solid("Over", {60, 40, 90, 70}, {0.2f, 0.5f, 0.9f, 0.8f}, top->transform());
  Frame();
  ExpectMatchesGolden("canvas_order");
}

TEST_F(GoldenTest, TextInLatinAndChineseWithAColourTag) {
  auto* text = Place("Label", {8, 40, 144, 60})->AddComponent<engine::Text>();
  text->set_fontSize(18);
  text->set_text("Hello, <color=#ff5050>红色的</color>\n世界 QZ");
  text->set_alignment(engine::TextAnchor::MiddleCenter);
  Frame();
  // Coloured glyph pixels on the first line, white ones on both.
  int red = 0, white = 0;
  // Scans the rows of the label's box. The tag's colour is (255, 80, 80), which passes the red
  // test and fails the white one; the dark background passes neither.
  for (int y = 40; y < 100; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgba p = At(x, y);
      red += p.r > 200 && p.g < 120;
      white += p.r > 200 && p.g > 200 && p.b > 200;
    }
  // The counts come before the picture is compared, so missing glyphs or an ignored tag are
  // reported as such.
  EXPECT_GT(red, 40);
  EXPECT_GT(white, 40);
  ExpectMatchesGolden("text_latin_chinese");
}

TEST_F(GoldenTest, AMismatchFailsAndLeavesTheFrameAndADifferencePicture) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path out =
      fs::path(::testing::TempDir()) / ("qz-golden-mismatch-" + std::to_string(::getpid()));
  fs::remove_all(out);
  // Must be set before the comparison below, which then puts its pictures in this folder.
  setenv("QZ_GOLDEN_OUT", out.string().c_str(), 1);
  Solid("Other", {0, 0, 40, 40}, {1, 1, 1, 1});  // not the picture of canvas_order
  Frame();
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // The interceptor collects the failure expected here instead of letting it fail this test. It
    // is gone at the end of the block, so the checks after it report normally.
    ExpectMatchesGolden("canvas_order");
  }
  // Cleared before the first assertion that can leave the test, so later tests don't inherit the
  // folder.
  unsetenv("QZ_GOLDEN_OUT");
  ASSERT_EQ(1, failures.size());
  const std::string message = failures.GetTestPartResult(0).message();
  // The message has to name the folder, so that whoever sees the failure can find the pictures.
  EXPECT_NE(message.find(out.string()), std::string::npos) << message;
  // Image rows count from the top while screen y runs upwards, so the check below reads row
  // kHeight - 10 to land in the white square at the bottom left. The factor 4 is the bytes per
  // pixel, red first.
  engine::ImageData diff;
  ASSERT_TRUE(engine::ReadPng((out / "canvas_order.diff.png").string(), diff));
  EXPECT_TRUE(fs::exists(out / "canvas_order.actual.png"));
  // Mismatches are red in the difference picture: the white square is one.
  EXPECT_EQ(255, diff.rgba[(static_cast<std::size_t>(kHeight - 10) * kWidth + 10) * 4]);
  fs::remove_all(out);
}

}  // namespace
