#include "fixtures/LuaChunk.h"
#include "lua-binding/modules/struct/struct.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

namespace {

// A state with the standard libraries, `struct` opened directly, and Lua helpers for the cases.
class StructTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no case runs without its helpers.
  void SetUp() override {
    // The helpers and cases need the string, table and math libraries.
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_struct);
    // The call discards all results, so the chunks can reach `struct` only as a global set by the
    // opener itself.
    lua_call(L, 0, 0);
    // In roundtrip, unpack's last result is the next position and is removed before the values are
    // compared: "<h>h" with 1, 1 gives 4 bytes and returns 1, 1, 5. Values are compared with ==,
    // so a row must use numbers its format holds exactly. Formats containing 's' skip the size
    // check because struct.size rejects them. The extra parentheses in hex and unhex drop the
    // replacement count that gsub also returns.
    ASSERT_EQ(Run(R"lua(
      function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end
      function unhex(h) return (h:gsub('%x%x', function(x) return string.char(tonumber(x, 16)) end)) end
      -- Packs, checks that unpack gives the same values and the position after the end, and that
      -- size agrees; returns the bytes in hex.
      function roundtrip(fmt, ...)
        local s = struct.pack(fmt, ...)
        local out = {struct.unpack(fmt, s)}
        local pos = table.remove(out)
        assert(pos == #s + 1, 'position ' .. tostring(pos))
        assert(#out == select('#', ...), 'got ' .. #out .. ' values')
        for i = 1, #out do
          assert(out[i] == select(i, ...), 'value ' .. i .. ' came back as ' .. tostring(out[i]))
        end
        if not fmt:find('s') then assert(struct.size(fmt) == #s, 'size ' .. struct.size(fmt)) end
        return hex(s)
      end
      return 'ok')lua"),
              "ok");
  }
  void TearDown() override { lua_close(L); }

  // Runs a chunk; its results joined by spaces, or "error: <message>".
  std::string Run(const std::string& chunk) { return qztest::RunLuaChunk(L, chunk); }

  // Created with the fixture object, which GoogleTest builds anew for each test, and closed in
  // TearDown.
  lua_State* L = luaL_newstate();
};

// One row of a table. The chunk is a bare expression where the loop puts "return " before it, and
// a full chunk with its own return where the loop does not.
struct Case {
  const char* chunk;
  // The whole text expected from Run, except in the malformed input test, where it is a part of
  // the error message.
  const char* expected;
};

// A byte order mark holds until the next one, so "<I1 >I7" switches in the middle of a format.
// With "!4", i4 after one byte aligns to min(4, 4) and starts at offset 4 after three zero bytes;
// with "!2" it aligns to 2 and needs one. In the "!8" row h moves to offset 2, c1 follows directly
// at 4, and i2 skips offset 5 to start at 6.
TEST_F(StructTest, EveryItemRoundTripsWithItsByteLayout) {
  const Case cases[] = {
      {R"(roundtrip("<b", -2))", "fe"},
      {R"(roundtrip("<B", 254))", "fe"},
      {R"(roundtrip("<h", -2))", "feff"},
      {R"(roundtrip(">h", -2))", "fffe"},
      {R"(roundtrip("<H", 65535))", "ffff"},
      {R"(roundtrip("<l", -1))", "ffffffffffffffff"},
      {R"(roundtrip(">L", 2^40))", "0000010000000000"},
      {R"(roundtrip("<T", 258))", "0201000000000000"},
      {R"(roundtrip("<i", -100000))", "6079feff"},
      {R"(roundtrip(">I3", 0x010203))", "010203"},
      {R"(roundtrip("<i3", -2))", "feffff"},
      {R"(roundtrip("<I1 >I7", 255, 2^55))", "ff80000000000000"},
      {R"(roundtrip(">i8", -2^53))", "ffe0000000000000"},
      {R"(roundtrip("<I8", 2^53 + 2))", "0200000000002000"},
      {R"(roundtrip(">f", 1.5))", "3fc00000"},
      {R"(roundtrip("<d", -2.5))", "00000000000004c0"},
      {R"(roundtrip("=I2", 1))", "0100"},  // x86-64 and ARM are little-endian
      {R"(roundtrip("<h>h", 1, 1))", "01000001"},
      {R"(roundtrip("bxb", 1, 2))", "010002"},
      {R"(roundtrip("s s", "hi", ""))", "68690000"},
      {R"(roundtrip("c3 c1", "abc", "d"))", "61626364"},
      // Alignment: numbers start on min(size, maximum alignment); strings and padding never move.
      {R"(roundtrip("<b i4", 1, 2))", "0102000000"},
      {R"(roundtrip("!4 <b i4", 1, 2))", "0100000002000000"},
      {R"(roundtrip("!2 <b i4", 1, 2))", "010002000000"},
      {R"(roundtrip("! <b d", 1, 0))", "010000000000000000000000000000 00"},
      {R"(roundtrip("!8 <b h c1 i2", 1, 1, "z", 1))", "01 00 0100 7a 00 0100"},
      {R"(roundtrip("!4 <c1 s i2", "a", "b", 1))", "61 6200 00 0100"},
  };
  for (const auto& c : cases) {
    std::string expected = c.expected;
    // Spaces in the expected hex only set items and padding apart for the reader; the helper's
    // output has none.
    std::erase(expected, ' ');
    EXPECT_EQ(Run(std::string("return ") + c.chunk), expected) << c.chunk;
  }
}

TEST_F(StructTest, PackConvertsLikeTheCLibraryScriptsWereWrittenFor) {
  const Case cases[] = {
      {R"(hex(struct.pack("b", -1.9)))", "ff"},  // truncated toward zero
      {R"(hex(struct.pack("B", 2.7)))", "02"},
      {R"(hex(struct.pack("b", 255)))", "ff"},   // fits the byte as unsigned
      {R"(hex(struct.pack("B", -128)))", "80"},  // fits the byte as signed
      {R"(hex(struct.pack(">i8", 2^63)))", "8000000000000000"},
      {R"(hex(struct.pack(">f", 1e39)))", "7f800000"},          // beyond float: inf
      {R"(hex(struct.pack("c2 c", "abcd", "xy")))", "616278"},  // longer strings are cut
      {R"(hex(struct.pack("<I2c0", 3, "abc")))", "0300616263"},
      {R"(hex(struct.pack("c0", "")))", ""},
      {R"(hex(struct.pack("i1", 7, "ignored", {})))", "07"},
      {R"(hex(struct.pack("c2", 42)))", "3432"},  // numbers pass as strings
  };
  for (const auto& c : cases)
    EXPECT_EQ(Run(std::string("return ") + c.chunk), c.expected) << c.chunk;
}

TEST_F(StructTest, UnpackReportsTheNextPositionAndAlignsFromTheStringStart) {
  const Case cases[] = {
      {R"(return struct.unpack("<h", "\1\0\2\0", 3))", "2 5"},
      {R"(return struct.unpack("", "abc", 4))", "4"},
      {R"(local a, p = struct.unpack("B", "\7\8\9"); local b, q = struct.unpack("B", "\7\8\9", p)
          return a, b, struct.unpack("B", "\7\8\9", q))",
       "7 8 9 4"},
      {R"(return struct.unpack("!4 <i4", "\0\0\0\0\5\0\0\0", 2))", "5 9"},
      {R"(return struct.unpack("x s c2", "_ab\0cd"))", "ab cd 7"},
      {R"(return struct.unpack("<I2c0 B", "\3\0abc\9"))",
       "abc 9 7"},  // the size is replaced by the string
      {R"(return struct.unpack("B c0", "\0"))", " 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.chunk), c.expected) << c.chunk;
}

TEST_F(StructTest, IntegersBeyondTwoToThe53ComeBackTowardZeroAndPackAgain) {
  const Case cases[] = {
      {R"(struct.unpack("<I8", unhex("ffffffffffffffff")) == 2^64 - 2048)", "true"},
      {R"(struct.unpack("<i8", unhex("ffffffffffffff7f")) == 2^63 - 1024)", "true"},
      {R"(struct.unpack("<i8", unhex("0000000000000080")) == -2^63)", "true"},
      {R"(struct.unpack("<i8", unhex("0100000000000080")) == -2^63 + 1024)", "true"},
      {R"(struct.unpack("<I8", unhex("0100000000002000")) == 2^53)", "true"},
      {R"(hex(struct.pack("<I8", (struct.unpack("<I8", unhex("ffffffffffffffff"))))))",
       "00f8ffffffffffff"},
      {R"(hex(struct.pack("<i8", (struct.unpack("<i8", unhex("ffffffffffffff7f"))))))",
       "00fcffffffffff7f"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Run(std::string("return ") + c.chunk), c.expected) << c.chunk;
}

TEST_F(StructTest, MalformedInputRaisesAClearError) {
  const Case cases[] = {
      {R"(struct.pack("q"))", "invalid format option 'q'"},
      {R"(struct.size("i9"))", "integer size 9 of option 'i' is out of limits [1,8]"},
      {R"(struct.unpack("I0", "x"))", "integer size 0 of option 'I'"},
      {R"(struct.pack("!3"))", "alignment 3 is not a power of 2"},
      {R"(struct.pack("!8 i3", 1))", "option 'i' asks for alignment 3, which is not a power of 2"},
      {R"(struct.pack("c99999999999", ""))", "number after option 'c' is too large"},
      {R"(struct.pack("i8888888888888888888888", 1))", "too large"},
      {R"(struct.pack("b", 256))",
       "bad argument #2 to 'struct.pack' (value out of range for option 'b' of 1 bytes)"},
      {R"(struct.pack("B", -129))", "value out of range"},
      {R"(struct.pack("I8", 2^64))", "value out of range"},
      {R"(struct.pack("i8", -2^63 - 4096))", "value out of range"},
      {R"(struct.pack("i4", 0/0))", "value out of range"},
      {R"(struct.pack("i4", math.huge))", "value out of range"},
      {R"(struct.pack("i4"))", "bad argument #2 to 'struct.pack' (number expected, got no value)"},
      {R"(struct.pack("b d", 1, "x"))",
       "bad argument #3 to 'struct.pack' (number expected, got string)"},
      {R"(struct.pack("s", "a\0b"))", "string contains zeros"},
      {R"(struct.pack("c4", "abc"))", "string shorter than the 4 bytes of option 'c'"},
      {R"(struct.pack(nil))", "bad argument #1 to 'struct.pack' (string expected, got nil)"},
      {R"(struct.unpack("i4", "abc"))", "data string too short for option 'i'"},
      {R"(struct.unpack("b", ""))", "data string too short for option 'b'"},
      {R"(struct.unpack("!4 b i4", "\1\0\0"))", "data string too short for option 'i'"},
      {R"(struct.unpack("x", ""))", "data string too short for option 'x'"},
      {R"(struct.unpack("c4", "abc"))", "data string too short for option 'c'"},
      {R"(struct.unpack("s", "abc"))", "unfinished string for option 's'"},
      {R"(struct.unpack("c0", "abc"))", "option 'c0' needs an integer before it"},
      {R"(struct.unpack("f c0", "\0\0\0\0abc"))", "option 'c0' needs an integer before it"},
      {R"(struct.unpack("i1 c0", "\255abc"))", "negative size for option 'c0'"},
      {R"(struct.unpack("B c0", "\9abc"))", "data string too short for option 'c'"},
      {R"(struct.unpack("<I8 c0", unhex("ffffffffffffffff")))",
       "data string too short for option 'c'"},
      {R"(struct.unpack("b", "a", 0))",
       "bad argument #3 to 'struct.unpack' (initial position out of string)"},
      {R"(struct.unpack("b", "a", 3))", "initial position out of string"},
      {R"(struct.unpack("b", "ab", 1.5))", "initial position out of string"},
      {R"(struct.unpack("b", "ab", 0/0))", "initial position out of string"},
      {R"(struct.unpack("b", "ab", -2^63))", "initial position out of string"},
      {R"(struct.size("b s"))",
       "bad argument #1 to 'struct.size' (options 's' and 'c0' have no fixed size)"},
      {R"(struct.size("B c0"))", "options 's' and 'c0' have no fixed size"},
      {R"(struct.unpack(string.rep("b", 20000), string.rep("a", 20000)))",
       "too many results to unpack"},
  };
  for (const auto& c : cases) {
    const std::string got = Run(std::string("return ") + c.chunk);
    EXPECT_TRUE(got.starts_with("error: ") && got.find(c.expected) != std::string::npos)
        << c.chunk << "\n  got: " << got;
  }
  // Errors leave the module usable.
  EXPECT_EQ(Run(R"(return struct.size("!4 b i4 c3 x"))"), "12");
}

}  // namespace
