// The engine's WebSocket client against the Node.js peer on loopback, over ws and wss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/WebSocketClient.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/NginxServer.h"
#include "fixtures/NodePeer.h"

namespace {

using engine::Task;
using engine::WebSocketClient;
using engine::WebSocketSettings;
using engine::WebSocketState;
using Bytes = std::vector<std::uint8_t>;

// Runs its two tests once over ws and once over wss: the bool parameter goes straight into
// NodePeer's options, and true means wss. A fresh peer is started for each test and shared by the
// clients made inside it.
class WebSocketClientTest : public qztest::EngineTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so neither the engine nor the peer is started and the test
    // body does not run.
    if (!qztest::NodePeer::Available()) GTEST_SKIP() << "node or its ws package is not installed";
    EngineTest::SetUp();
    peer_ = std::make_unique<qztest::NodePeer>(qztest::NodePeer::Options{GetParam()});
    ASSERT_TRUE(peer_->started()) << peer_->error();
  }
  // The engine goes down first, while the peer still exists; only then is the peer released. After
  // a skipped SetUp peer_ is null and the reset does nothing.
  void TearDown() override {
    EngineTest::TearDown();
    peer_.reset();
  }
  // Steps frames of 1 ms until `done` holds. A false return means that it never did, so callers
  // assert on the result before they read a task.
  bool Until(const std::function<bool()>& done) {
    return qztest::StepUntilSocket(done, [&] { Step(1, 0.001f); }, peer_.get());
  }
  WebSocketSettings Trusting() const {
    WebSocketSettings s;
    s.trustedCertificates = peer_->caFile();
    return s;
  }
  // The failure text of a completed task ("" for success).
  template <class T>
  static std::string Failure(const Task<T>& task) {
    // Result throws what the task failed with. Only types derived from std::exception become text;
    // anything else leaves this helper and fails the test.
    try {
      task.Result();
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // Receives until `count` bytes arrived or the stream ended.
  Bytes ReceiveAll(WebSocketClient& client, size_t count, std::string& failure) {
    Bytes all;
    while (all.size() < count) {
      // The buffer has room for just the missing bytes, so a receive can't run past `count`. With
      // 300003 wanted and 3 received, the next buffer holds 300000.
      Bytes buffer(count - all.size());
      Task<size_t> r = client.ReceiveAsync(buffer);
      // If the wait gives up, `failure` stays as it was, so the short result is what tells the
      // caller.
      if (!Until([&] { return r.IsCompleted(); })) break;
      failure = Failure(r);
      // The failure is checked first because Result would throw on a failed task. A result of 0 is
      // the end of the stream and stops the loop without a failure.
      if (!failure.empty() || r.Result() == 0) break;
      all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<long>(r.Result()));
    }
    return all;
  }

  std::unique_ptr<qztest::NodePeer> peer_;
};

TEST_P(WebSocketClientTest, CarriesBytesBothWaysAsOneStreamAndEndsOnTheServersClose) {
  WebSocketClient client(Trusting());
  Task<> connect = client.ConnectAsync(peer_->url());
  ASSERT_TRUE(Until([&] { return connect.IsCompleted(); }));
  ASSERT_EQ(Failure(connect), "");
  EXPECT_EQ(client.state(), WebSocketState::Open);
  // The client can be open before the peer has counted the connection, so that is waited for
  // separately.
  ASSERT_TRUE(Until([&] { return peer_->opened == 1; }));

  // Sends keep their order and their message boundaries.
  Bytes big(300000);
  // The values wrap at 256 (i = 37 gives 259, stored as 3) and run through all 256 bytes before
  // repeating, so lost or swapped pieces show up in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  // The second send starts without waiting for the first, so the client has to keep the two in
  // order by itself. At 300000 bytes the second is also longer than a 16-bit WebSocket frame
  // length can express.
  Task<> a = client.SendAsync({1, 2, 3});
  Task<> b = client.SendAsync(big);
  ASSERT_TRUE(Until([&] { return peer_->messages.size() == 2; }));
  EXPECT_EQ(peer_->messages[0], (Bytes{1, 2, 3}));
  EXPECT_EQ(peer_->messages[1], big);
  ASSERT_TRUE(Until([&] { return a.IsCompleted() && b.IsCompleted(); }));
  EXPECT_EQ(Failure(a) + Failure(b), "");

  // Received messages are one stream; an empty message adds nothing and ends nothing.
  peer_->Send({{10, 11}, {}, {12}, big});
  std::string failure;
  // 3 bytes from the small messages and 300000 from `big`: the 300003 bytes must come out with no
  // trace of where one message ended.
  Bytes expected = {10, 11, 12};
  expected.insert(expected.end(), big.begin(), big.end());
  EXPECT_EQ(ReceiveAll(client, expected.size(), failure), expected);
  EXPECT_EQ(failure, "");

  peer_->Close(1000);
  // `big` is only room to receive into here. An orderly close by the server completes the receive
  // with 0 bytes instead of failing it.
  Task<size_t> end = client.ReceiveAsync(big);
  ASSERT_TRUE(Until([&] { return end.IsCompleted(); }));
  EXPECT_EQ(Failure(end), "");
  EXPECT_EQ(end.Result(), 0u);
  EXPECT_EQ(client.state(), WebSocketState::Closed);
}

