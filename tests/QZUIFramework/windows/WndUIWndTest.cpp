// UIWnd: hiding by depth and sorting layer, raycast blocking, alpha.
#include <gtest/gtest.h>

#include "QZUIFramework/sorting/RaycastBlocker.h"
#include "QZUIFramework/sorting/RaycastTarget.h"
#include "engine/assets/Template.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIRegistration.h"
#include "QZUIFramework/widgets/UITestFixture.h"

using namespace QZ::Framework;

namespace {

class WndUIWndTest : public qztest::UITest {
 protected:
  // Depth is how these tests tell hidden from shown: HIDDEN_Z when hidden, 0 after ShowWindow.
  static float Z(const engine::GameObject* go) { return go->transform()->localPosition().z; }
  // A UIWnd whose authored fields are set before Awake (as the template reader does).
  UIWnd* Authored(engine::GameObject* go, bool visible, bool block) {
    // Adding a component to an inactive object delays its Awake. The fields can then be set first,
    // and SetActive(true) runs Awake with them in place.
    go->SetActive(false);
    auto* wnd = go->AddComponent<UIWnd>();
    wnd->m_Visible = visible;
    wnd->m_BlockRaycast = block;
    go->SetActive(true);
    return wnd;
  }
};

TEST_F(WndUIWndTest, HideMovesBehindAndSortsOnDefaultShowUndoesIt) {
  engine::GameObject* go = Box("Wnd", nullptr, {100, 100, 200, 200}, false);
  auto* canvas = go->AddComponent<engine::Canvas>();
  auto* wnd = go->AddComponent<UIWnd>();
  engine::RectTransform::Of(go)->set_anchoredPosition({100, 100});
  wnd->HideWindow();
  EXPECT_FALSE(wnd->IsShow());
  EXPECT_FLOAT_EQ(Z(go), WndBase::HIDDEN_Z);
  EXPECT_EQ(engine::RectTransform::Of(go)->anchoredPosition().x, 100);  // only depth changes
  // The canvas did not override sorting before, so hiding turns the override on and puts it on the
  // Default layer. Showing must turn it off again, or the window would stay detached from its
  // parent's sorting. The object stays active throughout.
  EXPECT_TRUE(canvas->overrideSorting());
  EXPECT_EQ(canvas->sortingLayerName(), "Default");
  EXPECT_TRUE(go->activeSelf());
  wnd->ShowWindow();
  EXPECT_TRUE(wnd->IsShow());
  EXPECT_FLOAT_EQ(Z(go), 0.0f);
  EXPECT_FALSE(canvas->overrideSorting());
}

TEST_F(WndUIWndTest, HidingASortedCanvasChangesOnlyItsDepth) {
  engine::GameObject* go = Box("Wnd", nullptr, {0, 0, 100, 100}, false);
  auto* canvas = go->AddComponent<engine::Canvas>();
  // This canvas already sorts itself. Hiding must leave its override, layer and order alone, since
  // showing could otherwise lose the values set here.
  canvas->set_overrideSorting(true);
  canvas->set_sortingLayerName("UI");
  canvas->set_sortingOrder(20);
  auto* wnd = go->AddComponent<UIWnd>();
  wnd->HideWindow();
  wnd->ShowWindow();
  // A full hide, show, hide cycle also catches a show that wrongly clears an override it did not
  // set.
  wnd->HideWindow();
  EXPECT_TRUE(canvas->overrideSorting());
  EXPECT_EQ(canvas->sortingLayerName(), "UI");
  EXPECT_EQ(canvas->sortingOrder(), 20);
  EXPECT_FLOAT_EQ(Z(go), WndBase::HIDDEN_Z);
}

TEST_F(WndUIWndTest, RepeatedRequestsDoNothingAndIsShowHasNoSideEffects) {
  engine::GameObject* go = Box("Wnd", nullptr, {0, 0, 100, 100}, false);
  auto* wnd = go->AddComponent<UIWnd>();
  wnd->ShowWindow();  // visible by default: nothing
  // The depth 7 is a marker. A request that did any work would overwrite it with 0 or HIDDEN_Z.
  go->transform()->set_localPosition({0, 0, 7});
  wnd->ShowWindow();
  EXPECT_FLOAT_EQ(Z(go), 7.0f);
  // Setting the property changes only the flag and moves nothing. The HideWindow that follows then
  // sees the window as hidden already and returns early.
  wnd->set_IsShow(false);
  EXPECT_FLOAT_EQ(Z(go), 7.0f);
  wnd->HideWindow();  // already "hidden" by the flag
  EXPECT_FLOAT_EQ(Z(go), 7.0f);
}

TEST_F(WndUIWndTest, AuthoredHiddenStartsBehindTheUI) {
  engine::GameObject* go = Box("Wnd", nullptr, {0, 0, 100, 100}, false);
  // No HideWindow is called here: Awake itself applies the authored state.
  Authored(go, false, false);
  EXPECT_FLOAT_EQ(Z(go), WndBase::HIDDEN_Z);
}

TEST_F(WndUIWndTest, TemplateFieldsAreReadBeforeCreation) {
  // The component types have to be registered before the template that names them is parsed.
  engine::RegisterUICoreComponents();
  RegisterWindowComponentTypes();
  std::string error;
  auto data = engine::ParseTemplate(R"({"qzTemplate": 1, "objects": [{"name": "Wnd", "components": [
      {"type": "RectTransform"}, {"type": "UIWnd", "m_Visible": false, "m_BlockRaycast": true}]}]})",
                                    error);
  ASSERT_TRUE(data) << error;
  engine::GameObject* go = engine::InstantiateAll(*data).front();
  auto* wnd = go->GetComponent<UIWnd>();
  ASSERT_NE(wnd, nullptr);
  // The window is hidden and blocking right after instantiation, so both fields were filled in
  // before Awake ran.
  EXPECT_FALSE(wnd->IsShow());
  EXPECT_FLOAT_EQ(Z(go), WndBase::HIDDEN_Z);
  EXPECT_NE(go->GetComponent<RaycastBlocker>(), nullptr);
  EXPECT_NE(go->GetComponent<RaycastTarget>(), nullptr);
}

