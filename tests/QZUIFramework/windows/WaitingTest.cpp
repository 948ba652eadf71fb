// The waiting overlay: a count of open window loads, an ignore list, and the overlay under
// "UICanvas" on the "UI" layer, hidden at start.
#include "QZUIFramework/windows/QZUIFrameworkExtension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QZUIFramework/windows/UIManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;

namespace {
class WaitingTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root_ = engine::RectTransform::CreateUIObject("UICanvas");
    root_->AddComponent<engine::Canvas>();  // the overlay's canvas is then a nested one
    overlay_ = engine::RectTransform::CreateUIObject("WndWaiting");
    engine::RectTransform::Of(overlay_)->set_anchoredPosition({7, 9});
    QZUIFrameworkExtension::SetupWaiting(overlay_, std::vector<std::string>{"Toast", "Tips"});
  }
  void TearDown() override {
    UIManager::openWaitingProcess = {};
    UIManager::closeWaitingProcess = {};
    EngineTest::TearDown();
  }
  bool shown() const { return overlay_->activeSelf(); }

  engine::GameObject* root_ = nullptr;
  engine::GameObject* overlay_ = nullptr;
};
}  // namespace

TEST_F(WaitingTest, SetupParentsTheOverlayOnTheUILayerHiddenKeepingItsPlacement) {
  EXPECT_EQ(overlay_->transform()->parent(), root_->transform());
  EXPECT_EQ(engine::RectTransform::Of(overlay_)->anchoredPosition(), (engine::Vector2{7, 9}));
  ASSERT_NE(overlay_->GetComponent<engine::Canvas>(), nullptr);
  // Its own setting; it takes effect where the overlay's template has its canvas override sorting.
  EXPECT_EQ(overlay_->GetComponent<engine::Canvas>()->m_SortingLayerName, "UI");
  EXPECT_FALSE(shown());
}

TEST_F(WaitingTest, TheOverlayFollowsTheCountOfOpenLoads) {
  // Each step: open (+) or close (-) for a window, then whether the overlay shows and the count.
  struct Step {
    char op;
    const char* wnd;
    bool shown;
    int count;
  } steps[] = {
      {'+', "Bag", true, 1},     {'+', "Shop", true, 2},
      {'-', "Bag", true, 1},     {'-', "Shop", false, 0},
      {'+', "Toast", false, 0},  {'-', "Toast", false, 0},  // ignored names change nothing
      {'-', "Never", false, -1},                            // a close without an open goes below 0
      {'+', "Bag", true, 0},     {'-', "Bag", true, -1},    // ... and the overlay then stays shown
  };
  for (const Step& s : steps) {
    if (s.op == '+') UIManager::StartWaiting(s.wnd);
    else UIManager::StopWaiting(s.wnd);
    EXPECT_EQ(shown(), s.shown) << s.op << s.wnd;
    EXPECT_EQ(QZUIFrameworkExtension::waitingCount(), s.count) << s.op << s.wnd;
  }
}

TEST_F(WaitingTest, ANullOverlayIsABadArgumentAndInstallsNothing) {
  ExpectLogged(engine::LogType::Error, "参数错误");
  UIManager::openWaitingProcess = {};
  QZUIFrameworkExtension::SetupWaiting(nullptr, {});
  EXPECT_TRUE(log_.Contains("参数错误"));
  EXPECT_FALSE(UIManager::openWaitingProcess);
}
