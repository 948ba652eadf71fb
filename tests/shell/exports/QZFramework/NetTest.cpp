// The scripts' WebSocket (shell/exports/QZFramework/Net.cpp) against the Node.js peer: a script
// connects, registers a description, routes a frame's messages and answers, then closes; a script
// decodes a sectioned byte payload with pb and answers with SendProtobuf.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QZFramework/net/WebSocket.h"
#include "fixtures/NodePeer.h"
#include "shell/lua/FrameworkSetup.h"
#include "tests/QZFramework/net/NetTestSupport.h"
#include "tests/shell/lua/LuaHostFixture.h"

namespace {

using qztest::Body;

// The script, the socket and the Node.js peer progress only while frames are stepped, so the tests
// alternate a Lua chunk that sets globals with a bounded wait on those globals or on the peer's
// records.
class NetExportsTest : public qztest::LuaHostTest {
 protected:
  void SetUp() override {
    // Skips before the base SetUp. GoogleTest calls TearDown even after a skip, so that then runs
    // with host_ and peer_ still null.
    if (!qztest::NodePeer::Available()) GTEST_SKIP() << "node or its ws package is not installed";
    LuaHostTest::SetUp();
    host_ = Boot({{"Main.lua.bytes", "x = 1\n"}});
    QZ::Framework::FrameworkSetup::InitDelegate();
    peer_ = std::make_unique<qztest::NodePeer>();
    ASSERT_TRUE(peer_->started()) << peer_->error();
  }
  // The Lua host goes first, so the peer is still there while the client side shuts down.
  void TearDown() override {
    LuaHostTest::TearDown();
    peer_.reset();
  }
  std::string Lua(const std::string& chunk) { return Run(host_, chunk); }
  // Evaluates the condition again between frames of one millisecond. The result is compared with
  // the text "true", so the condition has to be a boolean expression such as "got ~= nil"; a
  // merely truthy value would not end the wait.
  bool UntilLua(const std::string& condition) {
    return qztest::StepUntilSocket([&] { return Lua("return " + condition) == "true"; },
                                   [&] { Step(1, 0.001f); }, peer_.get());
  }

