// The framework's connection against the Node.js peer on loopback: framing across WebSocket
// messages, the send buffer, the connect and close rules, and the per-frame exchange.
#include <gtest/gtest.h>

#include <memory>

#include "QZFramework/net/WebSocket.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/NginxServer.h"
#include "fixtures/NodePeer.h"
#include "tests/QZFramework/net/NetTestSupport.h"

namespace {

using QZ::Framework::NetworkStatus;
using QZ::Framework::WebSocket;
using qztest::Body;
using qztest::Bytes;

class WebSocketTest : public qztest::EngineTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!qztest::NodePeer::Available()) GTEST_SKIP() << "node or its ws package is not installed";
    EngineTest::SetUp();
    peer_ = std::make_unique<qztest::NodePeer>(qztest::NodePeer::Options{tls()});
    ASSERT_TRUE(peer_->started()) << peer_->error();
    WebSocket::set_host(peer_->url());
    WebSocket::settings().client.trustedCertificates = peer_->caFile();
    caller_ = std::make_shared<qztest::RecordingCaller>();
    WebSocket::set_messageSwitchCaller(caller_);
    WebSocket::set_closeProcess(
        WebSocket::CloseProcess([this](bool byClient) { closes_.push_back(byClient); }));
  }
  void TearDown() override {
    EngineTest::TearDown();
    peer_.reset();
  }
  virtual bool tls() const { return GetParam(); }

  bool Until(const std::function<bool()>& done) {
    return qztest::StepUntilSocket(done, [&] { Step(1, 0.001f); }, peer_.get());
  }
  // Connects through Connect(process); the outcome it reported.
  bool ConnectNow() {
    int outcome = -1;
    WebSocket::Connect(WebSocket::ConnectProcess([&outcome](bool ok) { outcome = ok; }));
    EXPECT_TRUE(Until([&] { return outcome >= 0; }));
    if (outcome == 1) {
      EXPECT_TRUE(Until([&] { return peer_->opened > 0; }));
    }
    return outcome == 1;
  }

  std::unique_ptr<qztest::NodePeer> peer_;
  std::shared_ptr<qztest::RecordingCaller> caller_;
  std::vector<bool> closes_;
};

