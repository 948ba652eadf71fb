#include "QZUtility/text/CompositeFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using QZ::Framework::Format;
using QZ::Framework::FormatArg;
using QZ::Framework::FormatComposite;
using QZ::Framework::FormatException;
using QZ::Framework::ToText;

// One value through one placeholder: the shape of most cases below.
struct Case {
  const char* format;
  // Built implicitly from the row's literal, so the C++ type of that literal is part of the case:
  // 0.1f and 0.1 give different digits under F10.
  FormatArg arg;
  const char* expected;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The pointer and count form a list of length one, so index 0 is the one valid index in a row.
    // The format is added to the message because every failure is reported at this same line.
    EXPECT_EQ(FormatComposite(c.format, {&c.arg, 1}), c.expected) << "format " << c.format;
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Player {
  std::string name;
  std::string ToString() const { return "Player(" + name + ")"; }
};

struct Vec2 {
  int x, y;
};
std::ostream& operator<<(std::ostream& os, const Vec2& v) {
  return os << '(' << v.x << ", " << v.y << ')';
}

// Both: ToString is what the game's objects show, so it must win.
struct Both {
  std::string ToString() const { return "ToString"; }
};
// Needs the attribute because ToString takes precedence, which leaves this operator uncalled and
// would otherwise draw an unused-function warning.
[[maybe_unused]] std::ostream& operator<<(std::ostream& os, const Both&) { return os << "stream"; }

// Has no stream operator, so it formats as its underlying number. The 8-bit type checks that Epic
// gives the digit 4 and not the character with code 4.
enum class Rarity : std::uint8_t { Common = 1, Epic = 4 };
enum class Element { Fire };
std::ostream& operator<<(std::ostream& os, Element) { return os << "Fire"; }

TEST(CompositeFormat, PlaceholdersReorderRepeatAndKeepLiteralText) {
  EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
  EXPECT_EQ(Format("Hit {0} for {1} damage", "Orc", 12), "Hit Orc for 12 damage");
  EXPECT_EQ(Format("no placeholders"), "no placeholders");
  EXPECT_EQ(Format(""), "");
  EXPECT_EQ(Format("{0}", "only"), "only") << "unused arguments are fine";
  EXPECT_EQ(Format("{0}{0}", std::string(40, 'x')), std::string(80, 'x'));
}

TEST(CompositeFormat, DoubledBracesAreLiteral) {
  EXPECT_EQ(Format("{{0}}"), "{0}");
  // Read from the left: the first two braces give a literal one, the third opens the placeholder,
  // the next closing brace ends it, and the last two give the closing literal.
  EXPECT_EQ(Format("{{{0}}}", 7), "{7}");
  EXPECT_EQ(Format("}}{{"), "}{");
  EXPECT_EQ(Format("a{{b}}c"), "a{b}c");
}

// A positive width pads on the left and a negative one on the right. Padding comes after the
// number format: 3.14159 under F2 becomes the four characters 3.14, so width 8 adds four spaces.
TEST(CompositeFormat, AlignmentPadsBothWaysWithAndWithoutFormat) {
  EXPECT_EQ(Format("[{0,5}]", 42), "[   42]");
  EXPECT_EQ(Format("[{0,-5}]", 42), "[42   ]");
  EXPECT_EQ(Format("[{0,8:F2}]", 3.14159), "[    3.14]");
  EXPECT_EQ(Format("[{0,-8:F2}]", 3.14159), "[3.14    ]");
  EXPECT_EQ(Format("[{0 , -4 :D2}]", 7), "[07  ]") << "spaces after the index and around the width";
  EXPECT_EQ(Format("[{0,2}]", "longer"), "[longer]") << "never cut";
  EXPECT_EQ(Format("[{0,0}]", "x"), "[x]");
  EXPECT_EQ(Format("[{0,3}]", "\xC3\xA9"), "[  \xC3\xA9]") << "width counts code points, not bytes";
  // An empty argument still fills its column, so tables keep their layout when a value is absent.
  EXPECT_EQ(Format("[{0,3}]", FormatArg()), "[   ]");
}

// The precision of D counts digits without the sign, so -42 under D5 has five digits after the
// minus. X widens negative values to 64 bits whatever their type, which is why an int8_t of -2
// prints sixteen hex digits. E writes at least three exponent digits, G at least two.
TEST(CompositeFormat, IntegerStandardFormats) {
  // G turns scientific when the precision cannot hold the integer part: 12345 has five digits, so
  // G3 gives 1.23E+04, while 123 fits in G5 and stays plain.
  ExpectAll({
      {"{0:D}", 42, "42"},
      {"{0:D5}", 42, "00042"},
      {"{0:d5}", -42, "-00042"},
      {"{0:D1}", 12345, "12345"},
      {"{0:D}", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {"{0:D}", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {"{0:X}", 255, "FF"},
      {"{0:x4}", 255, "00ff"},
      {"{0:X}", -1, "FFFFFFFFFFFFFFFF"},
      {"{0:X2}", std::int8_t{-2}, "FFFFFFFFFFFFFFFE"},
      {"{0:F}", 42, "42.00"},
      {"{0:F0}", -7, "-7"},
      {"{0:N}", 1234567, "1,234,567.00"},
      {"{0:N0}", -1234, "-1,234"},
      {"{0:N0}", 123, "123"},
      {"{0:E}", 12345, "1.234500E+004"},
      {"{0:E0}", 15, "2E+001"},
      {"{0:e1}", -15, "-1.5e+001"},
      {"{0:G}", 123, "123"},
      {"{0:G3}", 12345, "1.23E+04"},
      {"{0:G2}", 125, "1.3E+02"},
      {"{0:g5}", 123, "123"},
      {"{0:P}", 1, "100.00 %"},
      {"{0:P0}", -12, "-1,200 %"},
      {"{0:R}", 123, "123"},
      {"{0}", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
  });
}

// An explicit precision shows the exact binary value, not the shortest text: 0.1f under F10 ends
// in 15 and 0.1 under F20 in 555. G without a precision gives the shortest digits that read back
// as the same double.
TEST(CompositeFormat, FloatingStandardFormats) {
  ExpectAll({
      {"{0:F}", 3.14159, "3.14"},
      {"{0:F1}", 1234.56, "1234.6"},
      {"{0:f3}", -0.5, "-0.500"},
      {"{0:F2}", 0.1f, "0.10"},
      {"{0:F10}", 0.1f, "0.1000000015"},
      {"{0:F20}", 0.1, "0.10000000000000000555"},
      {"{0:F0}", 1e21, "1000000000000000000000"},
      {"{0:N}", 1234567.891, "1,234,567.89"},
      {"{0:N1}", -1234.56f, "-1,234.6"},
      {"{0:n0}", 999.5, "1,000"},
      {"{0:E}", 1234.56, "1.234560E+003"},
      {"{0:e2}", 1234.56, "1.23e+003"},
      {"{0:E1}", -0.000123, "-1.2E-004"},
      {"{0:E}", 0.0, "0.000000E+000"},
      {"{0:E3}", 1e300, "1.000E+300"},
      {"{0:E2}", 1.5f, "1.50E+000"},
      {"{0:G6}", 1234.5678, "1234.57"},
      {"{0:G3}", 0.000012345, "1.23E-05"},
      {"{0:g2}", 123.456, "1.2e+02"},
      {"{0:G20}", 0.1, "0.10000000000000000555"},
      {"{0:G}", 1.0 / 3, "0.3333333333333333"},
      {"{0:G}", 1e20, "1E+20"},
      {"{0:g}", 1e20, "1e+20"},
      {"{0:P}", 0.1234, "12.34 %"},
      {"{0:P1}", -0.125, "-12.5 %"},
      {"{0:P}", 12.345678, "1,234.57 %"},
      {"{0:R}", 0.1, "0.1"},
      {"{0:r}", 1e-7, "1e-07"},
  });
}

// to_chars breaks exact ties to even; these are the cases where that differs from away-from-zero,
// plus the classic near-tie that must not be rounded up.
TEST(CompositeFormat, RoundingIsHalfAwayFromZeroOnTheExactValue) {
  // Rounding can carry into a new digit. 9.999 under F2 grows to 10.00, and 9.9999 under E2 must
  // be rescaled to 1.00 with the exponent raised from 0 to 1.
  ExpectAll({
      {"{0:F0}", 2.5, "3"},
      {"{0:F0}", -2.5, "-3"},
      {"{0:F0}", 0.5, "1"},
      {"{0:F2}", 0.125, "0.13"},
      {"{0:F2}", 1.005, "1.00"},  // the double is 1.00499999999999989...
      {"{0:F1}", 0.25f, "0.3"},
      {"{0:N0}", 2500.5, "2,501"},
      {"{0:P0}", 0.125, "13 %"},  // 12.5 % after the exact decimal shift
      {"{0:E1}", 1.25, "1.3E+000"},
      {"{0:E0}", 2.5e20, "3E+020"},  // a tie left of the point: 5^21 * 2^19
      {"{0:G2}", 0.125, "0.13"},
      {"{0:G2}", 125.0, "1.3E+02"},
      {"{0:G2}", 123.0, "1.2E+02"},
      {"{0:F2}", 9.995, "9.99"},  // below the tie as a double
      {"{0:F2}", 9.999, "10.00"},
      {"{0:E2}", 9.9999, "1.00E+001"},
  });
}

// The sign is decided after rounding, not from the input: -0.001 under F2 has no digit left other
// than zero, so the minus goes too. For P0 the value is first scaled to -0.1 percent and then
// rounds to 0.
TEST(CompositeFormat, ValuesThatRoundToZeroShowNoSign) {
  ExpectAll({
      {"{0}", -0.0, "0"},
      {"{0:F2}", -0.001, "0.00"},
      {"{0:E1}", -0.0, "0.0E+000"},
      {"{0:0.0}", -0.01, "0.0"},
      {"{0:P0}", -0.001, "0 %"},
  });
}

// A 0 forces a digit and a # shows one only if it is significant, but a # between the point and a
// later 0 is forced as well: 1.5 under 0.#0 gives 1.50. Surplus integer digits go to the leftmost
// placeholder, so no digits are lost.
TEST(CompositeFormat, CustomFormats) {
  // Commas between digit placeholders group, while each comma directly left of the point divides
  // by 1000. Under #,##0, the value 1234567 becomes 1234.567, rounds to 1235 and is then grouped
  // as 1,235. A format without digit placeholders, such as abc, drops the number but keeps its
  // minus.
  ExpectAll({
      {"{0:0.00}", 3.14159, "3.14"},
      {"{0:#,##0}", 1234567, "1,234,567"},
      {"{0:#,#}", 1234567, "1,234,567"},
      {"{0:000}", 7, "007"},
      {"{0:0.#}", 2.0, "2"},
      {"{0:0.#}", 2.25, "2.3"},
      {"{0:0.0#}", 1.5, "1.5"},
      {"{0:0.#0}", 1.5, "1.50"},
      {"{0:#}", 0, ""},
      {"{0:#.##}", 0.5, ".5"},
      {"{0:.00}", 12.5, "12.50"},
      {"{0:#,##0.00}", 1234.5, "1,234.50"},
      {"{0:#,##0.0}", -1234.5, "-1,234.5"},
      {"{0:00.00}", -1.5f, "-01.50"},
      {"{0:0%}", 0.25, "25%"},
      {"{0:0.0 %}", 0.1234, "12.3 %"},
      {"{0:0,,}", 1234567, "1"},
      {"{0:0,,.0}", 1500000, "1.5"},
      {"{0:0.0,,}", 1500000, "1500000.0"},  // only commas left of the point scale
      {"{0:#,##0,}", 1234567, "1,235"},
      {"{0:(###) ###-####}", 1234567890LL, "(123) 456-7890"},
      {"{0:'#'0}", 5, "#5"},
      {"{0:\"0\"0}", 5, "05"},
      {"{0:\\#0}", 5, "#5"},
      {"{0:Lv 0}", 12, "Lv 12"},
      {"{0:abc}", -12, "-abc"},
      {"{0:0}", 0.5, "1"},
      {"{0:0}", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      // A double first goes to 15 significant digits, as the texts' origin does: unlike "F2".
      {"{0:0.00}", 1.005, "1.01"},
      {"{0:0.0000000000}", 0.1f, "0.1000000000"},
  });
}

// The sections serve positive, negative and zero values in that order. The negative section
// supplies its own marks, so -5 gives (5) without a minus. With two sections zero uses the first,
// which is why -0.001 ends as 0.0 without brackets.
TEST(CompositeFormat, CustomFormatSections) {
  ExpectAll({
      {"{0:0;(0)}", 5, "5"},
      {"{0:0;(0)}", -5, "(5)"},
      {"{0:0;(0)}", 0, "0"},
      {"{0:0;(0);zero}", 0, "zero"},
      {"{0:0;(0);zero}", -5, "(5)"},
      {"{0:0.0;(0.0);zero}", -0.001, "zero"},  // rounds to zero in its own section
      {"{0:0.0;(0.0)}", -0.001, "0.0"},
      {"{0:0;;zero}", -5, "-5"},  // empty section: the first, with its sign
      {"{0:0;(0);zero;ignored}", 0, "zero"},
      {"{0:'a;b'0;x}", 1, "a;b1"},  // quoted ';' does not split
  });
}

// Text, bool and char skip the format string even where it would be valid for a number, and null
// gives empty text. An enum without a stream operator counts as a number, so D2 does apply to
// Rarity.
TEST(CompositeFormat, NonNumericArgumentsIgnoreTheFormatString) {
  ExpectAll({
      {"{0}", true, "True"},
      {"{0}", false, "False"},
      {"{0:D5}", true, "True"},
      {"{0}", FormatArg(), ""},
      {"{0}", nullptr, ""},
      {"{0}", static_cast<const char*>(nullptr), ""},
      {"{0}", 'x', "x"},
      {"{0:X}", 'x', "x"},
      {"{0}", "text", "text"},
      {"{0:F2}", std::string("abc"), "abc"},
      {"{0}", std::string_view("view"), "view"},
      {"{0}", std::int8_t{-5}, "-5"},  // int8_t is a number, only char is a character
      {"{0}", std::uint8_t{200}, "200"},
      {"{0}", Rarity::Epic, "4"},
      {"{0:D2}", Rarity::Common, "01"},
  });
}

TEST(CompositeFormat, ObjectsUseToStringOrTheirStreamOperator) {
  const Player player{"Ann"};
  // A typed null takes the same pointer path as &player, which must give empty text instead of
  // calling ToString.
  const Player* none = nullptr;
  ExpectAll({
      {"{0}", player, "Player(Ann)"},
      {"{0:F2}", player, "Player(Ann)"},
      {"{0}", Vec2{1, -2}, "(1, -2)"},
      {"{0}", Both{}, "ToString"},
      {"{0}", Element::Fire, "Fire"},
      {"{0}", &player, "Player(Ann)"},
      {"{0}", none, ""},
  });
  const int value = 0;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the address varies between runs and cannot be compared.
  EXPECT_EQ(ToText(&value).rfind("0x", 0), 0u) << "a pointer to a plain value shows its address";
}

TEST(CompositeFormat, ArgumentsOwnTheirText) {
  std::string source = "before";
  Player player{"Ann"};
  // The first three arguments reach the same buffer by different types, so a FormatArg that kept a
  // view or pointer would show the later change.
  std::vector<FormatArg> args{source, std::string_view(source), source.c_str(), player};
  source.assign(100, '#');
  // The object's text is produced when the argument is built, not when it is formatted, so the new
  // name must not appear.
  player.name = "Bob";
  EXPECT_EQ(FormatComposite("{0} {1} {2} {3}", args), "before before before Player(Ann)");
}

// The shortest digits are sought at the precision of the argument's own type. Once 0.1f is widened
// to double, 17 digits are needed to identify it, so a float must not be converted before its text
// is made.
TEST(CompositeFormat, FloatKeepsItsOwnShortestText) {
  ExpectAll({
      {"{0}", 0.1f, "0.1"},
      {"{0}", static_cast<double>(0.1f), "0.10000000149011612"},
      {"{0}", 1.0f / 3, "0.33333334"},
      {"{0}", 1.0 / 3, "0.3333333333333333"},
      {"{0}", 16777216.0f, "16777216"},
      {"{0}", 3.4028235e38f, "3.4028235E+38"},
      {"{0}", 1e-45f, "1E-45"},
      {"{0}", 5e-324, "5E-324"},
      {"{0}", 1.7976931348623157e308, "1.7976931348623157E+308"},
      {"{0}", -60.0, "-60"},
      {"{0}", 2.0L, "2"},
  });
}

TEST(CompositeFormat, DefaultFormatSwitchesToScientific) {
  // The integer part may be as long as the larger of the default precision (15 for double, 7 for
  // float) and the count of shortest digits. 1e15 needs 16 places with one digit and turns
  // scientific, whereas 1234567890123456 has 16 digits for 16 places and stays plain. At the small
  // end the switch comes at exponent -5.
  ExpectAll({
      {"{0}", 1e14, "100000000000000"},
      {"{0}", 1e15, "1E+15"},
      {"{0}", -1.5e16, "-1.5E+16"},
      // More digits than the default precision stay plain while the point is within them.
      {"{0}", 1234567890123456.0, "1234567890123456"},
      {"{0}", 12345678901234568.0, "12345678901234568"},
      {"{0}", 123456789012345680.0, "1.2345678901234568E+17"},
      {"{0}", 1234567.0f, "1234567"},
      {"{0}", 1e7f, "1E+07"},
      {"{0}", 12345678.0f, "12345678"},
      {"{0}", 0.0001, "0.0001"},
      {"{0}", 0.00001, "1E-05"},
      {"{0}", 0.000015, "1.5E-05"},
      {"{0}", 1.5e-6, "1.5E-06"},
      {"{0}", 0.0001f, "0.0001"},
      {"{0}", 1e-5f, "1E-05"},
      {"{0}", 1e100, "1E+100"},
  });
}

TEST(CompositeFormat, NaNAndInfinityWhateverTheFormat) {
  ExpectAll({
      {"{0}", kNaN, "NaN"},
      {"{0}", -kNaN, "NaN"},
      {"{0}", kInf, "Infinity"},
      {"{0}", -kInf, "-Infinity"},
      {"{0:F2}", kNaN, "NaN"},
      {"{0:E}", -kInf, "-Infinity"},
      {"{0:0.00}", kInf, "Infinity"},
      {"{0:D}", kNaN, "NaN"},
      {"{0}", std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {"{0}", -std::numeric_limits<float>::infinity(), "-Infinity"},
  });
}

TEST(CompositeFormat, ToTextMatchesThePlainPlaceholder) {
  const std::vector<FormatArg> values{FormatArg(), true, 'c', -12, 0.1f, 1e15, "s", Player{"Ann"}};
  for (const FormatArg& v : values) {
    EXPECT_EQ(ToText(v), FormatComposite("{0}", {&v, 1}));
  }
}

TEST(CompositeFormat, MalformedFormatsThrowWithTheirPosition) {
  struct Bad {
    const char* format;
    const char* position;  // as the message must name it
  };
  const std::vector<FormatArg> two{1, 2.5};
  for (const Bad& bad : std::vector<Bad>{
           {"{", "position 0"},         {"}", "position 0"},         {"ab}c", "position 2"},
           {"{x}", "position 1"},       {"{0", "position 0"},        {"{0,}", "position 3"},
           {"{0,-}", "position 4"},     {"{0:F2", "position 0"},     {"{0:{}", "position 3"},
           {"{ 0}", "position 1"},      {"{0 1}", "position 3"},     {"{-1}", "position 1"},
           {"x{2}", "position 1"},      {"{1000000}", "position 1"}, {"{0,1000000}", "position 3"},
           {"{1:D}", "position 3"},     {"{1:X4}", "position 3"},    {"{0:C}", "position 3"},
           {"{0:F1000}", "position 3"},
       }) {
    try {
      FormatComposite(bad.format, two);
      ADD_FAILURE() << "no exception for " << bad.format;
    } catch (const FormatException& e) {
      EXPECT_NE(std::string_view(e.what()).find(bad.position), std::string_view::npos)
          << bad.format << ": " << e.what();
    }
  }
  EXPECT_THROW(Format("{0}"), FormatException) << "no arguments at all";
  static_assert(std::is_base_of_v<std::runtime_error, FormatException>);
}

}  // namespace
