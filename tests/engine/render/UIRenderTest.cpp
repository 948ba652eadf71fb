// The UI drawn by the software renderer: pixel probes computed by hand (drawing order, fill edges,
// clipping, canvas sorting, hidden windows, group alpha) and the texture cache's lifetime.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/gui/GUI.h"
#include "engine/input/Camera.h"
#include "engine/render/UIRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "fixtures/AllocationCounter.h"

using engine::Color;
using engine::Image;
using engine::Rect;
using qztest::Rgba;

namespace {
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
const Rgba kBlack{0, 0, 0, 255};

class UIRenderTest : public qztest::RenderTest {};

TEST_F(UIRenderTest, LaterSiblingsDrawAboveAndNothingElseIsTouched) {
  Solid("Red", {10, 10, 60, 40}, kRed);
  Solid("Blue", {40, 30, 60, 40}, kBlue);
  Frame();
  EXPECT_EQ(ToRgba(kRed), At(15, 15));
  EXPECT_EQ(ToRgba(kBlue), At(50, 35));  // the overlap: blue came later
  EXPECT_EQ(ToRgba(kBlue), At(95, 65));
  EXPECT_EQ(kBlack, At(5, 5));
  EXPECT_EQ(kBlack, At(150, 110));
  // Edges are exact: a rect covers the pixels whose centres it contains.
  EXPECT_EQ(ToRgba(kRed), At(10, 10));
  EXPECT_EQ(kBlack, At(9, 10));
  EXPECT_EQ(ToRgba(kRed), At(39, 49));
  EXPECT_EQ(kBlack, At(39, 50));
}

TEST_F(UIRenderTest, FillEdgeOfABarAt37PercentIsWithinOnePixel) {
  struct Case {
    Image::FillMethod method;
    int origin;
  };
  const Case cases[] = {{Image::FillMethod::Horizontal, 0},
                        {Image::FillMethod::Horizontal, 1},
                        {Image::FillMethod::Vertical, 0},
                        {Image::FillMethod::Vertical, 1}};
  engine::Texture2D* white =
      MakeTexture("white", 4, 4, [](int, int) { return Rgba{255, 255, 255, 255}; });
  auto* sprite =
      engine::AssetStore::Add(std::make_unique<engine::Sprite>("white", white, Rect{0, 0, 4, 4}));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method) * 10 + c.origin);
    const bool horizontal = c.method == Image::FillMethod::Horizontal;
    const Rect bar = horizontal ? Rect{20, 50, 100, 10} : Rect{50, 10, 10, 100};
    auto* image = static_cast<Image*>(Solid("Bar", bar, kGreen));
    image->set_sprite(sprite);
    image->set_type(Image::Type::Filled);
    image->set_fillMethod(c.method);
    image->set_fillOrigin(c.origin);
    image->set_fillAmount(0.37f);
    Frame();
    // Count the lit pixels along the bar's middle line: 37 of 100.
    int lit = 0, first = -1;
    for (int i = 0; i < 100; ++i) {
      const Rgba p = horizontal ? At(20 + i, 55) : At(55, 10 + i);
      if (p == ToRgba(kGreen)) {
        ++lit;
        if (first < 0) first = i;
      }
    }
    EXPECT_NEAR(37, lit, 1);
    EXPECT_EQ(c.origin == 0 ? 0 : 100 - lit, first);  // from the origin's end, no gap
    engine::DestroyImmediate(image->gameObject());
  }
}

TEST_F(UIRenderTest, NoPixelOfAClippedChildLiesOutsideItsMask) {
  for (bool shaped : {false, true}) {
    SCOPED_TRACE(shaped ? "Mask" : "RectMask2D");
    engine::GameObject* list = Place("List", {30, 20, 80, 50});
    if (shaped) {
      list->AddComponent<Image>()->set_color({0, 0, 0, 1});
      list->AddComponent<engine::Mask>()->set_showMaskGraphic(false);
    } else {
      list->AddComponent<engine::RectMask2D>();
    }
    // Rows far larger than the list, one partly outside, one wholly outside (culled).
    Solid("Row0", {-40, 10, 200, 20}, kRed, list->transform());
    Solid("Row1", {-40, 40, 200, 30}, kGreen, list->transform());
    Solid("Row2", {-40, 200, 200, 30}, kBlue, list->transform());
    Frame();
    int inside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool in = x >= 30 && x < 110 && y >= 20 && y < 70;
        if (in) inside += At(x, y) != kBlack;
        else ASSERT_EQ(kBlack, At(x, y)) << "at " << x << "," << y;
      }
    EXPECT_EQ(80 * 20 + 80 * 10, inside);  // row 0 whole, row 1 cut at the list's top
    engine::DestroyImmediate(list);
  }
}

