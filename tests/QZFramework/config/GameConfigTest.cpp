/*
 * Checks that GameConfig::SetQualityLevel finds an engine quality level by name and applies the
 * switch in full, on a level list that the fixture sets again for each test.
 */
#include "QZFramework/config/GameConfig.h"

#include <gtest/gtest.h>

#include "engine/core/QualitySettings.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;
using engine::QualitySettings;

namespace {

class GameConfigTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // "High" stands at 1 and at 3, so a lookup taking the last match would give 3, not 1.
    QualitySettings::SetLevels({"Low", "High", "Ultra", "High"}, 0);
  }
};

TEST_F(GameConfigTest, SetQualityLevelSwitchesToTheFirstLevelOfThatExactName) {
  struct Case {
    const char* name;
    bool found;
    int level;
  };
  for (const Case& c : {Case{"High", true, 1}, Case{"Ultra", true, 2}, Case{"high", false, 0},
                        Case{"Medium", false, 0}, Case{"", false, 0}}) {
    // Starting from 0 each time, a failed lookup must leave 0 and cannot inherit the previous
    // case's level.
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(GameConfig::SetQualityLevel(c.name), c.found) << c.name;
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.level) << c.name;
  }
}

TEST_F(GameConfigTest, SetQualityLevelAppliesTheExpensiveChanges) {
  QualitySettings::SetQualityLevel(2, false);
  ASSERT_TRUE(QualitySettings::pendingExpensiveChanges());
  EXPECT_TRUE(GameConfig::SetQualityLevel("High"));
  EXPECT_FALSE(QualitySettings::pendingExpensiveChanges());
}

}  // namespace
