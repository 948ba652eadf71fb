// UIManager: Init builds the layer roots and hooks the window manager in once; a missing
// "UICanvas" or "UICamera" fails the task and builds nothing; the black border is requested once;
// the waiting hooks.
#include "QZUIFramework/windows/UIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QZFramework/core/Updater.h"
#include "QZUIFramework/sorting/RaycastBlocker.h"
#include "QZUIFramework/sorting/SortingOrder.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/windows/UIHierarchy.h"
#include "QZUIFramework/windows/UIScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "QZUIFramework/sorting/UISceneFixture.h"

using namespace QZ::Framework;

namespace {

// Runs UIManager::Init against scenes that have or lack a camera and a canvas, then checks the
// layer roots, the frame handlers and the task's outcome. Set-up supplies the resolution text and
// starts the updater; each Init test then builds its scene, calls Init and drives the task with
// Finish before looking at results. Handler totals taken before and after Init show whether it
// hooked into the frame. The last two tests cover the black border load and the waiting hooks.
class UIManagerTest : public qztest::UISceneTest {
 protected:
  void SetUp() override {
    UISceneTest::SetUp();
    // Has to be in place before Init, because the scaler reads its size rules from this text.
    AddText(UIScaler::RESOLUTION_PATH, kDefaultResolution);
    Updater::Start();
  }
  // A sum over five frame events. It shows how many handlers were added, not which event each one
  // joined.
  static std::size_t HandlerCount() {
    return Updater::onUpdate.size() + Updater::onRareUpdate.size() + Updater::onLateUpdate.size() +
           Updater::onLastLateUpdate.size() + Updater::onRareLateUpdate.size();
  }
  // Call it on a faulted task, as there must be an exception to rethrow. Used as an assertion
  // message it runs only when that assertion fails.
  static std::string FailureText(const engine::Task<>& task) {
    try {
      std::rethrow_exception(task.Exception());
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
};

}  // namespace

TEST_F(UIManagerTest, InitBuildsTheLayerRootsInOrderAndHooksTheWindowManagerIntoTheFrame) {
  BuildScene(2400, 1080);
  int actions = 0;
  // Taken after Updater::Start, so the difference measured later belongs to Init alone.
  const std::size_t handlersBefore = HandlerCount();
  auto init = UIManager::Init([&actions] { ++actions; });
  ASSERT_TRUE(Finish(init));
  ASSERT_TRUE(init.IsCompletedSuccessfully()) << FailureText(init);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(UIManager::camera(), camera_);
  EXPECT_NE(RaycastBlocker::eventData, nullptr);
  EXPECT_EQ(HandlerCount(), handlersBefore + 5);

  engine::RectTransform* root = UIHierarchy::rootRT();
  ASSERT_EQ(root, engine::RectTransform::Of(canvas_->gameObject()));
  ASSERT_EQ(root->childCount(), 3);
  // Sibling order is drawing order, so Back is drawn first and Front last. The same index must
  // also find each root in subRootRTArray.
  const char* names[] = {"Back", "Normal", "Front"};
  for (int i = 0; i < 3; ++i) {
    auto* rt = engine::RectTransform::Of(root->GetChild(i));
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->gameObject()->name(), names[i]);
    EXPECT_EQ(UIHierarchy::subRootRTArray()[static_cast<std::size_t>(i)].get(), rt);
    EXPECT_NE(rt->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_NE(rt->GetComponent<engine::GraphicRaycaster>(), nullptr);
    EXPECT_EQ(rt->anchorMin(), UIScaler::uiCenterRate());
    EXPECT_EQ(rt->anchorMax(), UIScaler::uiCenterRate());
    // Both anchors sit on one point, so sizeDelta is the full size. The screen ratio 2400 / 1080 =
    // 2.22 is above the limit 1560 / 720 = 2.17, which caps the area at 1560 x 720.
    EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{1560, 720}));
    EXPECT_EQ(rt->anchoredPosition(), (engine::Vector2{0, 0}));
  }
  EXPECT_EQ(UIHierarchy::normalRT()->gameObject()->name(), "Normal");
  EXPECT_EQ(UIHierarchy::frontRT()->gameObject()->name(), "Front");
  EXPECT_EQ(UIHierarchy::backRT()->gameObject()->name(), "Back");

  // The sort asked for during a frame happens at its end, through the hooked window manager.
  engine::GameObject* wnd = engine::RectTransform::CreateUIObject("W", UIHierarchy::normalRT());
  // Marks the order as dirty; the sorting itself waits for the frame that Step runs. The
  // SortingUnit found on "W" afterwards shows that the sort reached the new window.
  SortingOrder::Resort();
  Step();
  EXPECT_FALSE(SortingOrder::isDirty());
  EXPECT_NE(wnd->GetComponent<SortingUnit>(), nullptr);
}

