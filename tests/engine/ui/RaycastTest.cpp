// Raycasts: the top graphic through overlapping canvases, groups that block, masks that clip,
// cameras that look past hidden windows, and a cache that follows changes at once.
#include "engine/ui/GraphicRaycaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/input/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/SortingLayer.h"
#include "fixtures/EngineFixture.h"

using engine::Canvas;
using engine::GameObject;
using engine::GraphicRaycaster;
using engine::Image;
using engine::RaycastResult;
using engine::RectTransform;
using engine::Vector2;

namespace {

// Builds canvases and images on a screen of fixed size, so that a test can work out by hand which
// screen point meets which image.
class RaycastTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(1920, 1080);
  }
  // The resolution is set through static calls and would carry over into later tests, so the
  // default is put back.
  void TearDown() override {
    EngineTest::TearDown();
    engine::Screen::SetResolution(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
  }
  // The raycaster is added along with the canvas because RaycastAll searches canvases that have
  // one.
  Canvas* MakeCanvas(const char* name, int order = 0, engine::Transform* parent = nullptr) {
    GameObject* go = RectTransform::CreateUIObject(name, parent);
    auto* c = go->AddComponent<Canvas>();
    c->set_sortingOrder(order);
    go->AddComponent<GraphicRaycaster>();
    return c;
  }
  // An image centred at `at` (canvas units from the centre of its parent) of `size`.
  Image* MakeImage(const char* name, engine::Transform* parent, Vector2 at = {},
                   Vector2 size = {200, 200}) {
    RectTransform* rt = RectTransform::Of(RectTransform::CreateUIObject(name, parent));
    rt->set_sizeDelta(size);
    rt->set_anchoredPosition(at);
    return rt->gameObject()->AddComponent<Image>();
  }
  // Names of the hit objects at a screen point, top first.
  std::vector<std::string> Hits(Vector2 p) {
    // The results replace those of the call before, and tests read results_ afterwards for details
    // beyond the names. Such checks therefore belong to the latest Hits call.
    GraphicRaycaster::RaycastAll(p, results_);
    std::vector<std::string> names;
    for (const RaycastResult& r : results_) names.push_back(r.gameObject->name());
    return names;
  }
  using Names = std::vector<std::string>;
  // Half of the 1920 by 1080 set in SetUp; the two must change together.
  static constexpr Vector2 kCentre{960, 540};
  std::vector<RaycastResult> results_;
};

TEST_F(RaycastTest, TopGraphicAcrossOverlappingCanvases) {
  Canvas* low = MakeCanvas("Low", 0);
  Canvas* high = MakeCanvas("High", 5);
  MakeImage("LowBack", low->transform());
  MakeImage("LowFront", low->transform());
  // Offset by 300 and 200 wide, it covers x 1160 to 1360 and so misses the centre at 960.
  Image* highImg = MakeImage("HighImg", high->transform(), {300, 0});
  EXPECT_EQ((Names{"LowFront", "LowBack"}), Hits(kCentre));
  // Moved over the centre (the cache must see it at once).
  highImg->rectTransform()->set_anchoredPosition({0, 0});
  EXPECT_EQ((Names{"HighImg", "LowFront", "LowBack"}), Hits(kCentre));
  // The index is the place in the merged list over both canvases, not within one canvas.
  EXPECT_EQ(0, results_[0].index);
  EXPECT_EQ(2, results_[2].index);
  EXPECT_EQ(5, results_[0].sortingOrder);
  EXPECT_EQ(high, results_[0].canvas);
  EXPECT_NEAR(960, results_[0].worldPosition.x, 1e-3f);

  // A higher sorting layer beats any order; within a layer the order decides.
  low->set_sortingLayerName("UI");
  // Low wins with order 0 against High's 5, because High is still in its former layer.
  EXPECT_EQ((Names{"LowFront", "LowBack", "HighImg"}), Hits(kCentre));
  EXPECT_EQ(engine::SortingLayer::NameToID("UI"), results_[0].sortingLayer);
  high->set_sortingLayerName("UI");
  EXPECT_EQ("HighImg", Hits(kCentre)[0]);
}

