// Canvases: scaler modes on wide and standard screens, nesting, camera placement, sorting layers.
#include "engine/ui/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Screen.h"
#include "engine/input/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/SortingLayer.h"
#include "fixtures/EngineFixture.h"

using engine::Canvas;
using engine::CanvasScaler;
using engine::GameObject;
using engine::RectTransform;
using engine::RenderMode;
using engine::Screen;
using engine::SortingLayer;
using engine::Vector2;
using engine::Vector3;

namespace {

class CanvasTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Set before a test makes its canvases, so that a root canvas without a scaler starts at 1920
    // x 1080 units.
    Screen::SetResolution(1920, 1080);
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The resolution is static state that outlives the fixture; left as it is, it would carry over
    // into later tests. It is put back after the base class has finished its own teardown.
    Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
  }
  // With no parent the result is a root canvas, sized by the screen; with a canvas as parent it is
  // a nested one.
  Canvas* MakeCanvas(const char* name, engine::Transform* parent = nullptr) {
    return RectTransform::CreateUIObject(name, parent)->AddComponent<Canvas>();
  }
};

// The size is in canvas units, that is, screen pixels divided by the scale factor when the canvas
// is an overlay.
Vector2 SizeOf(const Canvas* c) {
  return {c->rectTransform()->rect().width, c->rectTransform()->rect().height};
}

TEST_F(CanvasTest, ScalerModesOnStandardAndWideScreens) {
  using Mode = CanvasScaler::ScaleMode;
  using Match = CanvasScaler::ScreenMatchMode;
  // Reference 1920 x 1080. A 2400 x 1080 screen is 1.25 times wider and as tall.
  const float mid = std::sqrt(1.25f);  // 2 ^ (0.5 * log2 1.25 + 0.5 * log2 1)
  // At 2400 the width ratio is 2400 / 1920 = 1.25 and the height ratio is 1. Match 0 follows the
  // width and 1 the height; 0.5 averages their logarithms, giving about 1.118. Expand takes the
  // smaller ratio, 1, and Shrink the larger, 1.25. ConstantPixelSize ignores both.
  struct Case {
    Mode mode;
    Match match;
    float matchValue;
    int screenW;
    float scale;
  } cases[] = {
      {Mode::ConstantPixelSize, Match::MatchWidthOrHeight, 0, 1920, 1},
      {Mode::ConstantPixelSize, Match::MatchWidthOrHeight, 0, 2400, 1},
      {Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0, 1920, 1},
      {Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0, 2400, 1.25f},
      {Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 1, 2400, 1},
      {Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.5f, 2400, mid},
      {Mode::ScaleWithScreenSize, Match::Expand, 0, 1920, 1},
      {Mode::ScaleWithScreenSize, Match::Expand, 0, 2400, 1},
      {Mode::ScaleWithScreenSize, Match::Shrink, 0, 1920, 1},
      {Mode::ScaleWithScreenSize, Match::Shrink, 0, 2400, 1.25f},
  };
  Canvas* root = MakeCanvas("Root");
  auto* scaler = root->gameObject()->AddComponent<CanvasScaler>();
  scaler->set_referenceResolution({1920, 1080});
  // A nested canvas with a 100 x 100 image: its size on screen is 100 * the root's factor.
  Canvas* nested = MakeCanvas("Nested", root->transform());
  GameObject* box = RectTransform::CreateUIObject("Box", nested->transform());
  RectTransform::Of(box)->set_sizeDelta({100, 100});

  // One scaler serves all the cases. Each pass sets the screen width, mode, match and match value
  // again, so nothing carries over from the case before.
  for (const Case& c : cases) {
    Screen::SetResolution(c.screenW, 1080);
    scaler->set_uiScaleMode(c.mode);
    scaler->set_screenMatchMode(c.match);
    scaler->set_matchWidthOrHeight(c.matchValue);
    // A new resolution reaches the canvas with the canvas update, so a frame has to run before
    // anything is measured.
    Step();
    const std::string label = std::to_string(static_cast<int>(c.mode)) + "/" +
                              std::to_string(static_cast<int>(c.match)) + "/" +
                              std::to_string(c.matchValue) + "@" + std::to_string(c.screenW);
    EXPECT_NEAR(c.scale, root->scaleFactor(), 1e-5f) << label;
    // At a factor of 1.25 the 2400 x 1080 screen becomes 1920 x 864 canvas units.
    EXPECT_NEAR(c.screenW / c.scale, SizeOf(root).x, 1e-2f) << label;
    EXPECT_NEAR(1080 / c.scale, SizeOf(root).y, 1e-2f) << label;
    EXPECT_NEAR(c.scale, nested->scaleFactor(), 1e-5f) << label;
    Vector3 corners[4];
    RectTransform::Of(box)->GetWorldCorners(corners);
    // Corners 0 and 2 are opposite each other, so their x values differ by the box's width: 125
    // pixels at a factor of 1.25.
    EXPECT_NEAR(100 * c.scale, corners[2].x - corners[0].x, 1e-2f) << label;
    // The overlay canvas is centred on the screen.
    EXPECT_NEAR(c.screenW / 2.0f, (corners[0].x + corners[2].x) / 2, 1e-2f) << label;
  }
}