TEST_F(UIManagerTest, ASecondInitWarnsAndReturnsTheFirstTaskWithoutBuildingAgain) {
  BuildScene(1920, 1080);
  int actions = 0;
  auto first = UIManager::Init([&actions] { ++actions; });
  // Called while the first task may still be running. Had this callback run too, it would add 100
  // and the final count could not be 1.
  auto second = UIManager::Init([&actions] { actions += 100; });
  // Finishing the second is enough for the first as well, because both stand for the same run.
  ASSERT_TRUE(Finish(second));
  EXPECT_TRUE(first.IsCompletedSuccessfully());
  EXPECT_TRUE(second.IsCompletedSuccessfully());
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 1);
  EXPECT_TRUE(log_.Contains("UIManager.Init has run already"));
  auto third = UIManager::Init();  // after completion too
  EXPECT_TRUE(third.IsCompletedSuccessfully());
  EXPECT_EQ(actions, 1);
  // A second build would have left six children here.
  EXPECT_EQ(UIHierarchy::rootRT()->childCount(), 3);
}

TEST_F(UIManagerTest, NoUICanvasFailsTheTaskWithoutRootsOrHandlers) {
  ExpectLogged(engine::LogType::Error, "UI get root failed.Please set UICanvas in Scenes.");
  // The camera is present, so the missing canvas is the one cause of failure.
  BuildScene(1920, 1080, /*withCamera=*/true, /*withCanvas=*/false);
  const std::size_t handlersBefore = HandlerCount();
  int actions = 0;
  auto init = UIManager::Init([&actions] { ++actions; });
  ASSERT_TRUE(Finish(init));
  ASSERT_TRUE(init.IsFaulted());
  EXPECT_NE(FailureText(init).find("UICanvas"), std::string::npos) << FailureText(init);
  EXPECT_TRUE(log_.Contains("UI get root failed.Please set UICanvas in Scenes."));
  EXPECT_EQ(UIHierarchy::normalRT(), nullptr);
  // Searches the scene as well as the hierarchy's own pointer, so a root that was created but not
  // stored would be noticed.
  EXPECT_EQ(engine::GameObject::Find("Normal"), nullptr);
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(HandlerCount(), handlersBefore);
}

TEST_F(UIManagerTest, NoUICameraFailsTheTaskBeforeAnythingElse) {
  BuildScene(1920, 1080, /*withCamera=*/false, /*withCanvas=*/true);
  auto init = UIManager::Init();
  ASSERT_TRUE(Finish(init));
  ASSERT_TRUE(init.IsFaulted());
  EXPECT_NE(FailureText(init).find("UICamera"), std::string::npos);
  // The canvas does exist in this scene; a null root shows that the camera check comes before the
  // root is stored.
  EXPECT_EQ(UIHierarchy::rootRT(), nullptr);
  EXPECT_EQ(UIManager::camera(), nullptr);
}

TEST_F(UIManagerTest, TheBlackBorderIsRequestedOnceAndLandsUnderFront) {
  BuildScene(2400, 1080);
  AddTemplate(UIManager::BLACK_BORDER_PATH,
              R"({"qzTemplate": 1, "objects": [{"name": "Border"}]})");
  auto init = UIManager::Init();
  ASSERT_TRUE(Finish(init));
  ASSERT_TRUE(init.IsCompletedSuccessfully());
  // Init leaves the border alone; the first LoadWnd asks for it. The flag is already set before
  // any frame has run, which keeps the second LoadWnd from asking again.
  EXPECT_FALSE(UIManager::isBlackBorderInit());
  const int first = UIManager::LoadWnd("Bag", "UI/Bag");
  const int second = UIManager::LoadWnd("Shop", "UI/Shop");
  EXPECT_NE(first, -1);
  EXPECT_NE(second, -1);
  EXPECT_TRUE(UIManager::isBlackBorderInit());
  // Gives the requested loads frames in which to finish before the results are counted.
  StepSeconds(0.5f);
  EXPECT_EQ(served(UIManager::BLACK_BORDER_PATH), 1);
  int borders = 0;
  // rfind with position 0 is a prefix test, so an instance name with something after "Border"
  // still counts. Each match adds 1.
  for (int i = 0; i < UIHierarchy::frontRT()->childCount(); ++i)
    borders += UIHierarchy::frontRT()->GetChild(i)->gameObject()->name().rfind("Border", 0) == 0;
  EXPECT_EQ(borders, 1);
}

TEST_F(UIManagerTest, WaitingHooksLogOnStartOnlyAndSkipProcessesThatAreNotSet) {
  UIManager::StopWaiting("Bag");  // nothing set: nothing happens, nothing is written
  EXPECT_TRUE(log_.entries().empty());

  std::vector<std::string> calls;
  UIManager::openWaitingProcess = [&calls](std::string name) { calls.push_back("open " + name); };
  UIManager::closeWaitingProcess = [&calls](std::string name) { calls.push_back("close " + name); };
  UIManager::StartWaiting("Bag");
  UIManager::StopWaiting("Bag");
  EXPECT_EQ(calls, (std::vector<std::string>{"open Bag", "close Bag"}));
  EXPECT_EQ(log_.CountContaining("==========等待转圈：Bag"), 1);
  // One entry for the pair of calls: StartWaiting wrote it and StopWaiting wrote nothing.
  EXPECT_EQ(log_.entries().size(), 1u);

  // The script's nil arrives as the shared no-op, which counts as not set.
  UIManager::openWaitingProcess = UIManager::WaitingProcess::NoOp();
  EXPECT_FALSE(IsCallbackSet(UIManager::openWaitingProcess));
  // The hooks are static and their lambdas refer to the local calls vector, so they are cleared
  // before it goes out of scope.
  UIManager::openWaitingProcess = {};
  UIManager::closeWaitingProcess = {};
}