TEST_P(WebSocketClientTest, ClientCloseLostConnectionAndDisposeEndPendingWork) {
  struct Case {
    const char* name;
    int how;  // 0: CloseAsync, 1: the peer drops the connection, 2: Dispose
  } cases[] = {{"close handshake", 0}, {"connection lost", 1}, {"dispose", 2}};
  // Each way of ending gets a new client, but the peer stays the same across the cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocketClient client(Trusting());
    Task<> connect = client.ConnectAsync(peer_->url());
    ASSERT_TRUE(Until([&] { return connect.IsCompleted(); }));
    ASSERT_EQ(Failure(connect), "");
    Bytes buffer(16);
    // The receive is started before the connection ends and nothing is sent to satisfy it, so only
    // the ending can complete it.
    Task<size_t> receive = client.ReceiveAsync(buffer);
    // The peer's list of closes carries over from case to case, so a new entry is recognised by
    // the growth of the list.
    const size_t closesBefore = peer_->closes.size();
    // Assigned only in the CloseAsync case and read only there.
    Task<> close;
    if (c.how == 0) close = client.CloseAsync();
    if (c.how == 1) peer_->Terminate();
    if (c.how == 2) client.Dispose();
    ASSERT_TRUE(Until([&] { return receive.IsCompleted(); }));
    if (c.how == 0) {
      ASSERT_TRUE(Until([&] { return close.IsCompleted(); }));
      EXPECT_EQ(Failure(close), "");
      // Closing from this side ends the pending receive like a server's close does, with 0 bytes.
      // A lost connection and Dispose make it fail instead.
      EXPECT_EQ(receive.Result(), 0u);
      ASSERT_TRUE(Until([&] { return peer_->closes.size() > closesBefore; }));
      EXPECT_EQ(peer_->closes.back(), 1000);
    } else {
      EXPECT_NE(Failure(receive), "");
    }
    EXPECT_EQ(client.state(), WebSocketState::Closed);
    // However the connection ended, a later send has to fail. No frame is stepped between the send
    // and the reading of its result.
    EXPECT_NE(Failure(client.SendAsync({1})), "");
  }
}

// testing::Bool() yields false and true, which the lambda turns into the test name endings ws and
// wss.
INSTANTIATE_TEST_SUITE_P(WsAndWss, WebSocketClientTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "wss" : "ws"; });

// Has no parameter and no peer of its own: the test below picks the servers and the scheme case by
// case.
class WebSocketConnectTest : public qztest::EngineTest {
 protected:
  bool Until(const std::function<bool()>& done, qztest::NodePeer* peer = nullptr) {
    return qztest::StepUntilSocket(done, [&] { Step(1, 0.001f); }, peer);
  }
};

// Each failure ends the connect with a reason; none hangs.
TEST_F(WebSocketConnectTest, FailedConnectsSayWhy) {
  if (!qztest::NodePeer::Available()) GTEST_SKIP() << "node or its ws package is not installed";
  qztest::NodePeer tls({true});
  ASSERT_TRUE(tls.started()) << tls.error();
  qztest::SilentServer silent;
  ASSERT_TRUE(silent.started());
  const std::string silentUrl = "ws://127.0.0.1:" + std::to_string(silent.port()) + "/";
  const std::string tlsByName = "wss://localhost:" + std::to_string(tls.port()) + "/";
  struct Case {
    std::string url;
    bool trust;
    bool disposeAtOnce;
    const char* reason;
  } cases[] = {
      {tls.url(), false, false, "certificate verify failed"},  // the test CA is not trusted
      {tlsByName, true, false, "certificate verify failed"},   // the certificate is for 127.0.0.1
      {silentUrl, false, false, "timed out"},                  // the handshake never answered
      {silentUrl, false, true, "disposed"},
      {"http://127.0.0.1/", false, false, "not a ws or wss address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    WebSocketSettings settings;
    if (c.trust) settings.trustedCertificates = tls.caFile();
    // Short, so that the case with the silent server ends soon. The limit is the same for the
    // other cases.
    settings.handshakeTimeoutSeconds = 0.3;
    WebSocketClient client(settings);
    Task<> connect = client.ConnectAsync(c.url);
    // Disposes before a single frame has been stepped, while the connect is still under way; the
    // connect must then fail rather than stay pending.
    if (c.disposeAtOnce) client.Dispose();
    ASSERT_TRUE(Until([&] { return connect.IsCompleted(); }, &tls));
    ASSERT_TRUE(connect.IsFaulted());
    // Only WebSocketError is caught, so a failure of another type escapes and fails the test.
    try {
      connect.Result();
    } catch (const engine::WebSocketError& e) {
      // Looks for the reason anywhere in the message, so the text around it may change freely.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(client.state(), WebSocketState::Closed);
  }
}

}  // namespace