TEST_F(CanvasTest, ConstantPixelAndPhysicalSize) {
  Canvas* root = MakeCanvas("Root");
  auto* scaler = root->gameObject()->AddComponent<CanvasScaler>();
  // Takes effect at once, with no frame in between: 1920 / 2 = 960 and 1080 / 2 = 540.
  scaler->set_scaleFactor(2);
  EXPECT_EQ((Vector2{960, 540}), SizeOf(root));
  scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ConstantPhysicalSize);
  // Back to 1, so that the factor of 2 expected below can come only from the dpi, 192 / 96.
  scaler->set_scaleFactor(1);
  Screen::set_dpi(192);  // twice the 96-dpi reference
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(2, root->scaleFactor());
  // The dpi is static and this fixture's TearDown restores just the resolution, so the test puts
  // the dpi back itself.
  Screen::set_dpi(Screen::kDefaultDpi);
  // Without a scaler the canvas is one unit per pixel again.
  engine::DestroyImmediate(scaler);
  EXPECT_EQ((Vector2{1920, 1080}), SizeOf(root));
}

TEST_F(CanvasTest, ScreenResizeShowsUpAfterTheCanvasUpdate) {
  Canvas* root = MakeCanvas("Root");
  EXPECT_EQ((Vector2{1920, 1080}), SizeOf(root));
  Screen::SetResolution(2400, 1080);
  // Still the old size: changing the resolution does not lay out the canvas by itself. A forced
  // update or a frame does.
  EXPECT_EQ((Vector2{1920, 1080}), SizeOf(root));
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ((Vector2{2400, 1080}), SizeOf(root));
  Screen::SetResolution(800, 600);
  Step();
  EXPECT_EQ((Vector2{800, 600}), SizeOf(root));
}

