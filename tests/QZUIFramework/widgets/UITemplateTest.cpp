// UIBase and UITemplate: the wrapped engine component, child lookups, size and position.
#include "QZUIFramework/widgets/UITemplate.h"

#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;

namespace {

// Checks how a UITemplate widget finds its engine component, its children and its rect.
// GroupWidget wraps a CanvasGroup and stores the integer handed to OnMenuInit, which shows that
// the hook ran and with which data. Two ways of getting the component are contrasted: baseUI()
// just looks it up, while MenuInit adds it when it is absent.
class GroupWidget : public UITemplate<engine::CanvasGroup> {
 public:
  void OnMenuInit(const std::any& data) override { menuData = std::any_cast<int>(data); }
  int menuData = 0;
};

class UITemplateTest : public qztest::EngineTest {};

TEST_F(UITemplateTest, BaseUIIsLookedUpNeverAddedAndFollowsLaterChanges) {
  engine::GameObject* go = engine::RectTransform::CreateUIObject("w");
  auto* widget = go->AddComponent<GroupWidget>();
  EXPECT_EQ(widget->baseUI(), nullptr);
  // Asked twice because a lookup that added the component would return it the second time.
  EXPECT_EQ(widget->baseUI(), nullptr);
  EXPECT_EQ(go->GetComponent<engine::CanvasGroup>(), nullptr);
  auto* group = go->AddComponent<engine::CanvasGroup>();
  EXPECT_EQ(widget->baseUI(), group);
  engine::DestroyImmediate(group);
  // A pointer cached from the earlier lookup would still be non-null here, and would miss the
  // second group added below.
  EXPECT_EQ(widget->baseUI(), nullptr);
  auto* second = go->AddComponent<engine::CanvasGroup>();
  EXPECT_EQ(widget->baseUI(), second);
}

TEST_F(UITemplateTest, MenuInitAddsTheComponentThenRunsOnMenuInit) {
  engine::GameObject* go = engine::RectTransform::CreateUIObject("w");
  auto* widget = go->AddComponent<GroupWidget>();
  // The any must hold exactly an int, since OnMenuInit casts with any_cast<int>, which throws on
  // any other type.
  widget->MenuInit(std::any(7));
  ASSERT_NE(widget->baseUI(), nullptr);
  EXPECT_EQ(widget->baseUI(), go->GetComponent<engine::CanvasGroup>());
  EXPECT_EQ(widget->menuData, 7);
}

TEST_F(UITemplateTest, ChildrenSizeAndPosition) {
  engine::GameObject* go = engine::RectTransform::CreateUIObject("w");
  engine::GameObject* a = engine::RectTransform::CreateUIObject("a", go->transform());
  engine::GameObject* b = engine::RectTransform::CreateUIObject("b", a->transform());
  auto* group = b->AddComponent<engine::CanvasGroup>();
  auto* widget = go->AddComponent<GroupWidget>();
  // The name is a path relative to the widget: "a/b" goes through child "a" to its child "b".
  EXPECT_EQ(widget->GetChildByName("a/b"), b->transform());
  EXPECT_EQ(widget->GetChildByName("missing"), nullptr);
  EXPECT_EQ(widget->GetChildComponent<engine::CanvasGroup>("a/b"), group);
  EXPECT_EQ(widget->GetChildComponent<engine::CanvasGroup>("missing"), nullptr);
  widget->set_size({30, 40});
  widget->set_position({5, 6});
  EXPECT_EQ(engine::RectTransform::Of(go)->sizeDelta(), (engine::Vector2{30, 40}));
  EXPECT_EQ(widget->position(), (engine::Vector2{5, 6}));

  // On a plain transform there is no rect: zero, and writes are ignored.
  auto* plain = engine::GameObject::Create("plain")->AddComponent<GroupWidget>();
  EXPECT_EQ(plain->rectTransform(), nullptr);
  plain->set_size({1, 1});
  EXPECT_EQ(plain->size(), (engine::Vector2{0, 0}));
}

}  // namespace