  LuaHost* host_ = nullptr;
  std::unique_ptr<qztest::NodePeer> peer_;
};

TEST_F(NetExportsTest, AScriptConnectsExchangesMessagesAndCloses) {
  ExpectLogged(engine::LogType::Error, "only UTF-8 is supported");
  ExpectLogged(engine::LogType::Error, "参数错误", 2);
  // The last returned value is the error text of assigning status: pcall catches it, select(2,
  // ...) picks the message, and the plain find keeps the '-' in 'read-only' from acting as a
  // pattern. The status is compared right after ConnectAsync, before a frame has run, so it is
  // still Connecting.
  EXPECT_EQ(Lua("local HOST = '" + peer_->url() + "'\n" + R"lua(
    local WS, DT, S = QZ.Framework.WebSocket, QZ.Framework.DataType, QZ.Framework.NetworkStatus
    WS.host = HOST
    WS.encoding = 'gbk'                        -- refused, stays UTF-8
    WS.luaTable2ArrayFunction = function() end -- native: refused
    WS.Connect(nil)                            -- "参数错误"
    WS.RegisterMessageProcess(50, 0, {'hp', DT.INT32, 'name', DT.STRING, DT.UINT16})
    frames, got, payload = 0, nil, nil
    WS.messageSwitchCaller = LuaSwitchCaller(function(described, payloads)
      frames = frames + 1
      if payloads then payload = payloads[1] .. ':' .. payloads[2] end
      if described then
        got = table.concat(described, ',')
        return {DT.INT16, 51, DT.STRING, 'ok', DT.MESSAGE_END}
      end
    end)
    WS.closeProcess = function(byClient) closedBy = byClient end
    WS.ConnectAsync(function(ok) connected = ok end)
    return WS.encoding, WS.status == S.Connecting, WS.luaTable2ArrayFunction,
           select(2, pcall(function() WS.status = 0 end)):find('read-only', 1, true) ~= nil
  )lua"),
            "utf-8 true true true");
  ASSERT_TRUE(UntilLua("connected == true"));
  // The script's callback and the peer's own count can change in different frames; both are
  // awaited so that the peer has an open connection when it sends.
  ASSERT_TRUE(qztest::StepUntilSocket([&] { return peer_->opened == 1; }, [&] { Step(1, 0.001f); },
                                      peer_.get()));

  // One WebSocket message, both kinds: they reach Lua in the same frame, once.
  qztest::Bytes both = Body().i16(50).i32(7).i16(2).text("hi").Frame();
  const qztest::Bytes payload = Body().i16(10001).u8(3).text("xyz").Frame();
  // Joins the two frames into a single WebSocket message, so the receiver has to split them by
  // their own framing.
  both.insert(both.end(), payload.begin(), payload.end());
  peer_->Send({both});
  ASSERT_TRUE(UntilLua("got ~= nil"));
  // In the payload list the command comes before its bytes: id 10001 with action 3 reaches the
  // script as 131.
  EXPECT_EQ(Lua("return got, payload"), "50,0,hp,7,name,hi,99 131:xyz");
  ASSERT_TRUE(qztest::StepUntilSocket([&] { return !peer_->messages.empty(); },
                                      [&] { Step(1, 0.001f); }, peer_.get()));
  // The types in the script's returned list drive the encoding: 51 as 16 bits, then 'ok' as a
  // 16-bit length of 2 and its two bytes.
  EXPECT_EQ(peer_->messages[0], Body().i16(51).i16(2).text("ok").Frame());

  Lua("QZ.Framework.WebSocket.Close()");
  ASSERT_TRUE(UntilLua("closedBy ~= nil"));
  // closeProcess gets true because the close came from the client's own Close call.
  EXPECT_EQ(Lua("return closedBy, QZ.Framework.WebSocket.status"), "true 0");
}

// The schema is a descriptor set written out by hand (every length below 128): qz.Hero, proto3,
// { string name = 1; int32 level = 2; repeated int32 items = 3; }.
TEST_F(NetExportsTest, AScriptDecodesABytePayloadWithPbAndAnswers) {
  // ld writes a tag, a one-byte length and the bytes, which is why lengths must stay below 128. In
  // the protobuf wire format a tag is the field number times 8 plus the wire type, so 0x0a is
  // field 1, length-delimited. In the expected hex 300 takes two bytes: AC 02 is 44 + 2 * 128.
  // payloads is a flat list of command and bytes, hence the step of 2, and may be nil, hence the
  // fallback to 0.
  EXPECT_EQ(Lua("local HOST = '" + peer_->url() + "'\n" + R"lua(
    local WS, pb = QZ.Framework.WebSocket, require('pb')
    local function ld(tag, s) return string.char(tag, #s) .. s end
    local function field(name, number, label, type)
      return ld(0x0a, name) .. string.char(0x18, number, 0x20, label, 0x28, type)
    end
    local hero = ld(0x0a, 'Hero') .. ld(0x12, field('name', 1, 1, 9)) ..
                 ld(0x12, field('level', 2, 1, 5)) .. ld(0x12, field('items', 3, 3, 5))
    local file = ld(0x0a, 'hero.proto') .. ld(0x12, 'qz') .. ld(0x22, hero) .. ld(0x62, 'proto3')
    assert(pb.load(ld(0x0a, file)))
    WS.host = HOST
    heroes = {}
    WS.messageSwitchCaller = LuaSwitchCaller(function(described, payloads)
      for i = 1, payloads and #payloads or 0, 2 do
        local h = pb.decode('qz.Hero', payloads[i + 1])
        heroes[#heroes + 1] = payloads[i] .. ':' .. h.name .. ':' .. h.level .. ':' ..
                              table.concat(h.items, ',')
        WS.SendProtobuf(payloads[i] + 1, pb.encode('qz.Hero', {name = h.name:upper(),
                                                               level = h.level + 1}))
      end
    end)
    WS.closeProcess = function(byClient) closedBy = byClient end
    WS.ConnectAsync(function(ok) connected = ok end)
    return pb.tohex(pb.encode('qz.Hero', {name = 'ayla', level = 7, items = {1, 2, 300}}))
  )lua"),
            "0A 04 61 79 6C 61 10 07 1A 04 01 02 AC 02");
  ASSERT_TRUE(UntilLua("connected == true"));
  ASSERT_TRUE(qztest::StepUntilSocket([&] { return peer_->opened == 1; }, [&] { Step(1, 0.001f); },
                                      peer_.get()));

  // id 10001, action 3: cmd 131, in three sections (one WebSocket message each) of the 14 bytes.
  const std::string bytes =
      "\x0a\x04"
      "ayla\x10\x07\x1a\x04\x01\x02\xac\x02";
  std::vector<qztest::Bytes> messages;
  // The pairs are offset and length: 0 to 4, 5 to 9 and 10 to 13 make up the 14 bytes. Each
  // section repeats the id, the action with the 0x80 bit set, and the full length of 14.
  for (const auto& [at, n] : {std::pair{0, 5}, std::pair{5, 5}, std::pair{10, 4}})
    messages.push_back(Body().i16(10001).u8(0x80 | 3).i32(14).text(bytes.substr(at, n)).Frame());
  peer_->Send(messages);
  ASSERT_TRUE(UntilLua("#heroes > 0"));
  // Exactly one entry: the three sections were joined before Lua saw them, rather than decoded
  // piece by piece.
  EXPECT_EQ(Lua("return #heroes, heroes[1]"), "1 131:ayla:7:1,2,300");
  ASSERT_TRUE(qztest::StepUntilSocket([&] { return !peer_->messages.empty(); },
                                      [&] { Step(1, 0.001f); }, peer_.get()));
  // The script answers with 131 + 1, which goes out as action 4 under the same id. It sets no
  // items, and an empty repeated field writes nothing, so the body ends after the level, 8. The
  // literal is split because a hex escape would swallow the following 'A' as another digit.
  EXPECT_EQ(peer_->messages[0], Body()
                                    .i16(10001)
                                    .u8(4)
                                    .text("\x0a\x04"
                                          "AYLA\x10\x08")
                                    .Frame());
  Lua("QZ.Framework.WebSocket.Close()");
  ASSERT_TRUE(UntilLua("closedBy == true"));
}

}  // namespace
