// Values crossing between C++ and Lua: every conversion, argument errors, out-parameters, exceptions.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "fixtures/LuaFixture.h"

namespace {

using qz::lua::ByteArray;

// The values leave a gap, so C.Enum(7) coming back as 7 shows that the enumerator's value crosses;
// Blue's position in the list would be 1.
enum class Color { Red = 1, Blue = 7 };

// Carries no data and is not created here: it gives the free functions below a class to be
// registered under.
struct Conv {};

int Int(int v) { return v; }
int64_t Int64(int64_t v) { return v; }
unsigned char Byte(unsigned char v) { return v; }
double Double(double v) { return v; }
float Float(float v) { return v; }
bool Bool(bool v) { return v; }
Color Enum(Color c) { return c; }
std::string String(const std::string& s) { return s; }
// The length is counted in C++, so a zero byte inside the text must survive the crossing: 'a\0b'
// gives 3, where a stop at the zero would give 1.
size_t ViewLength(std::string_view s) { return s.size(); }
// Nil reaches a const char* as a null pointer, while String above receives it as an empty string;
// the two parameter types keep that difference.
bool IsNullText(const char* s) { return s == nullptr; }
std::optional<int> Optional(std::optional<int> v) { return v; }
std::string Text(qz::lua::AnyText t) { return t.text; }

// Bytes go through untouched: reversed, so every position is checked.
ByteArray Reverse(ByteArray bytes) { return ByteArray(bytes.rbegin(), bytes.rend()); }
size_t ByteCount(const ByteArray& bytes) { return bytes.size(); }
// The index counts from 0, unlike Lua's: ByteAt('a\0b', 1) is the zero in the middle. The int
// result lets a byte of 255 show as 255.
int ByteAt(const ByteArray& bytes, int i) { return bytes.at(static_cast<size_t>(i)); }

// An empty list leaves the sum at 0, which is also what a nil argument gives.
int Sum(const std::vector<int>& v) {
  int s = 0;
  for (int x : v) s += x;
  return s;
}
// Cuts at bytes, one string of length 1 for each, so a multi-byte UTF-8 character would be split
// up.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}
std::map<std::string, int> Doubled(const std::map<std::string, int>& m) {
  std::map<std::string, int> out;
  for (auto& [k, v] : m) out[k] = v * 2;
  return out;
}
// The inner lists differ in length, so a mix-up of the two levels shows: in Lua n[1][2] is 2 and
// n[2][1] is 3.
std::vector<std::vector<int>> Nested() { return {{1, 2}, {3}}; }
engine::Vector3 Scale(engine::Vector3 v, float s) { return v * s; }
engine::Vector2 Swap(engine::Vector2 v) { return {v.y, v.x}; }

// "Try" style: the bool first, then the out-parameters in order; in-parameters may sit between.
bool TryDivide(int a, int& quotient, int b, int& remainder) {
  // Returns before either out-parameter is written. Lua still gets both, as the zeros they held
  // when the call began.
  if (b == 0) return false;
  quotient = a / b;
  remainder = a % b;
  return true;
}
// Has out-parameters only, so Lua calls it without arguments and receives the text and the list as
// its two results.
void Fill(std::string& text, std::vector<int>& list) {
  text = "filled";
  list = {1, 2, 3};
}
// The tuple is spread into separate results: Pair(4) gives 5 and 'n', not a table.
std::tuple<int, std::string> Pair(int n) { return {n + 1, "n"}; }

// Throws for positive values only. Zero and negative ones come back as they are, so one function
// serves both the failing and the normal path.
int Throws(int v) {
  if (v > 0) throw std::runtime_error("value " + std::to_string(v) + " is too large");
  return v;
}
// An int has no what(), so the binding must fall back on a fixed text for the Lua error.
void ThrowsNonStd() { throw 42; }
// Calls a Lua function from inside a bound function: its error (any value) must reach the caller.
int CallsBack(lua_State* L, qz::lua::LuaFunction) {
  // lua_call pops the function it calls, so a copy of argument 1 is pushed for it. The call is
  // unprotected: an error in the callback leaves this function at once and the return below is not
  // reached.
  lua_pushvalue(L, 1);
  lua_call(L, 0, 0);
  return 1;
}
// Raises a Lua error of its own from inside the call.
void Raises(lua_State* L) { luaL_error(L, "raised inside"); }
// The three ints ahead of the string let a test spoil one slot in the middle and check the number
// in the message. A good call adds up: Count(1, 2, 3, 'four') is 6 + 4 = 10.
int Count(int a, int b, int c, const std::string& s) {
  return a + b + c + static_cast<int>(s.size());
}

// Registers the functions above as static functions of one Lua class, under the names the chunks
// use. Each test then passes chunks to Run and compares the text that comes back, either the
// results joined by spaces or an error message.
class ConversionTest : public qztest::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    state_->Class<Conv>("QZ.Test.Conv")
        .Function<&Int>("Int")
        .Function<&Int64>("Int64")
        .Function<&Byte>("Byte")
        .Function<&Double>("Double")
        .Function<&Float>("Float")
        .Function<&Bool>("Bool")
        .Function<&Enum>("Enum")
        .Function<&String>("String")
        .Function<&ViewLength>("ViewLength")
        .Function<&IsNullText>("IsNullText")
        .Function<&Optional>("Optional")
        .Function<&Text>("Text")
        .Function<&Reverse>("Reverse")
        .Function<&ByteCount>("ByteCount")
        .Function<&ByteAt>("ByteAt")
        .Function<&Sum>("Sum")
        .Function<&Split>("Split")
        .Function<&Doubled>("Doubled")
        .Function<&Nested>("Nested")
        .Function<&Scale>("Scale")
        .Function<&Swap>("Swap")
        .Function<&TryDivide>("TryDivide")
        .Function<&Fill>("Fill")
        .Function<&Pair>("Pair")
        .Function<&Throws>("Throws")
        .Function<&ThrowsNonStd>("ThrowsNonStd")
        .Function<&CallsBack>("CallsBack")
        .Function<&Raises>("Raises")
        .Function<&Count>("Count");
    // C is a global shorthand for the chunks below. The chunk returns nothing, so success is an
    // empty string; a failure here is fatal and keeps the test body from running.
    ASSERT_EQ(Run("C = QZ.Test.Conv"), "");
  }
};