TEST_F(CanvasTest, CameraCanvasSitsAtPlaneDistanceScaledToTheView) {
  GameObject* camGo = GameObject::Create("UICamera");
  camGo->transform()->set_localPosition({0, 0, -10});
  auto* cam = camGo->AddComponent<engine::Camera>();
  cam->set_orthographicSize(5);  // 10 world units over 1080 pixels
  Canvas* canvas = MakeCanvas("UICanvas");
  canvas->set_renderMode(RenderMode::ScreenSpaceCamera);
  canvas->set_worldCamera(cam);
  canvas->set_planeDistance(100);

  RectTransform* rt = canvas->rectTransform();
  // The rect stays in pixels even though the view is 10 world units high; the transform's scale
  // does the shrinking.
  EXPECT_EQ((Vector2{1920, 1080}), SizeOf(canvas));
  const Vector3 pos = rt->position();
  EXPECT_NEAR(0, pos.x, 1e-4f);
  // The camera's z of -10 plus the plane distance of 100.
  EXPECT_NEAR(90, pos.z, 1e-4f);
  // One canvas unit is 10 / 1080, about 0.00926 world units. The tolerance is far tighter than
  // elsewhere because the value itself is so small.
  EXPECT_NEAR(10.0f / 1080, rt->lossyScale().x, 1e-7f);
  EXPECT_EQ(cam, canvas->eventCamera());

  // Screen points map to canvas units through the camera.
  Vector2 local;
  // The screen's top right corner. Local points are measured from the canvas centre, so it maps to
  // half the size, (960, 540).
  ASSERT_TRUE(engine::ScreenPointToLocalPointInRectangle(*rt, {1920, 1080}, cam, local));
  EXPECT_NEAR(960, local.x, 1e-2f);
  EXPECT_NEAR(540, local.y, 1e-2f);
  Vector3 world;
  // The middle of the top edge, which lies one orthographic size, 5 units, above the camera's y of
  // 0.
  ASSERT_TRUE(engine::ScreenPointToWorldPointInRectangle(*rt, {960, 1080}, cam, world));
  EXPECT_NEAR(5, world.y, 1e-4f);
  EXPECT_NEAR(90, world.z, 1e-4f);

  // Hidden windows sit 100000 canvas units back: about 926 world units behind the camera.
  GameObject* hidden = RectTransform::CreateUIObject("Hidden", rt);
  // The offset starts from the canvas plane at z 90. 100000 * 10 / 1080 is about 926, which puts
  // the object at a z of about -836, well below the camera's -10.
  RectTransform::Of(hidden)->set_anchoredPosition3D({0, 0, -100000});
  EXPECT_LT(RectTransform::Of(hidden)->position().z, camGo->transform()->position().z);

  // Moving the camera moves the canvas with the next update.
  camGo->transform()->set_localPosition({3, 0, -10});
  Step();
  EXPECT_NEAR(3, rt->position().x, 1e-4f);
}

TEST_F(CanvasTest, NestedCanvasInheritsSortingUnlessItOverrides) {
  Canvas* root = MakeCanvas("Root");
  root->set_sortingLayerName("UI");
  root->set_sortingOrder(7);
  Canvas* nested = MakeCanvas("Nested", root->transform());
  // Stored but without effect for now: until overrideSorting is on, the nested canvas reports the
  // root's order of 7.
  nested->set_sortingOrder(30);
  EXPECT_TRUE(root->isRootCanvas());
  EXPECT_FALSE(nested->isRootCanvas());
  EXPECT_EQ(root, nested->rootCanvas());
  EXPECT_EQ(7, nested->sortingOrder());
  EXPECT_EQ("UI", nested->sortingLayerName());
  nested->set_overrideSorting(true);
  EXPECT_EQ(30, nested->sortingOrder());
  // The override covers the layer as well as the order. No layer was ever set on the nested
  // canvas, so it falls from the inherited "UI" to "Default".
  EXPECT_EQ("Default", nested->sortingLayerName());
  // Leaving the root makes it a root canvas, placed on its own.
  nested->transform()->SetParent(nullptr);
  EXPECT_TRUE(nested->isRootCanvas());
  EXPECT_EQ((Vector2{1920, 1080}), SizeOf(nested));
}

