/*
 * Checks two groups of static settings, the screen and the quality levels, mostly at the edges of
 * their valid ranges. Bad sizes, indices and empty level lists must leave the state as it was and
 * log a message, while an oversized safe area or starting level is clamped. Quality tests also
 * record each level change as a (from, to) pair.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "fixtures/EngineFixture.h"

using namespace engine;

namespace {

using ScreenTest = qztest::EngineTest;

TEST_F(ScreenTest, StartsAsAPortraitPhoneWithTheWholeScreenSafe) {
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1080, 1920}));
  EXPECT_GT(Screen::dpi(), 0);
}

TEST_F(ScreenTest, SetResolutionResetsTheSafeAreaAndRefusesEmptySizes) {
  Screen::SetSafeArea({0, 100, 1080, 1700});
  Screen::SetResolution(720, 1280);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 720, 1280}));

  // One bad side is enough to refuse the whole call: the valid 100 in each pair must not be taken
  // over either.
  for (auto [w, h] : {std::pair{0, 100}, std::pair{100, -1}}) {
    Screen::SetResolution(w, h);
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
  }
  ExpectLogged(LogType::Error, "width and height must be at least 1 pixel", 2);
  EXPECT_EQ(log_.Count(LogType::Error), 2);
}

TEST_F(ScreenTest, SafeAreaIsClippedToTheScreen) {
  Screen::SetResolution(1000, 2000);
  // Horizontally the area runs from -10 to 1990 and is cut to 0..1000. Vertically it runs from 50
  // to 1950, which fits in 2000, so the height stays 1900.
  Screen::SetSafeArea({-10, 50, 2000, 1900});
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 50, 1000, 1900}));
}

class QualityTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    QualitySettings::SetLevels({"Low", "Mid", "High"}, 1);
    // The handler captures its own shared pointer to the list, not the fixture, so the list stays
    // valid for as long as the event keeps the handler.
    changes_ = std::make_shared<std::vector<std::pair<int, int>>>();
    QualitySettings::activeQualityLevelChanged().Add(
        [changes = changes_](int from, int to) { changes->push_back({from, to}); });
  }
  std::shared_ptr<std::vector<std::pair<int, int>>> changes_;
};

TEST_F(QualityTest, SwitchingRaisesTheChangeOnlyForAnotherLevel) {
  // The first call moves from level 1 to 2 and is recorded; the second finds level 2 already
  // current and raises nothing.
  QualitySettings::SetQualityLevel(2);
  QualitySettings::SetQualityLevel(2);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  EXPECT_EQ(*changes_, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(QualityTest, ExpensiveChangesStayPendingUntilASwitchAppliesThem) {
  QualitySettings::SetQualityLevel(0, false);
  EXPECT_TRUE(QualitySettings::pendingExpensiveChanges());
  QualitySettings::SetQualityLevel(0, true);  // same level: still applies what was pending
  EXPECT_FALSE(QualitySettings::pendingExpensiveChanges());
}

TEST_F(QualityTest, IndexOutsideTheLevelsChangesNothing) {
  // Three levels give the indices 0 to 2, so these are the nearest values outside on either side.
  for (int index : {-1, 3}) QualitySettings::SetQualityLevel(index);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_TRUE(changes_->empty());
  EXPECT_EQ(log_.Count(LogType::Warning), 2);
}

TEST_F(QualityTest, SetLevelsClampsTheCurrentLevelAndRefusesNone) {
  // The starting level 9 is clamped to the last index, 1. The empty list below is refused and the
  // names stay.
  QualitySettings::SetLevels({"A", "B"}, 9);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  QualitySettings::SetLevels({}, 0);
  ExpectLogged(LogType::Error, "at least one quality level is needed");
  EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(log_.Count(LogType::Error), 1);
}

}  // namespace
