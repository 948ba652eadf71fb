// EventListener, GlobalMouseEventListener and the shared raycast buffer, driven by pushed input.
#include <gtest/gtest.h>

#include "QZUIFramework/widgets/EventListener.h"
#include "QZUIFramework/widgets/EventSystemBuffer.h"
#include "QZUIFramework/widgets/GlobalMouseEventListener.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/widgets/UITestFixture.h"

using namespace QZ::Framework;

namespace {

class EventWidgetsTest : public qztest::UITest {
 protected:
  void Press(engine::Vector2 p) {
    engine::Input::PushPointerDown(p);
    engine::Input::PushPointerUp(p);
  }
};

TEST_F(EventWidgetsTest, EventListenerCallsOnClickOnlyWhenSet) {
  engine::GameObject* button = Box("Button", nullptr, {100, 100, 200, 100});
  auto* listener = button->AddComponent<EventListener>();
  Click({150, 150});  // no callback: nothing happens
  int clicks = 0;
  listener->OnClick = [&clicks] { ++clicks; };
  int drags = 0;
  listener->OnDrag = [&drags] { ++drags; };
  Click({150, 150});
  Click({10, 10});  // elsewhere
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(drags, 0);

  // A click on a child reaches the listener up the hierarchy.
  Box("Icon", button, {10, 10, 20, 20});
  Click({115, 115});
  EXPECT_EQ(clicks, 2);

  // The script no-op is no callback.
  listener->OnClick = engine::Delegate<void()>::NoOp();
  EXPECT_FALSE(IsCallbackSet(listener->OnClick));
  Click({150, 150});
  EXPECT_EQ(clicks, 2);
}

TEST_F(EventWidgetsTest, GlobalMouseReportsEveryPressWithInsideOrOutside) {
  // Covered by another UI object on top: presses are reported all the same.
  engine::GameObject* area = Box("Area", nullptr, {100, 200, 300, 100}, false);
  Box("Cover", nullptr, {0, 0, 1080, 1920});
  auto* listener = area->AddComponent<GlobalMouseEventListener>();
  std::vector<bool> got;
  listener->_onGlobalMouseDown = [&got](bool inside) { got.push_back(inside); };
  struct Case {
    engine::Vector2 at;
    bool inside;
  };
  for (const Case c : {Case{{150, 250}, true}, Case{{50, 250}, false}, Case{{100, 200}, true},
                       Case{{400, 250}, false}, Case{{399, 299}, true}, Case{{150, 300}, false}}) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    got.clear();
    Press(c.at);
    Step();
    EXPECT_EQ(got, std::vector<bool>{c.inside});
  }
  // Moves and releases are not presses; two presses in one frame are two reports.
  got.clear();
  engine::Input::PushPointerMove({150, 250});
  Step();
  EXPECT_TRUE(got.empty());
  Press({150, 250});
  Press({10, 10});
  Step();
  EXPECT_EQ(got, (std::vector<bool>{true, false}));
  // A scaled parent scales the area.
  area->transform()->set_localScale({2, 2, 1});
  got.clear();
  Press({390, 250});  // beyond the unscaled right edge, inside the scaled one (100 + 600)
  Step();
  EXPECT_EQ(got, std::vector<bool>{true});
}

TEST_F(EventWidgetsTest, GlobalMouseOnAPlainTransformLogsEachPressAndCallsNothing) {
  ExpectLogged(engine::LogType::Error, "GlobalMouseListener处于非RectTransform组件上", 2);
  auto* listener = engine::GameObject::Create("plain")->AddComponent<GlobalMouseEventListener>();
  int calls = 0;
  listener->_onGlobalMouseDown = [&calls](bool) { ++calls; };
  Press({10, 10});
  Step();
  Press({10, 10});
  Step();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log_.CountContaining("GlobalMouseListener处于非RectTransform组件上"), 2);
  // Without a callback (or with the script no-op) nothing is done, not even the error.
  log_.Clear();
  listener->_onGlobalMouseDown = engine::Delegate<void(bool)>::NoOp();
  Press({10, 10});
  Step();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log_.entries().size(), 0u);
}

TEST_F(EventWidgetsTest, RaycastAllCopiesTheHitsSoCallbacksMayRaycastMeanwhile) {
  engine::GameObject* a = Box("A", nullptr, {0, 0, 200, 200});
  engine::GameObject* b = Box("B", nullptr, {50, 50, 100, 100});
  Box("Elsewhere", nullptr, {800, 800, 100, 100});
  Step();
  std::vector<engine::RaycastResult> hits;
  EventSystemBuffer::RaycastAll({100, 100}, hits);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject, b);  // top first
  EXPECT_EQ(hits[1].gameObject, a);
  EXPECT_TRUE(EventSystemBuffer::raycastResults().empty());
  // What a script callback during the walk would do: raycast elsewhere, through the shared list.
  std::vector<std::string> walked;
  for (const auto& hit : hits) {
    walked.push_back(hit.gameObject->name());
    std::vector<engine::RaycastResult> inner;
    EventSystemBuffer::RaycastAll({850, 850}, inner);
    EXPECT_EQ(inner.size(), 1u);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"B", "A"}));
  // The shared record follows the position asked for.
  EXPECT_EQ(EventSystemBuffer::clickEvent().position, (engine::Vector2{850, 850}));
  EXPECT_EQ(EventSystemBuffer::clickEvent().eventSystem(), eventSystem_);
}

TEST_F(EventWidgetsTest, ClickEventFollowsANewEventSystem) {
  engine::PointerEventData& first = EventSystemBuffer::clickEvent();
  EXPECT_EQ(first.eventSystem(), eventSystem_);
  EXPECT_EQ(&EventSystemBuffer::GetPointerEventData({3, 4}), &first);
  engine::DestroyImmediate(eventSystem_->gameObject());
  auto* next = engine::GameObject::Create("EventSystem2")->AddComponent<engine::EventSystem>();
  EXPECT_EQ(EventSystemBuffer::clickEvent().eventSystem(), next);
}

}  // namespace