TEST_F(CanvasTest, ARootCanvasMovedUnderACanvasGetsItsOwnRectBack) {
  Canvas* root = MakeCanvas("Root");
  // As a template instance made at the scene root: its values are read before it is enabled.
  GameObject* wnd = RectTransform::CreateUIObject("Wnd");
  RectTransform* rt = RectTransform::Of(wnd);
  rt->set_anchorMin({0.5f, 1});
  rt->set_anchorMax({0.5f, 1});
  rt->set_pivot({0.5f, 1});
  rt->set_sizeDelta({800, 500});
  rt->set_anchoredPosition({10, -20});
  rt->set_localScale({2, 2, 1});
  // As a root, the canvas takes over the rect and the screen size replaces the 800 x 500 set
  // above. Those values must be kept somewhere, since the moves below expect them back.
  wnd->AddComponent<Canvas>();
  EXPECT_EQ((Vector2{1920, 1080}), rt->sizeDelta());  // placed by the screen while it is a root

  // The second pass starts after the canvas has been a root again with the screen's size, so it
  // shows that the screen values were not saved over the original ones.
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "moved out and back" : "first move");
    rt->SetParent(root->transform(), false);
    EXPECT_EQ((Vector2{0.5f, 1}), rt->anchorMin());
    EXPECT_EQ((Vector2{0.5f, 1}), rt->pivot());
    EXPECT_EQ((Vector2{800, 500}), rt->sizeDelta());
    EXPECT_EQ((Vector2{10, -20}), rt->anchoredPosition());
    EXPECT_EQ((Vector3{2, 2, 1}), rt->localScale());
    // Laid out in the root's rect: top edge 20 below the root's top, centred (+10).
    EXPECT_NEAR(10, rt->localPosition().x, 1e-3f);
    // The root's rect is centred on its origin, so its top edge is at 1080 / 2 = 540. Anchor and
    // pivot are both at the top, and the anchored y of -20 brings the pivot to 520.
    EXPECT_NEAR(540 - 20, rt->localPosition().y, 1e-3f);
    Step();  // the canvas update leaves a nested canvas alone
    EXPECT_EQ((Vector2{800, 500}), rt->sizeDelta());
    rt->SetParent(nullptr, false);
    EXPECT_EQ((Vector2{1920, 1080}), rt->sizeDelta());
  }
}

TEST_F(CanvasTest, SortingLayersHaveStableIdsAndOrderedValues) {
  // Ids and values are separate numberings. MapEffectBack has id 4 but value 1, and UI has id 1
  // but value 5. Templates store ids, so those must not change, while the value gives the drawing
  // order.
  struct Case {
    const char* name;
    int id;
    int value;
  } cases[] = {{"Default", 0, 0},        {"MapEffectBack", 4, 1}, {"MapObject", 2, 2},
               {"MapEffectFront", 3, 3}, {"MapTop", 5, 4},        {"UI", 1, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.id, SortingLayer::NameToID(c.name)) << c.name;
    EXPECT_EQ(c.value, SortingLayer::GetLayerValueFromID(c.id)) << c.name;
    EXPECT_EQ(c.name, SortingLayer::IDToName(c.id));
  }
  // An unknown name gives 0, which is also the id of "Default", so the result alone does not tell
  // a misspelt name from the default layer.
  EXPECT_EQ(0, SortingLayer::NameToID("NoSuchLayer"));
  EXPECT_FALSE(SortingLayer::IsValid(99));
  // A new layer is placed above "UI", and adding the same name again returns the id it already
  // has.
  const int added = SortingLayer::Add("Popup");
  EXPECT_EQ(added, SortingLayer::Add("Popup"));
  EXPECT_GT(SortingLayer::GetLayerValueFromID(added), SortingLayer::GetLayerValueFromName("UI"));
}

TEST_F(CanvasTest, AllListsEnabledCanvasesOnly) {
  Canvas* a = MakeCanvas("A");
  Canvas* b = MakeCanvas("B");
  EXPECT_EQ(2u, Canvas::all().size());
  // The list shrinks as soon as the object goes inactive; no frame is needed.
  b->gameObject()->SetActive(false);
  ASSERT_EQ(1u, Canvas::all().size());
  EXPECT_EQ(a, Canvas::all()[0]);
  int raised = 0;
  // Held in a variable because Remove needs the same delegate that was added. It captures `raised`
  // by reference, so it must be removed before this function returns.
  const engine::Delegate<void()> handler([&raised] { ++raised; });
  Canvas::willRenderCanvases().Add(handler);
  // Two frames give two calls: the callback is raised once a frame.
  Step(2);
  Canvas::willRenderCanvases().Remove(handler);
  EXPECT_EQ(2, raised);
}

}  // namespace