TEST_P(WebSocketTest, FramesAreCutFromTheStreamWhateverTheMessageBoundaries) {
  ASSERT_TRUE(ConnectNow());
  const Bytes a = Body().i16(10001).u8(3).text("one").Frame();
  const Bytes b = Body().i16(10001).u8(4).text("two").Frame();
  Bytes big = Body().i16(10001).u8(5).fill(65535 - 5, 9).Frame();  // the largest frame
  Bytes both = a;
  both.insert(both.end(), b.begin(), b.end());
  struct Case {
    const char* name;
    std::vector<Bytes> messages;
    std::string received;
  } cases[] = {
      {"two frames in one message", {both}, "[] | [131 x3:6f6e65 132 x3:74776f]"},
      {"one frame over three messages, an empty message between",
       {Bytes(a.begin(), a.begin() + 1),
        {},
        Bytes(a.begin() + 1, a.begin() + 4),
        Bytes(a.begin() + 4, a.end())},
       "[] | [131 x3:6f6e65]"},
      {"a frame of 65535 bytes", {big}, "[] | [133 x65530:09090909]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    caller_->calls.clear();
    peer_->Send(c.messages);
    ASSERT_TRUE(Until([&] { return !caller_->Received().empty(); }));
    EXPECT_EQ(caller_->Received(), std::vector<std::string>{c.received});
  }
  // A message the I/O thread handed over before a frame starts reaches Lua in that frame: the
  // hand-over runs at the frame's start, the exchange in its Update.
  caller_->calls.clear();
  engine::WebSocketClient::WaitForActivity(0);  // forget earlier hand-overs
  peer_->Send({a});
  engine::WebSocketClient::WaitForActivity(5000);
  Step(1, 0.001f);
  EXPECT_EQ(caller_->Received(), std::vector<std::string>{"[] | [131 x3:6f6e65]"});

  // Every frame while connected, with or without messages.
  caller_->calls.clear();
  Step(3, 0.001f);
  ASSERT_EQ(caller_->calls.size(), 3u);
  EXPECT_EQ(caller_->calls[0].described + caller_->calls[0].payloads, "nilnil");
}

TEST_P(WebSocketTest, SendsPackFramesIntoTheBufferOneMessageInFlight) {
  ExpectLogged(engine::LogType::Error, "over the frame limit of 65535");
  ASSERT_TRUE(ConnectNow());
  const Bytes piece2000(2000, 1);
  struct Case {
    const char* name;
    std::function<void()> send;
    std::vector<Bytes> messages;  // as the peer receives them
  } cases[] = {
      {"cmd (20000-10000)*128+5 is id 20000 action 5",
       [] { WebSocket::SendProtobuf((20000 - 10000) * 128 + 5, {7}); },
       {Body().i16(20000).u8(5).u8(7).Frame()}},
      // The first leaves at once; the second waits for it, then goes in a later message.
      {"two sends in one frame",
       [] {
         WebSocket::SendProtobuf(1, {1});
         WebSocket::SendProtobuf(2, {2});
       },
       {Body().i16(10000).u8(1).u8(1).Frame(), Body().i16(10000).u8(2).u8(2).Frame()}},
      {"a 2,000-byte piece goes alone, after the pieces before it",
       [&] { WebSocket::SendProtobuf(3, piece2000); },
       {Body().i16(2005).i16(10000).u8(3).bytes, piece2000}},
      {"a frame over 65,535 bytes is dropped; the next goes",
       [] {
         WebSocket::SendProtobuf(4, Bytes(65533, 0));
         WebSocket::SendProtobuf(5, {5});
       },
       {Body().i16(10000).u8(5).u8(5).Frame()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer_->messages.clear();
    c.send();
    ASSERT_TRUE(Until([&] { return peer_->messages.size() >= c.messages.size(); }));
    Step(3, 0.001f);  // nothing more follows
    EXPECT_EQ(peer_->messages, c.messages);
  }
  // What Lua returns goes out the same way.
  caller_->reply = [] {
    return qztest::Array(
        {QZ::Framework::DataType::INT16, 300, QZ::Framework::DataType::MESSAGE_END});
  };
  peer_->messages.clear();
  ASSERT_TRUE(Until([&] { return !peer_->messages.empty(); }));
  EXPECT_EQ(peer_->messages[0], Body().i16(300).Frame());
  caller_->reply = nullptr;
}

TEST_P(WebSocketTest, ClosesCallCloseProcessAndAllowAReconnect) {
  ExpectLogged(engine::LogType::Error, "消息长度解析出错");
  ExpectLogged(engine::LogType::Error, "the receive queue is over 10 bytes");
  struct Case {
    const char* name;
    std::function<void(qztest::NodePeer&)> close;
    bool byClient;
  } cases[] = {
      {"Close()", [](qztest::NodePeer&) { WebSocket::Close(); }, true},
      {"the server's close", [](qztest::NodePeer& p) { p.Close(1000); }, false},
      {"the connection lost", [](qztest::NodePeer& p) { p.Terminate(); }, false},
      {"a length below 2", [](qztest::NodePeer& p) { p.Send({{1, 0}}); }, false},
      {"a receive queue over its cap",
       [](qztest::NodePeer& p) {
         WebSocket::settings().maxReceiveQueueBytes = 10;
         p.Send({Body().i16(32).fill(20, 0).Frame()});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closes_.clear();
    ASSERT_TRUE(ConnectNow());
    EXPECT_EQ(WebSocket::status(), NetworkStatus::Connected);
    c.close(*peer_);
    ASSERT_TRUE(Until([&] { return !closes_.empty(); }));
    EXPECT_EQ(closes_, std::vector<bool>{c.byClient});
    EXPECT_EQ(WebSocket::status(), NetworkStatus::Closed);
    WebSocket::settings().maxReceiveQueueBytes = WebSocket::Settings().maxReceiveQueueBytes;
    // The exchange stops with the connection.
    caller_->calls.clear();
    Step(2, 0.001f);
    EXPECT_TRUE(caller_->calls.empty());
  }
  EXPECT_TRUE(Until([&] { return peer_->closes.size() == 5; }));
  EXPECT_EQ(peer_->closes[0], 1000);  // the client's close handshake
}

INSTANTIATE_TEST_SUITE_P(WsAndWss, WebSocketTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "wss" : "ws"; });

// The connect rules: plain ws is enough.
class WebSocketConnectRulesTest : public WebSocketTest {
 protected:
  bool tls() const override { return false; }
};

TEST_F(WebSocketConnectRulesTest, ConnectWaitsForAConnectInProgressAndRefusesBadCalls) {
  ExpectLogged(engine::LogType::Error, "网络不是关闭状态");
  ExpectLogged(engine::LogType::Error, "没有设置主机地址");
  ExpectLogged(engine::LogType::Error, "参数错误");
  ExpectLogged(engine::LogType::Exception, "cannot connect to");
  ExpectLogged(engine::LogType::Exception, "certificate verify failed");

  // Two connects at once: the second waits and reports the first's outcome.
  int first = -1, second = -1;
  WebSocket::Connect(WebSocket::ConnectProcess([&](bool ok) { first = ok; }));
  EXPECT_EQ(WebSocket::status(), NetworkStatus::Connecting);
  WebSocket::Connect(WebSocket::ConnectProcess([&](bool ok) { second = ok; }));
  ASSERT_TRUE(Until([&] { return first >= 0 && second >= 0; }));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  engine::Task<bool> again = WebSocket::ConnectAsync();
  ASSERT_TRUE(again.IsCompleted());
  EXPECT_TRUE(again.Result());
  engine::Task<bool> direct = WebSocket::_ConnectAsync();  // "网络不是关闭状态"
  EXPECT_FALSE(direct.Result());
  WebSocket::Connect(nullptr);  // "参数错误"
  WebSocket::Close();
  ASSERT_TRUE(Until([&] { return !closes_.empty(); }));
  // What is sent while closed goes nowhere, not out on the next connection.
  WebSocket::SendProtobuf(1, {1});
  ASSERT_TRUE(ConnectNow());
  WebSocket::SendProtobuf(2, {2});
  ASSERT_TRUE(Until([&] { return !peer_->messages.empty(); }));
  EXPECT_EQ(peer_->messages, std::vector<Bytes>{Body().i16(10000).u8(2).u8(2).Frame()});
  WebSocket::Close();
  ASSERT_TRUE(Until([&] { return closes_.size() == 2; }));

  // Close() while connecting: the connect reports false, closeProcess is not called.
  qztest::SilentServer silent;
  ASSERT_TRUE(silent.started());
  qztest::NodePeer untrusted({true});  // its CA is not trusted here
  ASSERT_TRUE(untrusted.started()) << untrusted.error();
  closes_.clear();
  struct Case {
    const char* name;
    std::string host;
    bool closeAtOnce;
  } cases[] = {
      {"no host", "", false},
      {"Close() while connecting", silent.url().replace(0, 4, "ws"), true},
      {"refused", "ws://127.0.0.1:1/", false},
      {"an untrusted certificate", untrusted.url(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocket::set_host(c.host);
    engine::Task<bool> connect = WebSocket::ConnectAsync();
    if (c.closeAtOnce) WebSocket::Close();
    ASSERT_TRUE(Until([&] { return connect.IsCompleted(); }));
    EXPECT_FALSE(connect.Result());
    EXPECT_EQ(WebSocket::status(), NetworkStatus::Closed);
  }
  EXPECT_TRUE(closes_.empty());
}

}  // namespace

namespace {

// A closing handshake that times out is a warning: the client is disposed, closeProcess is not
// called, and the next connect works.
TEST_F(WebSocketConnectRulesTest, AFailedCloseHandshakeIsAWarningWithoutCloseProcess) {
  WebSocket::settings().client.closeTimeoutSeconds = 0.2;
  ASSERT_TRUE(ConnectNow());
  peer_->Pause();
  Step(20, 0.001f);
  WebSocket::Close();
  EXPECT_EQ(WebSocket::status(), NetworkStatus::Closed);
  ASSERT_TRUE(Until([&] { return log_.Contains("closing handshake failed"); }));
  Step(5, 0.001f);
  EXPECT_TRUE(closes_.empty());
  WebSocket::settings().client.closeTimeoutSeconds =
      engine::WebSocketSettings().closeTimeoutSeconds;
  ASSERT_TRUE(ConnectNow());
}

}  // namespace

namespace {

// A send that fails ends the connection as a lost one does: a warning, closeProcess(false), and a
// fresh start on the next connect (the failed frame is not sent there).
TEST_F(WebSocketConnectRulesTest, AFailedSendClosesWithCloseProcessFalse) {
  ExpectLogged(engine::LogType::Warning, "broken pipe");
  ASSERT_TRUE(ConnectNow());
  WebSocket::FailSendsForTests("broken pipe");
  WebSocket::SendProtobuf(1, {1});
  WebSocket::SendProtobuf(2, {2});  // queued behind the failing one: never sent
  ASSERT_TRUE(Until([&] { return !closes_.empty(); }));
  EXPECT_EQ(closes_, std::vector<bool>{false});
  EXPECT_EQ(WebSocket::status(), NetworkStatus::Closed);
  caller_->calls.clear();
  Step(2, 0.001f);
  EXPECT_TRUE(caller_->calls.empty());

  WebSocket::FailSendsForTests("");
  ASSERT_TRUE(ConnectNow());
  WebSocket::SendProtobuf(3, {3});
  ASSERT_TRUE(Until([&] { return !peer_->messages.empty(); }));
  EXPECT_EQ(peer_->messages, std::vector<Bytes>{Body().i16(10000).u8(3).u8(3).Frame()});
}

// A server that takes the TCP connection and never answers: the connect's time-out ends in the
// connect-failed path, for the connect and for a second ConnectAsync waiting on it frame by frame.
TEST_F(WebSocketConnectRulesTest, ConnectTimeOutsEndClosedWithoutCloseProcess) {
  ExpectLogged(engine::LogType::Exception, "timed out", 2);
  qztest::SilentServer silent;
  ASSERT_TRUE(silent.started());
  const std::string ws = silent.url().replace(0, 4, "ws"), wss = silent.url().replace(0, 4, "wss");
  struct Case {
    const char* name;
    std::string host;
    double engine::WebSocketSettings::* timeout;
  } cases[] = {
      {"the opening handshake", ws, &engine::WebSocketSettings::handshakeTimeoutSeconds},
      {"the TLS handshake", wss, &engine::WebSocketSettings::connectTimeoutSeconds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocket::settings().client = {};
    WebSocket::settings().client.*c.timeout = 0.2;
    WebSocket::set_host(c.host);
    engine::Task<bool> connect = WebSocket::ConnectAsync();
    engine::Task<bool> waiting = WebSocket::ConnectAsync();
    Step(3, 0.001f);
    EXPECT_EQ(WebSocket::status(), NetworkStatus::Connecting);
    EXPECT_FALSE(waiting.IsCompleted());
    ASSERT_TRUE(Until([&] { return connect.IsCompleted() && waiting.IsCompleted(); }));
    EXPECT_FALSE(connect.Result());
    EXPECT_FALSE(waiting.Result());
    EXPECT_EQ(WebSocket::status(), NetworkStatus::Closed);
  }
  EXPECT_TRUE(closes_.empty());
  WebSocket::settings().client = {};
  WebSocket::set_host(peer_->url());
  ASSERT_TRUE(ConnectNow());
}

}  // namespace
