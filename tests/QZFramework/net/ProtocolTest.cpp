// The message protocol on its own: frame bodies decoded into the two lists Lua gets, and returned
// lists encoded into frame bodies.
#include <gtest/gtest.h>

#include <limits>

#include "QZFramework/net/WebSocket.h"
#include "fixtures/EngineFixture.h"
#include "tests/QZFramework/net/NetTestSupport.h"

namespace {

using QZ::Framework::DataType;
using QZ::Framework::ScriptArray;
using QZ::Framework::ScriptValue;
using QZ::Framework::WebSocket;
using qztest::Array;
using qztest::Body;
using qztest::Bytes;
using D = DataType;
using namespace std::string_literals;

class ProtocolTest : public qztest::EngineTest {
 protected:
  // Decodes the bodies as one exchange; "described | payloads".
  static std::string Decode(const std::vector<Bytes>& bodies) {
    ScriptArray described;
    std::shared_ptr<ScriptArray> payloads;
    for (const auto& b : bodies) WebSocket::_DecodeFrame(b, described, payloads);
    return qztest::Show(Array(described)) + " | " +
           qztest::Show(QZ::Framework::ScriptArrayPtr(payloads));
  }
  static void Register(int16_t id, uint8_t action, std::vector<ScriptValue> d) {
    WebSocket::RegisterMessageProcess(id, action, ScriptValue(Array(std::move(d))));
  }
};

TEST_F(ProtocolTest, DecodesFramesIntoTheTwoListsLuaGets) {
  ExpectLogged(engine::LogType::Error, "消息编号(30)行为编号(0)已被注册");
  ExpectLogged(engine::LogType::Error, "消息(10003)行为(1)不完整");
  ExpectLogged(engine::LogType::Error, "消息(10004)行为(2)不完整");
  ExpectLogged(engine::LogType::Error, "消息(34,0)出现了异常");
  ExpectLogged(engine::LogType::Error, "消息(37,0)出现了异常");
  ExpectLogged(engine::LogType::Error, "消息编号(39)行为编号(0)的描述有无效的条目");
  Register(30, 0, {D::INT32});
  Register(30, 1, {D::BYTE});
  Register(30, 0, {D::DOUBLE});  // a duplicate: the first stays
  Register(31, 0, {"a", D::INT16});
  Register(33, 0, {D::LOOP_BEGIN_TIMES, 0, D::INT32, D::LOOP_END});
  Register(35, 0, {D::LOOP_BEGIN_TIMES, 3, "a", D::INT32, D::LOOP_END});
  Register(36, 0,
           {D::STRUCT_BEGIN, D::BYTE, D::STRUCT_TYPE_BEGIN, 1, "x", D::INT32, D::STRUCT_TYPE_END,
            D::STRUCT_TYPE_BEGIN, 2, "y", D::INT16, D::STRUCT_TYPE_END, D::STRUCT_END});
  Register(34, 0, {D::INT32});
  Register(38, 0, {"s", D::STRING, D::UINT16, "f", D::FIX_STRING, 4, D::FLOAT, D::UINT64});
  // Counts read nothing: bounded by the frame's size, so a huge count fails the message.
  Register(37, 0, {D::LOOP_BEGIN_TIMES, 0x7fffffff, D::LOOP_END});
  Register(42, 0, {D::LOOP_BEGIN, D::INT32, D::BYTE, D::LOOP_END});
  // An entry with no integer value refuses the whole description.
  Register(39, 0, {D::INT32, std::numeric_limits<double>::quiet_NaN()});

  const Bytes third(1000, 7);
  auto section = [&](int16_t id, uint8_t action, uint32_t total) {
    return Body().i16(id).u8(0x80 | action).i32(total).fill(1000, 7).bytes;
  };
  struct Case {
    const char* name;
    std::vector<Bytes> bodies;
    std::string expected;
  } cases[] = {
      {"id 10001 action 3 reaches Lua as 131",
       {Body().i16(10001).u8(3).text("hi").bytes},
       "[] | [131 x2:6869]"},
      {"an empty payload is nil", {Body().i16(10001).u8(3).bytes}, "[] | [131 nil]"},
      {"three sections of 1000 bytes: once, complete",
       {section(10002, 1, 3000), section(10002, 1, 3000), section(10002, 1, 3000)},
       "[] | [257 x3000:07070707]"},
      {"no action byte when only action 0 is registered",
       {Body().i16(31).i16(-2).bytes},
       "[31 0 a -2 99] | nil"},
      {"an unregistered action falls back to action 0",
       {Body().i16(30).u8(2).i32(7).bytes},
       "[30 2 5 7 99] | nil"},
      {"action 1's own description", {Body().i16(30).u8(1).u8(200).bytes}, "[30 1 2 200 99] | nil"},
      {"an unregistered id gives id and action only",
       {Body().i16(32).u8(4).i32(1).bytes},
       "[32 4] | nil"},
      {"a loop of zero iterations", {Body().i16(33).bytes}, "[33 0 200 201 203 99] | nil"},
      {"a loop of three",
       {Body().i16(35).i32(1).i32(2).i32(3).bytes},
       "[35 0 200 201 a 1 202 a 2 202 a 3 203 99] | nil"},
      {"variant 2 of two",
       {Body().i16(36).u8(2).i16(9).bytes},
       "[36 0 210 210 2 211 y 9 213 99] | nil"},
      {"strings, a padded fixed string, float, 64 bits",
       {Body().i16(38).i16(3).text("abc").text("de").u8(0).u8(0).le(0x3fc00000, 4).le(1, 8).bytes},
       "[38 0 s abc f de\0\0 9 1.5 8 1 99] | nil"s},
      {"id 6015 never reaches Lua", {Body().i16(6015).u8(1).bytes}, "[] | nil"},
      {"a 4 GiB announced total is refused", {section(10003, 1, 0xffffffff)}, "[] | nil"},
      {"a section that changes its total drops the payload",
       {section(10004, 2, 3000), section(10004, 2, 2500)},
       "[] | nil"},
      {"a truncated message goes whole; the next frame is fine",
       {Body().i16(34).i16(1).bytes, Body().i16(34).i32(5).bytes},
       "[34 0 5 5 99] | nil"},
      {"a count that reads nothing is bounded", {Body().i16(37).bytes}, "[] | nil"},
      {"the most negative count from the stream runs no iteration",
       {Body().i16(42).i32(INT32_MIN).bytes},
       "[42 0 200 200 203 99] | nil"},
      {"a refused description registers nothing",
       {Body().i16(39).u8(0).i32(1).bytes},
       "[39 0] | nil"},
      {"frames too short for id or action are dropped, the rest goes on",
       {{1}, Body().i16(10001).bytes, Body().i16(32).bytes, Body().i16(31).i16(5).bytes},
       "[31 0 a 5 99] | nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bodies), c.expected) << c.name;
}

// The largest legitimate messages: a frame full of 1-byte fields in a loop (3 entries per byte)
// and a frame full of zero-count inner loops (4 entries per count byte) decode whole.
TEST_F(ProtocolTest, TheValueBoundFitsTheDensestValidMessages) {
  Register(40, 0, {D::LOOP_BEGIN, D::UINT16, D::BYTE, D::LOOP_END});
  Register(41, 0,
           {D::LOOP_BEGIN, D::UINT16, D::LOOP_BEGIN, D::BYTE, D::INT32, D::LOOP_END, D::LOOP_END});
  const size_t n = 65533 - 4;  // the largest body: id, count, then n bytes
  for (int16_t id : {40, 41}) {
    ScriptArray described;
    std::shared_ptr<ScriptArray> payloads;
    WebSocket::_DecodeFrame(Body().i16(id).i16(static_cast<int64_t>(n)).fill(n, 0).bytes, described,
                            payloads);
    ASSERT_FALSE(described.empty()) << id;
    EXPECT_EQ(qztest::Show(described.back()), "99") << id;
    EXPECT_EQ(described.size(), id == 40 ? 3 * n + 5 : 4 * n + 5) << id;
  }
}

TEST_F(ProtocolTest, EncodesReturnedListsInTheWidthsOfTheirCodes) {
  ExpectLogged(engine::LogType::Error, "no integer encoding", 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<ScriptValue> values;
    std::vector<Bytes> frames;
  } cases[] = {
      {"integers: truncation, two's complement, low byte",
       {D::INT16, -2.9, D::UINT32, -1, D::BYTE, 300, D::SBYTE, -1, D::INT64, -2, D::MESSAGE_END},
       {Body().i16(-2).i32(-1).u8(44).u8(255).le(static_cast<uint64_t>(-2), 8).bytes}},
      {"a fixed string of 8 with 3 bytes of text is padded",
       {D::FIX_STRING, 8, "abc", D::STRING, "hé", D::MESSAGE_END},
       {Body().text("abc").fill(5, 0).i16(3).text("hé").bytes}},
      {"floats pass NaN and infinities",
       {D::FLOAT, inf, D::DOUBLE, 0.5, D::MESSAGE_END},
       {Body().le(0x7f800000, 4).le(0x3fe0000000000000, 8).bytes}},
      {"a NaN in an integer drops that message only",
       {D::INT32, nan, D::MESSAGE_END, D::INT32, 1, D::MESSAGE_END},
       {Body().i32(1).bytes}},
      {"beyond 64 bits, infinity",
       {D::UINT64, 2e19, D::MESSAGE_END, D::INT32, -inf, D::MESSAGE_END},
       {}},
      {"unknown codes are skipped; items after the last end are not sent",
       {7777, D::BYTE, 1, D::MESSAGE_END, D::BYTE, 2},
       {Body().u8(1).bytes}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WebSocket::_EncodeFrames(*Array(c.values)), c.frames) << c.name;
}

}  // namespace
