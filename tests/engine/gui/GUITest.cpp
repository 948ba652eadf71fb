#include "engine/gui/GUI.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using namespace engine;

namespace {

// Runs whatever the test hands it in OnGUI, once per frame.
class Probe : public Behaviour {
 public:
  std::function<void()> draw;
  void OnGUI() override {
    if (draw) draw();
  }
};

constexpr float kScreenHeight = 1920;

class GUITest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    Screen::SetResolution(1080, static_cast<int>(kScreenHeight));
    EngineTest::SetUp();
    probe_ = GameObject::Create("probe")->AddComponent<Probe>();
  }

  // The pointer queue speaks engine screen pixels (bottom-left origin); tests think in GUI pixels.
  static Vector2 ToScreen(Vector2 gui) { return {gui.x, kScreenHeight - gui.y}; }
  void Down(Vector2 gui) {
    Input::PushPointerDown(ToScreen(gui));
    Step();
  }
  void Move(Vector2 gui) {
    Input::PushPointerMove(ToScreen(gui));
    Step();
  }
  void Up(Vector2 gui) {
    Input::PushPointerUp(ToScreen(gui));
    Step();
  }

  // Draws buttons every frame and records, per button, the frames in which it fired.
  void DrawButtons(std::vector<Rect> rects, std::vector<bool> enabled = {}) {
    fired_.assign(rects.size(), {});
    probe_->draw = [this, rects, enabled] {
      for (std::size_t i = 0; i < rects.size(); ++i) {
        GUI::enabled = enabled.empty() || enabled[i];
        if (GUI::Button(rects[i], "b" + std::to_string(i))) fired_[i].push_back(Time::frameCount());
      }
      GUI::enabled = true;
    };
  }

  Probe* probe_ = nullptr;
  std::vector<std::vector<int>> fired_;
};

TEST_F(GUITest, DrawListShowsKindPlaceTextSizeColourAndEnabled) {
  const GUIStyle big{30, Color{1, 0, 0, 1}};
  probe_->draw = [&] {
    GUI::Label({10, 20, 200, 40}, "label");
    GUI::color = Color{1, 1, 0, 1};
    GUI::Button({10, 70, 200, 40}, "tinted", big);
    GUI::color = Color::white();
    GUI::enabled = false;
    GUI::Button({10, 120, 200, 40}, "off");
    GUI::enabled = true;
  };
  Step();
  const auto list = GUI::drawList();
  ASSERT_EQ(list.size(), 3u);

  EXPECT_EQ(list[0].kind, GUIDrawKind::Label);
  EXPECT_EQ(list[0].rect, (Rect{10, 20, 200, 40}));
  EXPECT_EQ(list[0].text, "label");
  EXPECT_EQ(list[0].fontSize, GUI::kDefaultFontSize);  // style size 0 resolves to the default
  EXPECT_EQ(list[0].color, Color::white());
  EXPECT_TRUE(list[0].enabled);

  EXPECT_EQ(list[1].kind, GUIDrawKind::Button);
  EXPECT_EQ(list[1].fontSize, 30);
  EXPECT_EQ(list[1].color, (Color{1, 0, 0, 1}));  // red text tinted yellow stays red

  EXPECT_FALSE(list[2].enabled);
  EXPECT_EQ(list[2].color, (Color{1, 1, 1, 0.5f}));  // greyed

  // A frame that draws nothing has an empty list, not the last frame's.
  probe_->draw = nullptr;
  Step();
  EXPECT_TRUE(GUI::drawList().empty());
}

TEST_F(GUITest, ButtonFiresWhenThePressItTookIsReleasedInsideIt) {
  struct Case {
    const char* name;
    Vector2 press, release;
    bool fires;
  };
  const Rect button{100, 100, 200, 50};
  for (const Case& c : {Case{"in, in", {150, 120}, {250, 140}, true},
                        Case{"in, out", {150, 120}, {500, 500}, false},
                        Case{"out, in", {500, 500}, {150, 120}, false}}) {
    DrawButtons({button});
    Step();
    Down(c.press);
    EXPECT_TRUE(fired_[0].empty()) << c.name << ": fires on the press";
    Up(c.release);
    if (c.fires) EXPECT_EQ(fired_[0], std::vector<int>{Time::frameCount()}) << c.name;
    else EXPECT_TRUE(fired_[0].empty()) << c.name;
    Step(2);
    EXPECT_EQ(fired_[0].size(), c.fires ? 1u : 0u) << c.name << ": fires again without a new press";
  }
}

TEST_F(GUITest, PointerQueuePositionsAreFlippedToTopLeft) {
  EXPECT_EQ(gui::ScreenToGUIPoint({10, 1910}), (Vector2{10, 10}));
  Screen::SetResolution(800, 600);
  EXPECT_EQ(gui::ScreenToGUIPoint({10, 590}), (Vector2{10, 10}));
  Screen::SetResolution(1080, 1920);

  // Through the queue, with raw engine coordinates: y = 1910 from the bottom is 10 from the top.
  DrawButtons({{0, 0, 100, 100}});
  Input::PushPointerDown({10, 1910});
  Step();
  Input::PushPointerUp({10, 1910});
  Step();
  EXPECT_EQ(fired_[0].size(), 1u);
  Input::PushPointerDown({10, 10});  // the bottom of the screen
  Step();
  Input::PushPointerUp({10, 10});
  Step();
  EXPECT_EQ(fired_[0].size(), 1u);
  EXPECT_EQ(GUI::pointer().position, (Vector2{10, 1910}));
}

