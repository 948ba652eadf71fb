/*
 * Checks the version value type: its ordering, parsing, kept text, part count and in-place
 * increase. Refused input is observed in two ways, by the value staying as it was and by the error
 * messages the fixture captures. Tests with several stages clear the captured messages between
 * them, so that each comparison covers only the calls since the last clear.
 */
#include "QZFramework/update/Version.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <vector>

#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;

namespace {
// GoogleTest builds a new fixture object for each test, so the capture starts anew each time.
class VersionTest : public ::testing::Test {
 protected:
  std::vector<std::string> Errors() const { return log_.Messages(engine::LogType::Error); }
  qztest::LogCapture log_;
};

// Turns an ordering into text so that a failed comparison prints a readable word.
const char* Name(std::strong_ordering o) { return o < 0 ? "less" : o > 0 ? "greater" : "equal"; }
}  // namespace

// Every operator must agree with the one three-way order, in both directions.
TEST_F(VersionTest, OrderIsPartwiseThenLongerIsGreater) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering expected;
  };
  // The first differing part decides, so -1.5 is below 0 whatever follows. The row with both
  // 32-bit limits guards against comparing by subtraction, since 2147483647 minus -2147483648 does
  // not fit in an int.
  const Case cases[] = {
      {"1.10", "1.9", std::strong_ordering::greater},  // numeric, not text order
      {"2", "1.99.99", std::strong_ordering::greater},
      {"1.0", "1.0.0", std::strong_ordering::less},  // a prefix is smaller, and unequal
      {"1.2", "1.2.0.0", std::strong_ordering::less},
      {"1.0", "1.00", std::strong_ordering::equal},  // same parts, different texts
      {" +1 .\t2", "1.2", std::strong_ordering::equal},
      {"-1.5", "0", std::strong_ordering::less},
      {"1.2147483647", "1.-2147483648", std::strong_ordering::greater},
      {"3.0.1", "3.0.1", std::strong_ordering::equal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const Version a(c.a), b(c.b);
    const auto expected = c.expected;
    EXPECT_STREQ(Name(a <=> b), Name(expected));
    // Comparing 0 with an ordering reverses it, so less becomes the greater expected when the
    // operands are swapped.
    EXPECT_STREQ(Name(b <=> a), Name(0 <=> expected));
    EXPECT_EQ(a == b, expected == 0);
    EXPECT_EQ(a != b, expected != 0);
    EXPECT_EQ(a < b, expected < 0);
    EXPECT_EQ(a > b, expected > 0);
    EXPECT_EQ(a <= b, expected <= 0);
    EXPECT_EQ(a >= b, expected >= 0);
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(VersionTest, EmptyVersionIsBelowEveryVersionAndEqualOnlyToEmpty) {
  const Version empty, other;
  EXPECT_EQ(empty.subVersionCount(), 0);
  EXPECT_EQ(empty.text(), "");
  EXPECT_TRUE(empty == other);
  // The empty version has no parts and so counts as a prefix of the smallest one-part version.
  EXPECT_TRUE(empty < Version("-2147483648"));
}

TEST_F(VersionTest, TextIsKeptAsWrittenAndPartsAreCounted) {
  const Version v(" 1.02.+3 ");
  EXPECT_EQ(v.text(), " 1.02.+3 ");
  EXPECT_EQ(v.subVersionCount(), 3);
  // Equality looks at the parts 1, 2 and 3, not at the differing texts.
  EXPECT_EQ(v, Version("1.2.3"));
  EXPECT_EQ(Version("7").subVersionCount(), 1);
}

TEST_F(VersionTest, BadTextKeepsThePreviousValue) {
  // Blanks may surround a part but not separate its sign from its digits, so "- 1" fails. A part
  // of blanks alone fails too, as do the numbers one past each 32-bit limit.
  const char* bad[] = {
      "1.x.3",
      "1..2",
      "1.",
      ".1",
      "a",
      "1.0x",
      "0x10",
      "1,2",
      "1e3",
      "+",
      "-",
      "1.+",
      "- 1",
      "1. .2",
      "2147483648",
      "-2147483649",
      "99999999999999999999999",
      "\xEF\xBC\x91",  // a full-width digit one
  };
  // The 18 texts make 36 entries; the format check adds none.
  log_.ExpectLogged(engine::LogType::Error, "版本格式错误",
                    2 * std::size(bad));  // set_text and the constructor
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    log_.Clear();
    Version v("1.0");
    v.set_text(text);
    EXPECT_EQ(v.text(), "1.0");
    EXPECT_EQ(v, Version("1.0"));
    EXPECT_EQ(Errors(), std::vector<std::string>{"版本格式错误"});

    // Removes the message set_text has just logged, otherwise the check for an empty log below
    // would fail.
    log_.Clear();
    EXPECT_FALSE(Version::CheckFormatValid(text));
    EXPECT_TRUE(log_.entries().empty()) << "the format check reports, it does not log";

    EXPECT_EQ(Version(text).subVersionCount(), 0) << "a bad text constructs the empty version";
  }
}

TEST_F(VersionTest, ThirtyTwoBitLimitsAndSpacingAreValid) {
  // Tabs and line ends around a part, signed zeros, leading zeros and ten parts are all accepted,
  // and the text is kept unchanged.
  for (const char* text :
       {"2147483647", "-2147483648", "\t7\r\n", "+0.-0", "007.1", "1.2.3.4.5.6.7.8.9.10"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Version::CheckFormatValid(text));
    EXPECT_EQ(Version(text).text(), text);
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(VersionTest, EmptyTextIsABadArgument) {
  // One entry each from set_text, CheckFormatValid and the constructor. Unlike for malformed text,
  // the format check does log when the text is empty.
  log_.ExpectLogged(engine::LogType::Error, "参数错误", 3);
  Version v("1.0");
  v.set_text("");
  EXPECT_EQ(v.text(), "1.0");
  EXPECT_FALSE(Version::CheckFormatValid(""));
  EXPECT_EQ(Version("").subVersionCount(), 0);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"参数错误", "参数错误", "参数错误"}));
}

