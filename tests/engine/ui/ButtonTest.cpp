/*
 * Exercises a button by pushing pointer input at screen positions and reading back its click
 * count, selection state and graphic colour. The fixture places one button over x 100 to 300 and y
 * 100 to 180, so a click at (150, 150) hits it and one at (500, 500) misses. Every test starts
 * with the counting listener attached. State and tint are read after a frame step, because pushed
 * input is handled there.
 */
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include "EventSystemFixture.h"
#include "engine/ui/CanvasGroup.h"

using engine::Button;
using engine::GameObject;
using engine::SelectionState;

namespace {
class ButtonTest : public qztest::UIEventTest {
 protected:
  void SetUp() override {
    UIEventTest::SetUp();
    object_ = Box("button", nullptr, {100, 100, 200, 80});
    button_ = object_->AddComponent<Button>();
    button_->onClick().AddListener([this] { ++clicks_; });
  }
  GameObject* object_ = nullptr;
  Button* button_ = nullptr;
  int clicks_ = 0;
};
}  // namespace

TEST_F(ButtonTest, AClickRaisesOnClickOnce) {
  Click({150, 150});
  EXPECT_EQ(clicks_, 1);
  Click({500, 500});
  EXPECT_EQ(clicks_, 1) << "a click elsewhere";
}

TEST_F(ButtonTest, ListenersAreReplacedAndListChangesWaitForTheNextClick) {
  int second = 0;
  button_->onClick().RemoveAllListeners();
  engine::ControlEvent<>& event = button_->onClick();
  engine::Delegate<void()> self;
  // The lambda captures self by reference, so self has to be declared first and assigned
  // afterwards; when a click runs it, self already holds the delegate that was registered.
  self = engine::Delegate<void()>([&] {
    ++second;
    event.RemoveListener(self);  // removing itself mid-invoke: this click still completes
    event.AddListener([&] { second += 10; });
  });
  event.AddListener(self);
  Click({150, 150});
  EXPECT_EQ(clicks_, 0) << "the first listener was removed";
  EXPECT_EQ(second, 1) << "the listener added during the click waits";
  Click({150, 150});
  // The first click added 1 and swapped the listeners, so the second click runs just the new one:
  // 1 + 10 = 11.
  EXPECT_EQ(second, 11);
}

TEST_F(ButtonTest, NotInteractableOrInANonInteractableGroupMeansNoClick) {
  button_->set_interactable(false);
  Click({150, 150});
  // Press bypasses the pointer path, so this shows that the interactable check also covers direct
  // calls.
  button_->Press();
  EXPECT_EQ(clicks_, 0);
  EXPECT_EQ(button_->currentSelectionState(), SelectionState::Disabled);

  button_->set_interactable(true);
  auto* group = canvasObject_->AddComponent<engine::CanvasGroup>();
  group->set_interactable(false);
  Click({150, 150});
  EXPECT_EQ(clicks_, 0) << "the group above forbids it";
  EXPECT_EQ(button_->currentSelectionState(), SelectionState::Disabled) << "seen without any event";

  // The canvas group still forbids interaction here; the button's own group cuts the walk up the
  // parents short.
  object_->AddComponent<engine::CanvasGroup>()->set_ignoreParentGroups(true);
  Click({150, 150});
  EXPECT_EQ(clicks_, 1) << "a group that ignores its parents lets it through";
}

TEST_F(ButtonTest, PointerAndSelectionDriveTheStateAndTheColourTint) {
  auto* graphic = object_->GetComponent<engine::Graphic>();
  button_->set_targetGraphic(graphic);
  engine::ColorBlock colors;
  colors.pressedColor = {1, 0, 0, 1};
  colors.highlightedColor = {0, 1, 0, 1};
  colors.selectedColor = {0, 0, 1, 1};
  button_->set_colors(colors);
  button_->set_transition(Button::Transition::ColorTint);

  Move({150, 150});
  Step();
  EXPECT_EQ(button_->currentSelectionState(), SelectionState::Highlighted);
  Down({150, 150});
  Step();
  EXPECT_EQ(button_->currentSelectionState(), SelectionState::Pressed);
  EXPECT_EQ(graphic->color(), colors.pressedColor);
  Up({150, 150});
  Step();
  EXPECT_EQ(button_->currentSelectionState(), SelectionState::Selected) << "a press selects";
  EXPECT_EQ(eventSystem_->currentSelectedGameObject(), object_);
  EXPECT_EQ(graphic->color(), colors.selectedColor);
  // This click lands outside the button, so it both clears the selection and moves the pointer
  // away, leaving neither Selected nor Highlighted.
  Click({600, 600});
  EXPECT_EQ(button_->currentSelectionState(), SelectionState::Normal);
  EXPECT_EQ(graphic->color(), colors.normalColor);
}