TEST_F(ConversionTest, ScalarsStringsAndEnumsRoundTrip) {
  struct Case {
    const char* chunk;
    const char* expected;
  };
  // The rows share one Lua state but put their values in locals only, so their order does not
  // matter. EXPECT lets the remaining rows run after a failure, and the chunk is printed to tell
  // which one it was.
  for (const Case& c : {
           // Fractions are cut off toward zero: -3.9 becomes -3, where rounding down would give
           // -4.
           Case{"return C.Int(3.9), C.Int(-3.9)", "3 -3"},
           Case{"return C.Int64(2^40)", "1099511627776"},
           Case{"return C.Byte(200)", "200"},
           Case{"return C.Double(0.1), C.Float(0.5)", "0.1 0.5"},
           Case{"return C.Bool(true), C.Bool(false), C.Bool(nil)", "true false false"},
           Case{"return C.Enum(7)", "7"},
           Case{"return C.String('abc'), C.String(12), C.String(nil) == ''", "abc 12 true"},
           Case{"return C.ViewLength('a\\0b')", "3"},
           Case{"return C.IsNullText(nil), C.IsNullText('x')", "true false"},
           Case{"return C.Optional(nil), C.Optional(4)", "nil 4"},
           Case{"return C.Text(nil), C.Text(true), C.Text(1.5)", "nil true 1.5"},
           Case{"return C.Sum({1, 2, 3}), C.Sum(nil)", "6 0"},
           Case{"return table.concat(C.Split('xyz'), ',')", "x,y,z"},
           Case{"local m = C.Doubled({a = 1, b = 5}); return m.a, m.b", "2 10"},
           Case{"local n = C.Nested(); return #n, n[1][2], n[2][1]", "2 2 3"},
           Case{"local v = C.Scale(Vector3(1, 2, 3), 2); return v.x, v.y, v.z, getmetatable(v) == "
                "Vector3",
                "2 4 6 true"},
           Case{"local v = C.Scale({x = 1}, 3); return v", "(3.00, 0.00, 0.00)"},
           Case{"local v = C.Swap(Vector2(1, 2)); return v.x, v.y", "2 1"},
       }) {
    EXPECT_EQ(Run(c.chunk), c.expected) << c.chunk;
  }
}

TEST_F(ConversionTest, ByteArraysAreBinarySafeBothWays) {
  // The first string has zeros in places 1 and 3 and must still count 4 bytes. The last call shows
  // that byte 255 is read as unsigned, not as -1.
  EXPECT_EQ(Run("return C.ByteCount('\\0\\1\\0\\255'), C.ByteAt('a\\0b', 1), C.ByteAt('\\255', 0)"),
            "4 0 255");
  // The input begins and ends with a zero, so a loss at either end would change the length of 5 as
  // well as the content.
  EXPECT_EQ(Run("local r = C.Reverse('\\0\\1\\2\\255\\0'); return #r, r == '\\0\\255\\2\\1\\0'"),
            "5 true");
  // Nil is taken as no bytes, and an empty array comes back as an empty string rather than nil.
  EXPECT_EQ(Run("return C.ByteCount(nil), C.Reverse('') == ''"), "0 true");
  // Bytes come only from strings: a number is refused rather than turned into its digits.
  EXPECT_NE(Run("return C.ByteCount(12)").find("string expected, got number"), std::string::npos);
}