TEST_F(UIRenderTest, AShapedMaskShowsItsSubtreeOnlyWhereTheMaskSpriteCovers) {
  // A disc: opaque within 16 px of the centre of a 40 x 40 sprite, transparent outside.
  engine::Texture2D* disc = MakeTexture("disc", 40, 40, [](int x, int y) {
    const float dx = x + 0.5f - 20, dy = y + 0.5f - 20;
    return dx * dx + dy * dy <= 16 * 16 ? Rgba{255, 255, 255, 255} : Rgba{255, 255, 255, 0};
  });
  auto* sprite =
      engine::AssetStore::Add(std::make_unique<engine::Sprite>("disc", disc, Rect{0, 0, 40, 40}));
  engine::GameObject* holder = Place("Holder", {60, 40, 40, 40});
  auto* maskImage = holder->AddComponent<Image>();
  maskImage->set_sprite(sprite);
  auto* mask = holder->AddComponent<engine::Mask>();
  mask->set_showMaskGraphic(false);
  Solid("Inside", {-30, -30, 100, 100}, {1, 0, 0, 0.5f}, holder->transform());
  Frame();
  EXPECT_TRUE(Near({128, 0, 0, 255}, At(80, 60))) << At(80, 60);  // half red over black
  EXPECT_EQ(kBlack, At(61, 41));  // the rect's corner, outside the disc
  EXPECT_EQ(kBlack, At(98, 78));
  EXPECT_EQ(kBlack, At(55, 60));  // outside the rect
  EXPECT_TRUE(Near({128, 0, 0, 255}, At(80, 40 + 20 + 14)));
  EXPECT_EQ(kBlack, At(80, 40 + 20 + 18));
  // The mask graphic shown: it draws below its subtree, as usual.
  mask->set_showMaskGraphic(true);
  Frame();
  EXPECT_TRUE(Near({255, 128, 128, 255}, At(80, 60))) << At(80, 60);
}

TEST_F(UIRenderTest, OverlappingCanvasesDrawBySortingOrder) {
  engine::Canvas* other =
      engine::RectTransform::CreateUIObject("Other")->AddComponent<engine::Canvas>();
  Solid("Red", {20, 20, 80, 60}, kRed);
  Solid("Green", {60, 40, 80, 60}, kGreen, other->transform());
  for (int order : {5, -5}) {
    canvas_->set_sortingOrder(order);
    Frame();
    EXPECT_EQ(order > 0 ? ToRgba(kRed) : ToRgba(kGreen), At(80, 60)) << order;
    EXPECT_EQ(ToRgba(kRed), At(30, 30));
    EXPECT_EQ(ToRgba(kGreen), At(130, 90));
  }
}

TEST_F(UIRenderTest, AWindowMovedBehindTheCameraLeavesTheClearColour) {
  engine::GameObject* camGo = engine::GameObject::Create("UICamera");
  auto* cam = camGo->AddComponent<engine::Camera>();
  camGo->transform()->set_position({0, 0, -10});
  canvas_->set_renderMode(engine::RenderMode::ScreenSpaceCamera);
  canvas_->set_worldCamera(cam);
  engine::FrameRenderer::set_clearColor({0.2f, 0.3f, 0.4f, 1});
  engine::Graphic* back = Solid("Back", {0, 0, 160, 120}, kBlue);
  engine::GameObject* window = Place("Window", {40, 30, 80, 60});
  Solid("Panel", {0, 0, 80, 60}, kRed, window->transform());
  Frame();
  EXPECT_EQ(ToRgba(kRed), At(80, 60));
  window->transform()->set_localPosition({40, 30, -100000});
  engine::DestroyImmediate(back->gameObject());
  Frame();
  const Rgba clear = ToRgba({0.2f, 0.3f, 0.4f, 1});
  for (int y = 30; y < 90; ++y)
    for (int x = 40; x < 120; ++x) ASSERT_EQ(clear, At(x, y)) << x << "," << y;
}