TEST_F(VersionTest, IncreaseVersionRewritesTheTextAndRefusesBadIndexOrOverflow) {
  // Two bad indexes, two overflows and one call on the empty version make five.
  log_.ExpectLogged(engine::LogType::Error, "参数错误", 5);
  Version v("+1.0.9");
  // The amount comes first, then the zero-based part index. The text is rebuilt from the parts, so
  // the plus sign goes, and 9 becomes 10 without carrying into the next part.
  v.IncreaseVersion(1, 2);
  EXPECT_EQ(v.text(), "1.0.10");
  EXPECT_TRUE(Errors().empty());

  // Index 3 is one past the last of the three parts.
  v.IncreaseVersion(1, 3);
  v.IncreaseVersion(1, -1);
  EXPECT_EQ(v.text(), "1.0.10");
  EXPECT_EQ(Errors(), (std::vector<std::string>{"参数错误", "参数错误"}));

  log_.Clear();
  Version top("1.2147483646");
  top.IncreaseVersion(1, 1);
  EXPECT_EQ(top.text(), "1.2147483647");
  top.IncreaseVersion(1, 1);
  EXPECT_EQ(top.text(), "1.2147483647");
  Version bottom("-2147483647");
  bottom.IncreaseVersion(-1, 0);
  bottom.IncreaseVersion(-1, 0);
  EXPECT_EQ(bottom.text(), "-2147483648");
  // Only the result has to fit: -2147483648 plus 2147483647 is -1, so even the largest amount is
  // accepted here.
  bottom.IncreaseVersion(2147483647, 0);
  EXPECT_EQ(bottom.text(), "-1");
  EXPECT_EQ(Errors(), (std::vector<std::string>{"参数错误", "参数错误"}))
      << "one overflow at each end";

  log_.Clear();
  Version empty;
  empty.IncreaseVersion(1, 0);
  EXPECT_EQ(empty.text(), "");
  EXPECT_EQ(Errors(), std::vector<std::string>{"参数错误"});
}

TEST_F(VersionTest, CopyIsIndependent) {
  const Version original("1.0.9");
  Version copy(original);
  EXPECT_EQ(copy.text(), "1.0.9");
  // Raising the first part leaves the later ones alone, giving 2.0.9 and not 2.0.0.
  copy.IncreaseVersion(1, 0);
  EXPECT_EQ(copy.text(), "2.0.9");
  EXPECT_EQ(original.text(), "1.0.9");
  EXPECT_LT(original, copy);
}