TEST_F(ConversionTest, BadArgumentsNameTheSlotTheFunctionAndTheTypes) {
  struct Case {
    const char* chunk;
    const char* message;
  };
  // Slots and list elements are counted from 1, as Lua does. A missing argument reads "no value",
  // which differs from a nil that was passed.
  for (const Case& c : {
           Case{"C.Int('3')",
                "bad argument #1 to 'QZ.Test.Conv.Int' (number expected, got string)"},
           Case{"C.Int()", "bad argument #1 to 'QZ.Test.Conv.Int' (number expected, got no value)"},
           Case{"C.Bool(0)",
                "bad argument #1 to 'QZ.Test.Conv.Bool' (boolean expected, got number)"},
           Case{"C.String({})",
                "bad argument #1 to 'QZ.Test.Conv.String' (string expected, got table)"},
           Case{"C.Sum({1, 'x'})",
                "bad argument #1 to 'QZ.Test.Conv.Sum' (number expected in element 2, got string)"},
           Case{"C.Doubled({1})",
                "bad argument #1 to 'QZ.Test.Conv.Doubled' (table with string keys expected"},
           Case{"C.Count(1, 2, 'x', 's')",
                "bad argument #3 to 'QZ.Test.Conv.Count' (number expected, got string)"},
           Case{"C.Scale(Vector3(), 'x')",
                "bad argument #2 to 'QZ.Test.Conv.Scale' (number expected, got string)"},
       }) {
    // Only a part of the text is looked for, since Run puts "error: " in front and a message may
    // go on after the part given here, as in the Doubled row.
    const std::string result = Run(c.chunk);
    EXPECT_NE(result.find(c.message), std::string::npos) << c.chunk << " -> " << result;
  }
}

TEST_F(ConversionTest, OutParametersComeBackAsExtraResultsInOrder) {
  // Lua passes just the in-parameters, so 5 is its second argument though b is third in C++. 17 /
  // 5 gives quotient 3 and remainder 2, after the bool.
  EXPECT_EQ(Run("return C.TryDivide(17, 5)"), "true 3 2");
  EXPECT_EQ(Run("return C.TryDivide(17, 0)"), "false 0 0");
  EXPECT_EQ(Run("local t, l = C.Fill(); return t, #l, l[3]"), "filled 3 3");
  EXPECT_EQ(Run("return C.Pair(4)"), "5 n");
}

TEST_F(ConversionTest, CppExceptionsBecomeLuaErrorsWithTheirMessageAndTheStateGoesOn) {
  // Here pcall calls the bound function directly. No Lua code is the caller, so the message has no
  // position in front.
  EXPECT_EQ(Run("local ok, e = pcall(C.Throws, 5); return ok, e"), "false value 5 is too large");
  // Called from a Lua function, the error carries the caller's position.
  EXPECT_EQ(
      Run("local function f() local v = C.Throws(2); return v end; local ok, e = pcall(f); return "
          "e"),
      "[string \"local function f() local v = C.Throws(2); ret...\"]:1: value 2 is too large");
  EXPECT_EQ(Run("local ok, e = pcall(C.ThrowsNonStd); return ok, e"),
            "false unknown C++ exception");
  // Runs normal calls after the caught errors: -1 is not positive and passes through, and the
  // string adds its length 4 to 1 + 2 + 3.
  EXPECT_EQ(Run("return C.Throws(-1), C.Count(1, 2, 3, 'four')"), "-1 10");
  // Neither the errors nor the results may leave anything on the Lua stack.
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ConversionTest, LuaErrorsRaisedInsideABoundFunctionPassThroughUnchanged) {
  // The error value itself, not "unknown C++ exception": a table stays that very table.
  EXPECT_EQ(
      Run("local e = {code = 7}; local ok, got = pcall(C.CallsBack, function() error(e) end)\n"
          "return ok, rawequal(got, e), got.code"),
      "false true 7");
  // Level 0 tells error() to add no position, so the text must arrive exactly as raised.
  EXPECT_EQ(Run("local ok, e = pcall(C.CallsBack, function() error('plain', 0) end); return e"),
            "plain");
  // luaL_error puts the caller's position in front when there is one. The caller is pcall, a C
  // function, so the bare text remains.
  EXPECT_EQ(Run("local ok, e = pcall(C.Raises); return e"), "raised inside");
  // The state goes on, and C++ exceptions still become their message.
  EXPECT_EQ(Run("return C.Int(3), select(2, pcall(C.Throws, 1))"), "3 value 1 is too large");
  EXPECT_EQ(lua_gettop(L()), 0);
}

}  // namespace
