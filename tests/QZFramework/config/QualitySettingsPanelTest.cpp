#include "QZFramework/config/QualitySettingsPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;
using engine::Color;
using engine::GUI;
using engine::QualitySettings;
using engine::Rect;
using engine::Screen;

namespace {

const Color kWhite = Color::white();
const Color kGreen = QualitySettingsPanel::kCurrentLevelColor;

class QualitySettingsPanelTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    // The rects and tap positions in the tests follow from this height: the unit is 27 pixels, the
    // first button starts at 1.5 units (40.5) and is 5 units (135) wide.
    Screen::SetResolution(1920, 1080);
    EngineTest::SetUp();
    QualitySettings::SetLevels({"Fastest", "Fast", "Good"}, 0);
  }
  void AddPanel() {
    panel_ = engine::GameObject::Create("QualityLevelPanel")->AddComponent<QualitySettingsPanel>();
    Step();
  }
  // A tap in GUI pixels, through the engine's pointer queue (bottom-left origin).
  void Tap(float x, float y) {
    // GUI y grows downwards and pointer y upwards: at height 1080, y = 104.5 becomes 975.5.
    const float screenY = static_cast<float>(Screen::height()) - y;
    engine::Input::PushPointerDown({x, screenY});
    // Press and release go in separate frames, so the panel sees the button held before it is let
    // go.
    Step();
    engine::Input::PushPointerUp({x, screenY});
    Step();
  }
  std::vector<std::string> DrawnTexts() const {
    std::vector<std::string> texts;
    for (const auto& c : GUI::drawList()) texts.push_back(c.text);
    return texts;
  }

  QualitySettingsPanel* panel_ = nullptr;
};

TEST_F(QualitySettingsPanelTest, ButtonsStackOneUnitApartAndTheBaseRectNeverDrifts) {
  AddPanel();
  EXPECT_EQ(panel_->m_BaseRect, (Rect{0, 40.5f, 135, 27}));
  EXPECT_EQ(panel_->m_QualityNames, QualitySettings::names());
  Step(2);  // later passes draw in the same places
  const auto list = GUI::drawList();
  ASSERT_EQ(list.size(), 4u);
  const std::vector<std::string> texts{"Fastest", "Fast", "Good", "隐藏"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].kind, engine::GUIDrawKind::Button);
    EXPECT_EQ(list[i].text, texts[i]);
    // The offset starts from the same base in each pass: the fourth button (i = 3) is at 40.5 + 81
    // = 121.5. A panel that advanced m_BaseRect itself would move down frame by frame.
    EXPECT_EQ(list[i].rect, (Rect{0, 40.5f + 27.0f * static_cast<float>(i), 135, 27})) << texts[i];
    EXPECT_EQ(list[i].fontSize, 27) << texts[i];
    EXPECT_EQ(list[i].color, i == 0 ? kGreen : kWhite) << texts[i];
  }
  EXPECT_EQ(panel_->m_BaseRect, (Rect{0, 40.5f, 135, 27}));
}

TEST_F(QualitySettingsPanelTest, UnitIsAWholePixelAndAtLeastOne) {
  struct Case {
    int height;
    Rect base;
  };
  for (const Case& c :
       {Case{1079, {0, 39, 130, 26}}, Case{80, {0, 3, 10, 2}}, Case{39, {0, 1.5f, 5, 1}}}) {
    Screen::SetResolution(1920, c.height);
    auto* panel =
        engine::GameObject::Create("QualityLevelPanel")->AddComponent<QualitySettingsPanel>();
    Step();
    EXPECT_EQ(panel->m_BaseRect, c.base) << c.height;
    const auto list = GUI::drawList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_GT(list[1].rect.y, list[0].rect.y) << c.height << ": buttons collapse onto each other";
    engine::DestroyImmediate(panel->gameObject());
  }
}

TEST_F(QualitySettingsPanelTest, RestoresTheSkinFontSizeAndTheColourAfterItsPass) {
  GUI::skin().button.fontSize = 11;
  GUI::color = Color{0.5f, 0.5f, 0.5f, 1};
  AddPanel();
  EXPECT_EQ(GUI::skin().button.fontSize, 11);
  EXPECT_EQ(GUI::color, (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(GUI::drawList()[1].color, (Color{0.5f, 0.5f, 0.5f, 1}))
      << "the normal colour is the caller's";
}

TEST_F(QualitySettingsPanelTest, PressingALevelSwitchesToItWithExpensiveChanges) {
  // Passing false leaves expensive changes pending, so the press has something to apply.
  QualitySettings::SetQualityLevel(1, false);
  ASSERT_TRUE(QualitySettings::pendingExpensiveChanges());
  AddPanel();
  // The third button spans y 94.5 to 121.5; the tap lands at 104.5.
  Tap(60, 40.5f + 2 * 27 + 10);  // "Good"
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  EXPECT_FALSE(QualitySettings::pendingExpensiveChanges());
  Step();  // the release frame drew its buttons before the switch
  const auto list = GUI::drawList();
  EXPECT_EQ(list[1].color, kWhite);
  EXPECT_EQ(list[2].color, kGreen);
}

TEST_F(QualitySettingsPanelTest, HideButtonDisablesThePanelUntilEnabledAgain) {
  AddPanel();
  // The fourth button spans y 121.5 to 148.5, so a tap at 131.5 hides the panel and must leave the
  // quality level at 0.
  Tap(60, 40.5f + 3 * 27 + 10);  // "隐藏"
  EXPECT_FALSE(panel_->enabled());
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  Step();
  EXPECT_TRUE(GUI::drawList().empty());
  panel_->set_enabled(true);
  Step();
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"Fastest", "Fast", "Good", "隐藏"}));
}

}  // namespace