TEST_F(UIRenderTest, CanvasGroupAlphaAndColourAlphaMultiply) {
  engine::GameObject* group = Place("Group", {0, 0, 160, 120});
  group->AddComponent<engine::CanvasGroup>()->set_alpha(0.5f);
  Solid("Half", {10, 10, 40, 40}, {1, 1, 1, 1}, group->transform());
  Solid("Quarter", {60, 10, 40, 40}, {1, 1, 1, 0.5f}, group->transform());
  Frame();
  EXPECT_NEAR(128, At(20, 20).r, 2);
  EXPECT_NEAR(64, At(70, 20).r, 2);
}

TEST_F(UIRenderTest, TexturesAreSampledRightSideUpAndFreedWithTheirImage) {
  // Top half red, bottom half blue, in texture space (y up).
  engine::Texture2D* tex = MakeTexture("halves", 8, 8, [](int, int y) {
    return y >= 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  });
  auto* raw = Place("Raw", {20, 20, 80, 80})->AddComponent<engine::RawImage>();
  raw->set_texture(tex);
  Frame();
  EXPECT_EQ(ToRgba(kRed), At(60, 90));
  EXPECT_EQ(ToRgba(kBlue), At(60, 30));
  EXPECT_EQ(1u, device_->cachedTextureCount());
  engine::DestroyImmediate(raw->gameObject());
  engine::DestroyImmediate(tex);
  Frame();  // the pixels go with the frame's graveyard; the next frame frees the texture
  Frame();
  EXPECT_EQ(0u, device_->cachedTextureCount());
}

TEST_F(UIRenderTest, TiledImagesRepeatTheSpriteOnceATile) {
  // A 10 x 10 sprite: left column of pixels red, the rest green; tiled over 35 px.
  engine::Texture2D* tex = MakeTexture("tile", 10, 10, [](int x, int) {
    return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
  });
  auto* sprite =
      engine::AssetStore::Add(std::make_unique<engine::Sprite>("tile", tex, Rect{0, 0, 10, 10}));
  auto* image = static_cast<Image*>(Solid("Tiles", {10, 10, 35, 10}, {1, 1, 1, 1}));
  image->set_sprite(sprite);
  image->set_type(Image::Type::Tiled);
  Frame();
  for (int x : {10, 20, 30, 40}) EXPECT_EQ(ToRgba(kRed), At(x, 15)) << x;
  for (int x : {15, 25, 35, 44}) EXPECT_EQ(ToRgba(kGreen), At(x, 15)) << x;
  EXPECT_EQ(kBlack, At(45, 15));
}

// Draws a GUI button over the whole UI.
class Overlay : public engine::Behaviour {
 public:
  void OnGUI() override { engine::GUI::Button({10, 10, 60, 30}, "OK"); }
};

TEST_F(UIRenderTest, TheImmediateModeGUIDrawsOverEveryCanvas) {
  canvas_->set_sortingOrder(1000);
  Solid("Top", {0, 0, 160, 120}, kRed);
  engine::GameObject::Create("Overlay")->AddComponent<Overlay>();
  Frame();
  // GUI rects are top-left based: the button covers y 10..40 from the top.
  const Rgba button = At(12, kHeight - 12);
  EXPECT_NE(ToRgba(kRed), button);
  EXPECT_LT(button.r, 120);
  EXPECT_EQ(ToRgba(kRed), At(12, kHeight - 45));
  // Its label in the middle: some light pixels.
  int light = 0;
  for (int y = kHeight - 40; y < kHeight - 10; ++y)
    for (int x = 10; x < 70; ++x) light += At(x, y).g > 180;
  EXPECT_GT(light, 5);
}

TEST_F(UIRenderTest, AFrameInASteadyStateAllocatesNothing) {
  engine::GameObject* list = Place("List", {10, 10, 100, 100});
  list->AddComponent<engine::RectMask2D>();
  for (int i = 0; i < 20; ++i)
    Solid("Row", {0, i * 6.0f, 100, 5}, {1, 1, 1, 0.5f}, list->transform());
  auto* label = Place("Label", {0, 0, 160, 40})->AddComponent<engine::Text>();
  label->set_text("Steady 稳定 <color=#ff0000>state</color>");
  engine::GameObject::Create("Overlay")->AddComponent<Overlay>();
  Frame();
  Frame();
  // The renderer's own work: traversal, order, glyphs and batches (what SDL does with them inside
  // its own renderer is SDL's).
  qztest::AllocationCounter allocations;
  allocations.Start();
  engine::FrameRenderer::uiRenderer()->Build();
  EXPECT_EQ(0u, allocations.Stop());
  EXPECT_GT(engine::FrameRenderer::uiRenderer()->batches().size(), 1u);
}

}  // namespace
