#include "QZUtility/text/StringIdManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/EngineFixture.h"

using QZ::Framework::StringIdManager;

namespace {
// Clear() is the state at start-up; doing it here keeps the cases independent of run order.
class StringIdManagerTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    StringIdManager::Clear();
  }
};
}  // namespace

TEST_F(StringIdManagerTest, IdsCountUpFromOneInOrderOfFirstQuery) {
  EXPECT_EQ(StringIdManager::Query(""), 0);
  EXPECT_EQ(StringIdManager::Query(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(StringIdManager::Query("apple"), 1);
  EXPECT_EQ(StringIdManager::Query("pear"), 2);
  EXPECT_EQ(StringIdManager::Query("apple"), 1);
  EXPECT_EQ(StringIdManager::Query("Apple"), 3);                    // ordinal, case-sensitive
  EXPECT_EQ(StringIdManager::Query(std::string("pear\0x", 6)), 4);  // every byte counts
  EXPECT_EQ(StringIdManager::lastId(), 4);
  EXPECT_EQ(StringIdManager::GetString(0), "");
  EXPECT_EQ(StringIdManager::GetString(3), "Apple");

  StringIdManager::Clear();
  EXPECT_EQ(StringIdManager::Query("pear"), 1);
  EXPECT_EQ(StringIdManager::lastId(), 1);
}

TEST_F(StringIdManagerTest, IdsOutOfRangeLogAndReadAsEmpty) {
  StringIdManager::Query("one");
  EXPECT_EQ(StringIdManager::GetString(-1), "");
  EXPECT_EQ(StringIdManager::GetString(2), "");
  EXPECT_EQ(StringIdManager::GetString(1), "one");
  ExpectLogged(engine::LogType::Error, "out of range", 2);
  EXPECT_EQ(log_.Messages(engine::LogType::Error),
            (std::vector<std::string>{"StringIdManager.GetString: id -1 out of range",
                                      "StringIdManager.GetString: id 2 out of range"}));
}

TEST_F(StringIdManagerTest, ReturnedStringsStayValidWhileMoreAreInterned) {
  const int32_t id = StringIdManager::Query("kept");
  const std::string& kept = StringIdManager::GetString(id);
  for (int i = 0; i < 10000; ++i) StringIdManager::Query("more" + std::to_string(i));
  // Compares addresses, not text: growth of the table must not move a string already handed out by
  // reference.
  EXPECT_EQ(&StringIdManager::GetString(id), &kept);
  EXPECT_EQ(kept, "kept");
  EXPECT_EQ(StringIdManager::Query("more9999"), id + 10000);
}
