// Window placement: a window's template has a canvas at its root, which is placed by the screen
// while the instance is made at the scene root; under its layer root it must be laid out by that
// root's rect (its own anchors and size), wherever the UI area sits on the screen.
#include <gtest/gtest.h>

#include <string>

#include "QZFramework/core/Updater.h"
#include "QZUIFramework/sorting/UISceneFixture.h"
#include "QZUIFramework/windows/UIHierarchy.h"
#include "QZUIFramework/windows/UIManager.h"
#include "QZUIFramework/windows/UIScaler.h"
#include "QZUIFramework/windows/WndBase.h"
#include "QZUIFramework/windows/WndManager.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/Registration.h"

using namespace QZ::Framework;

namespace {

// A window of 800 x 500 units at the centre, with a title bar along its top edge.
constexpr const char* kWindow = R"({"qzTemplate": 1, "objects": [{"name": "Wnd", "components": [
  {"type": "RectTransform", "m_AnchorMin": [0.5, 0.5], "m_AnchorMax": [0.5, 0.5],
   "m_SizeDelta": [800, 500], "m_AnchoredPosition": [0, 0], "m_Pivot": [0.5, 0.5]},
  {"type": "Canvas"}],
 "children": [{"name": "Title", "components": [
  {"type": "RectTransform", "m_AnchorMin": [0, 1], "m_AnchorMax": [1, 1],
   "m_SizeDelta": [0, 80], "m_AnchoredPosition": [0, -60], "m_Pivot": [0.5, 0.5]}]}]}]})";

struct ScreenCase {
  int width, height;
  float pixelsPerUnit;  // the UI area's scale: its pixels over its logical size
};

class WndPlacementTest : public qztest::UISceneTest,
                         public testing::WithParamInterface<ScreenCase> {
 protected:
  void SetUp() override {
    UISceneTest::SetUp();
    engine::RegisterSceneComponentTypes();
    WndPool::ClearForTests();
    WndManager::ClearForTests();
    AddText(
        UIScaler::RESOLUTION_PATH,
        R"({"minResolution": [1280, 720], "maxResolution": [1920, 1080], "useMaxSize": false})");
    AddTemplate("UI/Wnd", kWindow);
    Updater::Start();
  }
  void TearDown() override {
    WndPool::ClearForTests();
    WndManager::ClearForTests();
    UISceneTest::TearDown();
  }

  // The screen rect (pixels, bottom-left origin) of a rect transform, through the UI camera.
  engine::Rect ScreenRect(const engine::RectTransform* rt) const {
    engine::Vector3 corners[4];
    rt->GetWorldCorners(corners);
    const engine::Vector2 min = engine::WorldToScreenPoint(camera_, corners[0]);
    const engine::Vector2 max = engine::WorldToScreenPoint(camera_, corners[2]);
    return {min.x, min.y, max.x - min.x, max.y - min.y};
  }
};

}  // namespace

TEST_P(WndPlacementTest, AWindowIsLaidOutByItsLayerRoot) {
  const ScreenCase c = GetParam();
  BuildScene(c.width, c.height);
  auto init = UIManager::Init();
  ASSERT_TRUE(Finish(init));
  ASSERT_TRUE(init.IsCompletedSuccessfully());

  const RAID id = WndManager::LoadWnd("Wnd", "UI/Wnd", {}, {}, {}, {});
  WndBase* wnd = WndPool::Get(id);
  ASSERT_NE(wnd, nullptr);
  wnd->ShowWindow(false);
  StepSeconds(0.5f);
  ASSERT_EQ(wnd->states().loadState, WndBase::WndLoadState::Complete);
  engine::RectTransform* rt = wnd->rectTransform();
  ASSERT_EQ(rt->parent(), UIHierarchy::normalRT());
  EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{800, 500}));
  EXPECT_EQ(rt->anchorMin(), (engine::Vector2{0.5f, 0.5f}));

  const float s = c.pixelsPerUnit, cx = c.width / 2.0f, cy = c.height / 2.0f;
  const engine::Rect r = ScreenRect(rt);
  EXPECT_NEAR(r.x, cx - 400 * s, 0.5f);
  EXPECT_NEAR(r.y, cy - 250 * s, 0.5f);
  EXPECT_NEAR(r.width, 800 * s, 0.5f);
  EXPECT_NEAR(r.height, 500 * s, 0.5f);
  // The title lies inside the window, its centre 60 units below the window's top edge.
  engine::RectTransform* title = engine::RectTransform::Of(rt->GetChild(0)->gameObject());
  const engine::Rect t = ScreenRect(title);
  EXPECT_NEAR(t.y + t.height / 2, cy + (250 - 60) * s, 0.5f);
  EXPECT_NEAR(t.width, 800 * s, 0.5f);
}

// A tall phone (the UI area is a band across the middle of the screen) and a landscape screen.
INSTANTIATE_TEST_SUITE_P(Screens, WndPlacementTest,
                         testing::Values(ScreenCase{1080, 1920, 1080.0f / 1280},
                                         ScreenCase{960, 540, 960.0f / 1280}),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });
