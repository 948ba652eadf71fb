/*
 * Checks how toggles change state, alone and under a group's one-on rule, by driving them with
 * simulated clicks and direct setters. Make() builds the scene, and each toggle's listener appends
 * to a shared log. Tests then compare States(), one digit per toggle, with TakeLog(), which shows
 * which events fired and in what order. Make() has to run first, since the other helpers read the
 * toggles it stores.
 */
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventSystemFixture.h"
#include "engine/ui/ToggleGroup.h"

using engine::GameObject;
using engine::Toggle;
using engine::ToggleGroup;

namespace {
class ToggleTest : public qztest::UIEventTest {
 protected:
  // Three toggles side by side at x = 0, 200, 400 (each 100 wide), in one group when asked.
  void Make(bool grouped, bool allowSwitchOff, std::vector<bool> initial) {
    GameObject* groupObject = Box("group", nullptr, {0, 0, 1000, 200}, false);
    group_ = groupObject->AddComponent<ToggleGroup>();
    group_->set_allowSwitchOff(allowSwitchOff);
    for (std::size_t i = 0; i < initial.size(); ++i) {
      GameObject* go =
          Box("t" + std::to_string(i), groupObject, {200.0f * static_cast<float>(i), 0, 100, 100});
      auto* t = go->AddComponent<Toggle>();
      // The initial state is set before the toggle joins the group, so a group can start with none
      // or several on.
      t->SetIsOnWithoutNotify(initial[i]);
      if (grouped) t->set_group(group_);
      // The index is captured by value because the listener runs long after the loop ends; toggle
      // 1 going on logs "t1+".
      t->onValueChanged().AddListener(
          [this, i](bool on) { log_.push_back("t" + std::to_string(i) + (on ? "+" : "-")); });
      toggles_.push_back(t);
    }
    Step();  // the group starts and settles
  }
  std::string States() const {
    std::string s;
    for (const Toggle* t : toggles_) s += t->isOn() ? '1' : '0';
    return s;
  }
  // Aims at the middle of the box: toggle 1 spans x 200 to 300, so the click lands at (250, 50).
  void ClickToggle(int i) { Click({200.0f * static_cast<float>(i) + 50, 50}); }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    // Swapping empties the log, so each check sees only the events since the previous call.
    out.swap(log_);
    return out;
  }

  ToggleGroup* group_ = nullptr;
  std::vector<Toggle*> toggles_;
  std::vector<std::string> log_;
};
}  // namespace

TEST_F(ToggleTest, AClickFlipsAnUngroupedToggleAndSilentChangesRaiseNothing) {
  Make(false, false, {false, false, false});
  ClickToggle(1);
  EXPECT_EQ(States(), "010");
  ClickToggle(1);
  EXPECT_EQ(States(), "000");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"t1+", "t1-"}));
  toggles_[2]->SetIsOnWithoutNotify(true);
  toggles_[2]->set_isOn(true);  // already on: no event
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ToggleTest, AGroupKeepsExactlyOneOnWithoutSwitchOff) {
  struct Case {
    std::vector<bool> initial;
    std::string settled;
  };
  // At start the group turns the first on when none is, and keeps only the first of several.
  for (const Case& c : {Case{{false, false, false}, "100"}, Case{{false, true, true}, "010"}}) {
    Make(true, false, c.initial);
    EXPECT_EQ(States(), c.settled);
    // Make() appends to toggles_, so the destroyed pointers must be cleared or States() would read
    // them in the next round.
    for (Toggle* t : toggles_) engine::DestroyImmediate(t->gameObject());
    toggles_.clear();
    engine::DestroyImmediate(group_->gameObject());
  }

  Make(true, false, {true, false, false});
  // Drops whatever building and settling logged, leaving only the click's events to compare.
  TakeLog();
  ClickToggle(2);
  EXPECT_EQ(States(), "001");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"t0-", "t2+"})) << "the old one goes off first";
  ClickToggle(2);
  EXPECT_EQ(States(), "001") << "the only one on cannot be switched off";
  toggles_[2]->set_isOn(false);
  EXPECT_EQ(States(), "001");
  EXPECT_TRUE(TakeLog().empty());

  toggles_[0]->SetIsOnWithoutNotify(true);
  EXPECT_EQ(States(), "100");
  EXPECT_TRUE(TakeLog().empty()) << "the silent change silences the group's switch-off too";

  // A member that leaves takes its state along; the rest keep the rule.
  toggles_[0]->set_group(nullptr);
  // Toggle 0 left while on, so turning on toggle 1 no longer switches it off and both read as on.
  toggles_[1]->set_isOn(true);
  EXPECT_EQ(States(), "110");
  EXPECT_EQ(group_->ActiveToggles(), (std::vector<Toggle*>{toggles_[1]}));
}

TEST_F(ToggleTest, SwitchOffAllowedLetsTheGroupBeEmpty) {
  Make(true, true, {false, false, false});
  EXPECT_EQ(States(), "000");
  ClickToggle(0);
  ClickToggle(1);
  EXPECT_EQ(States(), "010");
  ClickToggle(1);
  EXPECT_EQ(States(), "000");
  EXPECT_FALSE(group_->AnyTogglesOn());
  // The second click logs both "t0-" and "t1+": allowing none on still doesn't allow two.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"t0+", "t0-", "t1+", "t1-"}));

  group_->set_allowSwitchOff(false);
  // Puts one toggle on first, so the "000" below can only come from SetAllTogglesOff().
  toggles_[2]->set_isOn(true);
  group_->SetAllTogglesOff();
  EXPECT_EQ(States(), "000") << "SetAllTogglesOff works even without switch-off";
}

TEST_F(ToggleTest, TheCheckMarkFollowsTheState) {
  Make(false, false, {false});
  GameObject* mark = Box("mark", toggles_[0]->gameObject(), {0, 0, 10, 10});
  auto* graphic = mark->GetComponent<engine::Graphic>();
  toggles_[0]->set_graphic(graphic);
  // No Step() runs in between, so the graphic must already match the off state once assigned.
  EXPECT_FALSE(graphic->enabled());
  toggles_[0]->set_isOn(true);
  EXPECT_TRUE(graphic->enabled());
}
