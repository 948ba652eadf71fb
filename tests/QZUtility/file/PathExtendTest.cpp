#include "QZUtility/file/PathExtend.h"

#include <gtest/gtest.h>

using namespace QZ::Framework;

TEST(PathExtendTest, CombineLeavesExactlyOneSeparator) {
  struct Case {
    const char* first;
    const char* second;
    const char* expected;
  };
  const Case cases[] = {
      {"a/", "/b", "a/b"},   // both: one dropped
      {"a", "b", "a/b"},     // neither: one added
      {"a\\", "b", "a\\b"},  // one (either kind): kept as it is
      {"", "b", "/b"},       // an empty piece has no separator
      {"a", "", "a/"},
      {"a", "/b", "a/b"},
      {"a\\", "\\b", "a\\b"},
      {"a/", "\\b", "a/b"},
      {"/", "/", "/"},
      {"", "", ""},
      {"http://host/up/", "Android", "http://host/up/Android"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathExtend::Combine(c.first, c.second), c.expected)
        << '"' << c.first << "\" + \"" << c.second << '"';
  }
  EXPECT_EQ(PathExtend::Combine(PathExtend::Combine("http://host/up", "Android/"), "/Version.txt"),
            "http://host/up/Android/Version.txt");
}