TEST_F(RaycastTest, HierarchyOrderWithinACanvasAndNestedOverrides) {
  Canvas* root = MakeCanvas("Root");
  Image* parent = MakeImage("Parent", root->transform());
  MakeImage("Child", parent->transform(), {}, {50, 50});
  MakeImage("Sibling", root->transform(), {}, {400, 400});
  // Later siblings lie above earlier ones together with their children, and a child lies above its
  // parent.
  EXPECT_EQ((Names{"Sibling", "Child", "Parent"}), Hits(kCentre));
  // 150 to the right of the centre is within Sibling's half width of 200, but beyond Parent's 100
  // and Child's 25.
  EXPECT_EQ((Names{"Sibling"}), Hits({960 + 150, 540}));

  // A nested canvas without sorting of its own draws in its parent's order; with override it
  // sorts by its own values (above the root's order 0 here).
  Canvas* popup = MakeCanvas("Popup", 3, parent->transform());
  MakeImage("PopupImg", popup->transform(), {}, {10, 10});
  // The popup's order of 3 has no effect yet: it stays inside Parent's subtree, above Child as the
  // later sibling but below Sibling.
  EXPECT_EQ((Names{"Sibling", "PopupImg", "Child", "Parent"}), Hits(kCentre));
  popup->set_overrideSorting(true);
  EXPECT_EQ((Names{"PopupImg", "Sibling", "Child", "Parent"}), Hits(kCentre));
}

TEST_F(RaycastTest, OnlyEnabledActiveRaycastTargetsAreHit) {
  Canvas* root = MakeCanvas("Root");
  Image* a = MakeImage("A", root->transform());
  Image* b = MakeImage("B", root->transform());
  Image* c = MakeImage("C", root->transform());
  a->set_raycastTarget(false);
  b->set_enabled(false);
  EXPECT_EQ((Names{"C"}), Hits(kCentre));
  c->gameObject()->SetActive(false);
  EXPECT_TRUE(Hits(kCentre).empty());
  b->set_enabled(true);
  EXPECT_EQ((Names{"B"}), Hits(kCentre));
  // A canvas without a raycaster is not searched.
  engine::DestroyImmediate(root->gameObject()->GetComponent<GraphicRaycaster>());
  EXPECT_TRUE(Hits(kCentre).empty());
}

TEST_F(RaycastTest, CanvasGroupsThatDoNotBlockLetPointsThrough) {
  Canvas* low = MakeCanvas("Low", 0);
  Canvas* high = MakeCanvas("High", 1);
  MakeImage("LowImg", low->transform());
  Image* panel = MakeImage("Panel", high->transform());
  Image* button = MakeImage("Button", panel->transform(), {}, {50, 50});
  auto* group = panel->gameObject()->AddComponent<engine::CanvasGroup>();
  group->set_blocksRaycasts(false);
  // The group sits on Panel but also covers Button below it, so both vanish from the hits.
  EXPECT_EQ((Names{"LowImg"}), Hits(kCentre));
  EXPECT_FALSE(engine::CanvasGroup::BlocksRaycasts(button->gameObject()));

  // A group that ignores its parents starts afresh.
  auto* own = button->gameObject()->AddComponent<engine::CanvasGroup>();
  own->set_ignoreParentGroups(true);
  // Button is back while Panel still lets the point through, as only Button left the outer group.
  EXPECT_EQ((Names{"Button", "LowImg"}), Hits(kCentre));
  EXPECT_TRUE(engine::CanvasGroup::BlocksRaycasts(button->gameObject()));

  group->set_blocksRaycasts(true);
  group->set_interactable(false);
  // Being not interactable does not remove a graphic from the hits: Panel is still found and still
  // blocks.
  EXPECT_EQ((Names{"Button", "Panel", "LowImg"}), Hits(kCentre));
  EXPECT_FALSE(engine::CanvasGroup::IsInteractable(panel->gameObject()));
  EXPECT_TRUE(engine::CanvasGroup::IsInteractable(button->gameObject()));  // ignores its parents
  // A disabled group no longer counts, so Panel is interactable again although the flag on the
  // group is still false.
  group->set_enabled(false);
  EXPECT_TRUE(engine::CanvasGroup::IsInteractable(panel->gameObject()));
}

TEST_F(RaycastTest, MasksClipWhatLiesBelowThem) {
  Canvas* root = MakeCanvas("Root");
  Image* viewport = MakeImage("Viewport", root->transform(), {}, {200, 200});  // x 860..1060
  Image* content = MakeImage("Content", viewport->transform(), {}, {600, 100});
  auto* mask = viewport->gameObject()->AddComponent<engine::Mask>();
  // Content spans x 660 to 1260, so both points are on it, but 1200 lies outside the viewport's
  // 860 to 1060.
  const Vector2 insideBoth{1000, 540}, outsideMask{1200, 540};
  EXPECT_EQ((Names{"Content", "Viewport"}), Hits(insideBoth));
  EXPECT_TRUE(Hits(outsideMask).empty());
  mask->set_showMaskGraphic(false);  // invisible, still clipping and still hit itself
  EXPECT_EQ((Names{"Content", "Viewport"}), Hits(insideBoth));
  mask->set_enabled(false);
  EXPECT_EQ((Names{"Content"}), Hits(outsideMask));

  // A rect mask, padded 50 on the right: the clip ends at x 1010.
  auto* rectMask = viewport->gameObject()->AddComponent<engine::RectMask2D>();
  rectMask->set_padding({0, 0}, {50, 0});
  EXPECT_TRUE(Hits(outsideMask).empty());
  EXPECT_EQ((Names{"Content", "Viewport"}), Hits(insideBoth));
  // At 1030 the point is past the padded edge of 1010 but still on the viewport's own rect. The
  // padding clips the content, not the graphic that carries the mask.
  EXPECT_EQ((Names{"Viewport"}), Hits({1030, 540}));
  // Asking the graphic directly gives the same answer, so the clip is not applied by the raycaster
  // alone.
  EXPECT_FALSE(content->Raycast({1030, 540}, nullptr));
  EXPECT_TRUE(content->Raycast({1000, 540}, nullptr));
}

