// The button, check, check group, edit and text widgets: single-slot listeners, suppressed
// callbacks (a throwing listener included), groups keeping one check on, checks leaving their
// group, code-point limits, label fitters and the rich label's 8-bit colour.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "QZUIFramework/widgets/UIButton.h"
#include "QZUIFramework/widgets/UICheck.h"
#include "QZUIFramework/widgets/UIEdit.h"
#include "QZUIFramework/widgets/UIText.h"
#include "QZUIFramework/widgets/UITestFixture.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"

using namespace QZ::Framework;
using engine::GameObject;

namespace {

class ControlWidgetsTest : public qztest::UITest {
 protected:
  // A check at `r` with a hit area (clickable) and, when given, in `group`.
  UICheck* Check(const char* name, engine::Rect r, UICheckGroup* group = nullptr, bool on = false) {
    GameObject* go = Box(name, nullptr, r);
    go->SetActive(false);  // the toggle's group and state are read when the check wakes
    auto* toggle = go->AddComponent<engine::Toggle>();
    // State and group are written as fields while the object is inactive, so the toggle wakes with
    // them and no change is reported for the starting state.
    toggle->m_IsOn = on;
    if (group) toggle->m_Group = group->baseUI();
    auto* check = go->AddComponent<UICheck>();
    go->SetActive(true);
    return check;
  }
  UICheckGroup* Group() {
    // The last argument leaves out the hit area: the group is never clicked itself, and its checks
    // bring their own areas.
    GameObject* go = Box("Group", nullptr, {0, 0, 1, 1}, false);
    return go->AddComponent<UICheckGroup>();
  }
  std::vector<std::string> calls_;
};

TEST_F(ControlWidgetsTest, ListenersAreSingleSlot) {
  GameObject* buttonObject = Box("Btn", nullptr, {0, 0, 100, 100});
  auto* button = buttonObject->AddComponent<UIButton>();
  UICheck* check = Check("Chk", {200, 0, 100, 100});
  GameObject* editObject = Box("Edit", nullptr, {400, 0, 100, 100});
  auto* edit = editObject->AddComponent<UIEdit>();
  // Each case pairs a way to install a listener with a user action or write that fires it once.
  // The edit's action appends "x", so the text really changes.
  struct Case {
    const char* what;
    std::function<void(const char*)> set;  // installs a listener recording its tag
    std::function<void()> raise;
  };
  const std::vector<Case> cases = {
      {"button",
       [&](const char* tag) { button->set_listener([this, tag] { calls_.push_back(tag); }); },
       [&] { Click({50, 50}); }},
      {"check",
       [&](const char* tag) { check->set_listener([this, tag](bool) { calls_.push_back(tag); }); },
       [&] { Click({250, 50}); }},
      {"edit",
       [&](const char* tag) {
         edit->set_callback([this, tag](std::string) { calls_.push_back(tag); });
       },
       [&] { edit->set_text(edit->text() + "x"); }},
  };
  for (const Case& c : cases) {
    calls_.clear();
    c.set("first");
    // The second listener must replace the first. If listeners piled up, calls_ would hold "first"
    // as well.
    c.set("second");
    c.raise();
    EXPECT_EQ(calls_, std::vector<std::string>{"second"}) << c.what;
  }
  // An unset action keeps the button's listener and says so.
  calls_.clear();
  button->set_listener(UIButton::Action::NoOp());
  EXPECT_TRUE(log_.Contains("UIButton.SetListener: The passed action is null!"));
  Click({50, 50});
  EXPECT_EQ(calls_, std::vector<std::string>{"second"});
  // Two accepted listeners and one refused no-op leave a single entry on the engine button, so
  // replacing does not stack subscriptions there either.
  EXPECT_EQ(buttonObject->GetComponent<engine::Button>()->onClick().listenerCount(), 1u);
}

TEST_F(ControlWidgetsTest, ButtonLabelLookup) {
  GameObject* go = Box("Btn", nullptr, {0, 0, 100, 100});
  auto* button = go->AddComponent<UIButton>();
  EXPECT_EQ(button->uiText(), nullptr);
  auto* expand = Box("QZUI_TextExpand", go, {0, 0, 10, 10}, false)->AddComponent<UITextExpand>();
  // With no plain label present, the lookup falls back to the expand label. It is not stored,
  // because a stored one would hide a plain label added later.
  EXPECT_EQ(button->uiText(), expand);
  EXPECT_EQ(button->m_UIText.get(), nullptr) << "the expand label is never kept";
  auto* text = Box("QZUI_Text", go, {0, 0, 10, 10}, false)->AddComponent<UIText>();
  // The plain label now wins over the expand label, and it is stored in m_UIText.
  EXPECT_EQ(button->uiText(), text);
  EXPECT_EQ(button->m_UIText.get(), text);
}

TEST_F(ControlWidgetsTest, SuppressedCallbacks) {
  UICheck* check = Check("Chk", {0, 0, 100, 100});
  check->set_listener([this](bool on) { calls_.push_back(on ? "on" : "off"); });
  // The second argument suppresses the listener, not the change: the check and the engine toggle
  // beneath it both switch on.
  check->SetCheck(true, true);
  EXPECT_TRUE(check->isOn());
  EXPECT_TRUE(check->toggle()->isOn());
  EXPECT_TRUE(calls_.empty());
  check->SetCheck(true, false);  // the current state: nothing
  EXPECT_TRUE(calls_.empty());
  Click({50, 50});
  EXPECT_EQ(calls_, std::vector<std::string>{"off"});

  // A listener of the engine toggle that throws while the check is suppressed: the flag is back.
  const engine::Delegate<void(bool)> thrower = [](bool) { throw std::runtime_error("boom"); };
  check->toggle()->onValueChanged().AddListener(thrower);
  // The click above left the check off, so this is a real change and reaches the throwing
  // listener.
  EXPECT_THROW(check->SetCheck(true, true), std::runtime_error);
  EXPECT_FALSE(check->suppressed());
  check->toggle()->onValueChanged().RemoveListener(thrower);
  calls_.clear();
  // The check was on despite the exception, so this is a change too. A suppression flag left set
  // would swallow this "off".
  check->set_isOn(false);
  EXPECT_EQ(calls_, std::vector<std::string>{"off"});

  // The edit: suppressed writes call nothing, plain writes once.
  auto* edit = Box("Edit", nullptr, {0, 200, 100, 100})->AddComponent<UIEdit>();
  calls_.clear();
  edit->set_callback([this](std::string s) {
    calls_.push_back(s);
    if (s == "throw") throw std::runtime_error("edit boom");
  });
  edit->SetText("quiet", true);
  edit->SetText("loud", false);
  EXPECT_EQ(calls_, std::vector<std::string>{"loud"});
  // The callback records "throw" before it throws, so calls_ already holds "loud" and "throw" when
  // "after" arrives; that is why the last check looks at the back alone.
  EXPECT_THROW(edit->SetText("throw", false), std::runtime_error);
  EXPECT_FALSE(edit->suppressCallback());
  edit->onValueChanged("after");
  EXPECT_EQ(calls_.back(), "after");
}

TEST_F(ControlWidgetsTest, GroupsKeepOneOnAndSuppressEveryMember) {
  UICheckGroup* group = Group();
  UICheck* a = Check("A", {0, 0, 100, 100}, group, true);
  UICheck* b = Check("B", {200, 0, 100, 100}, group);
  EXPECT_EQ(group->checks(), (std::vector<UICheck*>{a, b}));
  group->AddListener("A", [this](bool on) { calls_.push_back(on ? "A on" : "A off"); });
  group->AddListener("B", [this](bool on) { calls_.push_back(on ? "B on" : "B off"); });
  group->AddListener("Nobody", [this](bool) { calls_.push_back("never"); });

  // Switching B on makes the group switch A off. Suppression has to cover A as well, or its
  // listener would report a change the caller asked to keep quiet.
  b->SetCheck(true, true);
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  EXPECT_TRUE(calls_.empty());

  group->SetCheck("A", true, false);
  EXPECT_TRUE(a->isOn());
  EXPECT_FALSE(b->isOn());
  // One unsuppressed call brings two reports, A going on and B going off. Just the count is
  // checked, so their order is left open.
  EXPECT_EQ(calls_.size(), 2u);
  // Turning the only one off is refused by the engine group: one stays on.
  a->toggle()->set_isOn(false);
  EXPECT_TRUE(a->toggle()->isOn());

  // A destroyed check leaves the group; a destroyed group counts as none.
  engine::DestroyImmediate(b->gameObject());
  EXPECT_EQ(group->checks(), std::vector<UICheck*>{a});
  engine::DestroyImmediate(group->gameObject());
  calls_.clear();
  EXPECT_EQ(a->group(), nullptr);
  // With the group gone, the last check may be switched off, which the group refused above.
  a->SetCheck(false, true);
  EXPECT_FALSE(a->isOn());
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(a->suppressed());
}

TEST_F(ControlWidgetsTest, TintsCrossFadeOnUnscaledTime) {
  GameObject* go = Box("Chk", nullptr, {0, 0, 100, 100});
  go->SetActive(false);
  go->AddComponent<engine::Toggle>();
  auto* mark = Box("Mark", go, {0, 0, 10, 10}, false)->AddComponent<engine::Image>();
  auto* check = go->AddComponent<UICheck>();
  // The entry holds the colour for on, the colour for off, the fade time in seconds and the
  // graphic. It is added while the object is inactive, so the first tint already applies when the
  // check wakes.
  check->m_HandleGraphics.push_back({{0, 1, 0, 1}, {1, 0, 0, 0.5f}, 1.0f, mark});
  go->SetActive(true);
  Step(60, 1.0f / 60);  // the first tint (off) has arrived
  EXPECT_NEAR(mark->color().r, 1, 1e-4);
  EXPECT_NEAR(mark->color().a, 0.5f, 1e-4);
  engine::Time::set_timeScale(0);  // unscaled time goes on
  check->SetCheck(true, false);
  // 30 frames of 1/60 s are half of the one-second fade, so green has gone from 0 to about 0.5.
  // The next 40 frames bring it to 70/60 s, past the end, where the colour must be exact.
  Step(30, 1.0f / 60);
  EXPECT_NEAR(mark->color().g, 0.5f, 0.02f);
  Step(40, 1.0f / 60);
  EXPECT_EQ(mark->color(), (engine::Color{0, 1, 0, 1}));
  // The time scale is static, so leaving it at 0 would freeze scaled time for tests that run
  // later.
  engine::Time::set_timeScale(1);
}

TEST_F(ControlWidgetsTest, EditLimitsCountCodePoints) {
  GameObject* go = Box("Edit", nullptr, {0, 0, 400, 100});
  auto* edit = go->AddComponent<UIEdit>();
  int limits = 0;
  edit->set_onCharactorLimit([&] { ++limits; });
  edit->set_charactorLimit(5);
  struct Case {
    const char* what;
    std::string start, typed, expected;
    int limitEvents;
  };
  // The limit is 5. For "ab" plus "cdefgh", c, d and e fit and f, g and h are refused with one
  // event each, hence 3. Six emoji keep five and refuse one, though each takes four bytes in
  // UTF-8.
  const std::vector<Case> cases = {
      {"ascii at the limit", "abcde", "f", "abcde", 1},
      {"multibyte at the limit", "你好世界", "啊吧", "你好世界啊", 1},
      {"each refused character", "ab", "cdefgh", "abcde", 3},
      {"emoji counts once", "", "😀😀😀😀😀😀", "😀😀😀😀😀", 1},
  };
  Click({50, 50});  // focus
  for (const Case& c : cases) {
    edit->SetText(c.start, true);
    // Reset after the starting text is written, so the count covers typed characters alone.
    limits = 0;
    engine::Input::PushKey(engine::KeyCode::End);  // typing goes on at the end of the text
    Step();
    engine::Input::PushText(c.typed);
    Step();
    EXPECT_EQ(edit->text(), c.expected) << c.what;
    EXPECT_EQ(limits, c.limitEvents) << c.what;
  }
  // Script text over the limit is cut at a code-point boundary without the event.
  limits = 0;
  edit->set_text("一二三四五六");
  EXPECT_EQ(edit->text(), "一二三四五");
  EXPECT_EQ(limits, 0);
  // A negative limit is stored as 0, which means unlimited: the seven characters written next all
  // stay.
  edit->set_charactorLimit(-3);  // no limit
  EXPECT_EQ(edit->charactorLimit(), 0);
  edit->set_text("一二三四五六七");
  EXPECT_EQ(edit->text(), "一二三四五六七");
}

TEST_F(ControlWidgetsTest, TextWidgets) {
  const auto label = [&](const char* name, UIText::ConstrainedType type, bool authoredFitter) {
    GameObject* go = Box(name, nullptr, {0, 0, 10, 10}, false);
    // The constraint, and the authored fitter if there is one, must be in place before the label
    // wakes, since that is when it settles which fitter to use.
    go->SetActive(false);
    if (authoredFitter) go->AddComponent<engine::ContentSizeFitter>();
    auto* text = go->AddComponent<UIText>();
    text->constrainedType = type;
    go->SetActive(true);
    return text;
  };
  using C = UIText::ConstrainedType;
  EXPECT_EQ(label("None", C::None, false)->fitter.get(), nullptr);
  EXPECT_EQ(label("None", C::None, false)->gameObject()->GetComponent<engine::ContentSizeFitter>(),
            nullptr);
  for (const C type : {C::HorizontalFitInOneLineAndVerticalFit, C::HorizontalFit}) {
    for (const bool authored : {false, true}) {
      UIText* text = label("Fit", type, authored);
      engine::ContentSizeFitter* fitter = text->fitter.get();
      ASSERT_NE(fitter, nullptr);
      // An authored fitter is taken over rather than doubled, and a missing one is added; either
      // way the label refers to the one on its own object.
      EXPECT_EQ(fitter, text->gameObject()->GetComponent<engine::ContentSizeFitter>());
      // Both constraint types end with both axes at PreferredSize, including the one named for the
      // horizontal axis.
      EXPECT_EQ(fitter->horizontalFit(), engine::ContentSizeFitter::FitMode::PreferredSize);
      EXPECT_EQ(fitter->verticalFit(), engine::ContentSizeFitter::FitMode::PreferredSize);
      text->set_text("a longer text than before");
      Step();
      EXPECT_NEAR(text->size().x, text->baseUI()->preferredWidth(), 0.5f);
    }
  }
  auto* glyphane = Box("Rich", nullptr, {0, 0, 10, 10}, false)->AddComponent<UIGlyphane>();
  glyphane->set_color({1, 0.5f, 0, 1});
  // The colour passes through 8 bits per channel: 0.5 * 255 = 127.5 is stored as 128 and reads
  // back as 128/255, about 0.502, so comparing with 0.5 would fail.
  EXPECT_EQ(glyphane->color(), (engine::Color{1, 128.0f / 255, 0, 1}));
  EXPECT_EQ(glyphane->baseUI()->faceColor(), (engine::Color32{255, 128, 0, 255}));
}

}  // namespace