TEST_F(GUITest, DisabledButtonDrawsButNeverFires) {
  // Disabled from the start: draws, takes no press, so the enabled button under it gets it.
  DrawButtons({{0, 0, 100, 100}, {0, 0, 100, 100}}, {false, true});
  Step();
  Down({50, 50});
  Up({50, 50});
  EXPECT_TRUE(fired_[0].empty());
  EXPECT_EQ(fired_[1].size(), 1u);
  EXPECT_FALSE(GUI::drawList()[0].enabled);

  // Pressed while enabled, disabled before the release: still never fires.
  DrawButtons({{0, 0, 100, 100}});
  Step();
  Down({50, 50});
  DrawButtons({{0, 0, 100, 100}}, {false});
  Up({50, 50});
  Step();
  EXPECT_TRUE(fired_[0].empty());
}

TEST_F(GUITest, OverlappingButtonsTheFirstDrawnTakesThePress) {
  DrawButtons({{0, 0, 100, 100}, {50, 50, 100, 100}});
  Step();
  Down({75, 75});
  Up({75, 75});
  EXPECT_EQ(fired_[0].size(), 1u);
  EXPECT_TRUE(fired_[1].empty());
}

class WindowTest : public GUITest {
 protected:
  void SetUp() override {
    GUITest::SetUp();
    probe_->draw = [this] {
      // A top-level button under the window, drawn before it: the window must shield it.
      if (GUI::Button({0, 0, 1080, 1920}, "background")) ++backgroundClicks_;
      window_ = GUI::Window(
          7, window_,
          [this](int id) {
            EXPECT_EQ(id, 7);
            if (GUI::Button({10, 30, 80, 40}, "inside")) ++insideClicks_;
          },
          "title");
    };
    Step();
  }
  Rect window_{100, 200, 300, 400};
  int backgroundClicks_ = 0;
  int insideClicks_ = 0;
};

TEST_F(WindowTest, DragOfTheTitleMovesTheWindowAndItsContent) {
  Down({150, 210});  // title strip: the top 20 pixels
  Move({180, 260});
  EXPECT_EQ(window_, (Rect{130, 250, 300, 400}));
  Move({200, 250});
  Up({210, 240});
  EXPECT_EQ(window_, (Rect{160, 230, 300, 400}));
  Move({400, 400});
  Step();
  EXPECT_EQ(window_, (Rect{160, 230, 300, 400})) << "moves after the release";
  EXPECT_EQ(backgroundClicks_, 0);

  const auto list = GUI::drawList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].kind, GUIDrawKind::Window);
  EXPECT_EQ(list[1].text, "title");
  EXPECT_EQ(list[1].rect, (Rect{160, 230, 300, 400}));
  EXPECT_EQ(list[2].rect, (Rect{170, 260, 80, 40})) << "content is relative to the window";
  EXPECT_EQ(list[2].window, 7);
}

TEST_F(WindowTest, ADragOnTheBodyDoesNotMoveIt) {
  Down({250, 500});
  Move({300, 600});
  Up({300, 600});
  EXPECT_EQ(window_, (Rect{100, 200, 300, 400}));
  EXPECT_EQ(backgroundClicks_, 0) << "a press on the window reached the button below";
}

TEST_F(WindowTest, ControlsInsideTheWindowFireAndWhatIsOutsideItIsNotShielded) {
  Down({130, 250});  // window (100, 200) + button (10, 30, 80, 40)
  Up({130, 250});
  EXPECT_EQ(insideClicks_, 1);
  Down({50, 50});
  Up({50, 50});
  EXPECT_EQ(backgroundClicks_, 1);
  EXPECT_EQ(insideClicks_, 1);
}

TEST_F(GUITest, ScrollViewShiftsItsContentAndIsDraggedByPressesNoControlTook) {
  Vector2 scroll{};
  int clicks = 0;
  probe_->draw = [&] {
    GUI::BeginScrollView({0, 100, 400, 300}, &scroll, {0, 0, 400, 1000});
    GUI::Label({0, 0, 400, 100}, "first");
    if (GUI::Button({0, 100, 400, 100}, "second")) ++clicks;
    GUI::EndScrollView();
  };
  Step();
  Down({200, 150});  // on the label: no control takes it, the view does
  Move({200, 50});   // finger up by 100: the content follows
  Up({200, 50});
  EXPECT_EQ(scroll, (Vector2{0, 100}));
  Step();
  const auto list = GUI::drawList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].rect, (Rect{0, 0, 400, 100}));
  EXPECT_EQ(list[0].clip, (Rect{0, 100, 400, 300}));

  // The button now sits at 100 + 100 - 100 on screen and still takes its own presses.
  Down({200, 150});
  Up({200, 150});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(scroll, (Vector2{0, 100}));

  Down({200, 350});
  Move({200, -2000});  // far past the end: clamped to content height - view height
  Up({200, -2000});
  EXPECT_EQ(scroll, (Vector2{0, 700}));
}

}  // namespace