TEST_F(WndUIWndTest, BlockingAddsAnInvisibleTargetAndABlockerAndSwallowsClicks) {
  // A click target below, the blocking window on top covering it.
  engine::GameObject* below = Box("Below", nullptr, {0, 0, 400, 400});
  int belowClicks = 0;
  // Counts through a pointer to a local, so the test reads the clicks without going back to the
  // component.
  struct Counter : engine::Behaviour, engine::IPointerClickHandler {
    int* n = nullptr;
    void OnPointerClick(engine::PointerEventData&) override { ++*n; }
  };
  below->AddComponent<Counter>()->n = &belowClicks;
  Click({50, 50});
  // The baseline has to hold first: without a click reaching the lower box, the unchanged count
  // further down would prove nothing.
  ASSERT_EQ(belowClicks, 1);

  engine::GameObject* go = Box("Wnd", nullptr, {0, 0, 400, 400}, false);
  UIWnd* wnd = Authored(go, true, true);
  auto* target = go->GetComponent<RaycastTarget>();
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->raycastTarget());
  // Alpha 0 makes the graphic invisible, but it still takes raycasts, so the window covers what is
  // below without drawing anything.
  EXPECT_EQ(target->color().a, 0.0f);
  EXPECT_NE(go->GetComponent<RaycastBlocker>(), nullptr);
  Click({50, 50});
  // The count stays at 1 because the window on top took the click.
  EXPECT_EQ(belowClicks, 1);

  wnd->SetBlock(false);
  EXPECT_EQ(go->GetComponent<RaycastBlocker>(), nullptr);  // removed at once
  // Unblocking destroys the blocker but keeps the graphic and only turns off its raycast flag, so
  // blocking again can reuse it.
  EXPECT_FALSE(target->raycastTarget());
  Click({50, 50});
  EXPECT_EQ(belowClicks, 2);

  wnd->SetBlock(true);
  EXPECT_TRUE(target->raycastTarget());
  EXPECT_NE(go->GetComponent<RaycastBlocker>(), nullptr);
  EXPECT_EQ(go->GetComponent<RaycastTarget>(), target);  // the existing graphic is reused
}

TEST_F(WndUIWndTest, SetBlockToTheCurrentValueDoesNothing) {
  engine::GameObject* go = Box("Wnd", nullptr, {0, 0, 100, 100}, false);
  auto* wnd = go->AddComponent<UIWnd>();
  // Blocking is off by default, so this call changes nothing and must not add a graphic either.
  wnd->SetBlock(false);
  EXPECT_EQ(go->GetComponent<engine::Graphic>(), nullptr);
  wnd->SetBlock(true);
  auto* blocker = go->GetComponent<RaycastBlocker>();
  wnd->SetBlock(true);
  // The same pointer shows that the repeated call neither replaced the blocker nor rebuilt it.
  EXPECT_EQ(go->GetComponent<RaycastBlocker>(), blocker);
}

TEST_F(WndUIWndTest, AlphaNeedsACanvasGroup) {
  engine::GameObject* go = Box("Wnd", nullptr, {0, 0, 100, 100}, false);
  auto* wnd = go->AddComponent<UIWnd>();
  EXPECT_EQ(wnd->baseUI(), nullptr);  // none is added
  // Without a CanvasGroup there is nothing to hold the value, so the setter throws instead of
  // ignoring the call.
  EXPECT_THROW(wnd->set_alpha(0.5f), engine::NullReferenceError);
  auto* group = go->AddComponent<engine::CanvasGroup>();
  // The group was added after the failed attempt, so the earlier miss is not remembered.
  wnd->set_alpha(0.25f);
  EXPECT_FLOAT_EQ(group->alpha(), 0.25f);
  EXPECT_FLOAT_EQ(wnd->alpha(), 0.25f);
}

TEST_F(WndUIWndTest, MenuInitStretchesOverTheParentWithCanvasAndRaycaster) {
  engine::GameObject* go = Box("Wnd", nullptr, {10, 10, 100, 100}, false);
  auto* wnd = go->AddComponent<UIWnd>();
  wnd->MenuInit({});
  auto* rt = engine::RectTransform::Of(go);
  EXPECT_NE(go->GetComponent<engine::Canvas>(), nullptr);
  EXPECT_NE(go->GetComponent<engine::GraphicRaycaster>(), nullptr);
  EXPECT_NE(wnd->baseUI(), nullptr);  // UITemplate's MenuInit added the canvas group
  // Anchors from (0, 0) to (1, 1) with zero offsets make the rect equal to its parent's and let it
  // follow later size changes. The box starts 100 wide and ends at the parent's 1080.
  EXPECT_EQ(rt->anchorMin(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rt->anchorMax(), (engine::Vector2{1, 1}));
  EXPECT_EQ(rt->offsetMin(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rt->offsetMax(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rt->rect().width, 1080);
}

}  // namespace