TEST_F(RaycastTest, CameraCanvasMapsThroughItsCameraAndSkipsWhatIsBehindIt) {
  GameObject* camGo = GameObject::Create("UICamera");
  camGo->transform()->set_localPosition({0, 0, -10});
  auto* cam = camGo->AddComponent<engine::Camera>();
  cam->set_orthographicSize(5);
  Canvas* ui = MakeCanvas("UICanvas");
  ui->set_renderMode(engine::RenderMode::ScreenSpaceCamera);
  ui->set_worldCamera(cam);
  ui->set_scaleFactor(2);                                      // canvas 960 x 540 units
  // One canvas unit is two pixels here: the centre is 960 - 200 * 2 = 560, and the width of 100
  // units becomes 200 pixels.
  MakeImage("Shown", ui->transform(), {-200, 0}, {100, 100});  // screen x 460..660
  Image* hidden = MakeImage("Hidden", ui->transform(), {200, 0}, {100, 100});
  // Far enough toward the viewer to pass the camera. Its screen centre would be 960 + 200 * 2 =
  // 1360, the point tested below.
  hidden->rectTransform()->set_anchoredPosition3D({200, 0, -100000});
  EXPECT_EQ((Names{"Shown"}), Hits({560, 540}));
  EXPECT_TRUE(Hits({1360, 540}).empty());  // behind the camera
  EXPECT_TRUE(hidden->culled());
  hidden->rectTransform()->set_anchoredPosition3D({200, 0, 0});
  EXPECT_EQ((Names{"Hidden"}), Hits({1360, 540}));
  EXPECT_EQ(cam, results_[0].canvas->eventCamera());
  // The distance is measured from the camera to the canvas plane, not from the world origin, which
  // the camera is 10 away from.
  EXPECT_NEAR(100, results_[0].distance, 1e-3f);

  // Turned away from the camera: skipped while the raycaster ignores reversed graphics.
  hidden->transform()->set_localEulerAngles({0, 180, 0});
  EXPECT_TRUE(Hits({1360, 540}).empty());
  ui->gameObject()->GetComponent<GraphicRaycaster>()->set_ignoreReversedGraphics(false);
  EXPECT_EQ((Names{"Hidden"}), Hits({1360, 540}));
}

TEST_F(RaycastTest, OverlaysAreAboveCameraCanvases) {
  GameObject* camGo = GameObject::Create("Cam");
  auto* cam = camGo->AddComponent<engine::Camera>();
  Canvas* world = MakeCanvas("CameraCanvas", 100);
  world->set_renderMode(engine::RenderMode::ScreenSpaceCamera);
  world->set_worldCamera(cam);
  world->set_sortingLayerName("UI");
  MakeImage("CamImg", world->transform());
  Canvas* overlay = MakeCanvas("Overlay", 0);
  MakeImage("OverlayImg", overlay->transform());
  // The overlay wins with order 0 although the camera canvas has order 100 and a higher layer, so
  // the render mode is compared before both.
  EXPECT_EQ((Names{"OverlayImg", "CamImg"}), Hits(kCentre));
}

TEST_F(RaycastTest, PerRaycasterResultsAreSortedToo) {
  Canvas* root = MakeCanvas("Root");
  MakeImage("A", root->transform());
  MakeImage("B", root->transform());
  std::vector<RaycastResult> out;
  // The blank entry stands for a result from an earlier call. Raycast must leave it in front and
  // sort just the hits it adds, so B and A follow at 1 and 2.
  out.push_back({});  // appended after what is there
  root->gameObject()->GetComponent<GraphicRaycaster>()->Raycast(kCentre, out);
  ASSERT_EQ(3u, out.size());
  EXPECT_FALSE(out[0].isValid());
  EXPECT_EQ("B", out[1].gameObject->name());
  EXPECT_EQ("A", out[2].gameObject->name());
}

}  // namespace
