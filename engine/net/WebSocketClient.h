#pragma once
// WebSocketClient: the engine's WebSocket client (ws and wss), binary messages only.
//
// The network work runs on the engine's one WebSocket I/O thread (started on first use, stopped
// and joined when an engine goes); every completion is handed to the main thread through
// Engine::Post, so the tasks below complete there, at the start of a frame.
//
// Safe defaults:
// - wss speaks TLS 1.2 or later, sends the host name (SNI, for names), and verifies the chain
//   against the system's CA store plus `trustedCertificates` (a PEM file: a private CA, a test
//   server), and the host name or IP address against the certificate. Verification cannot be off.
// - Time-outs: connect (TCP and TLS), the WebSocket opening handshake and the closing handshake
//   each end in a failure when they take longer than their setting.
// - A received message longer than `maxMessageBytes` fails the connection.
//
// Use (main thread only):
// - ConnectAsync(uri) once; completes when the connection is open, fails (WebSocketError) when it
//   cannot be opened or Abort()/Dispose() came first.
// - ReceiveAsync(buffer): the received bytes as one stream, message boundaries dropped (an empty
//   message adds nothing). Completes with 1..buffer.size() bytes copied into `buffer`, with 0 once
//   the server closed the connection (close frame or end of stream) and nothing is left, or fails
//   when the connection broke. Bytes that arrived before are handed out at once. One receive at a
//   time; `buffer` must live until it completes.
// - SendAsync(bytes): one binary message; sends run in the order called. Fails when the connection
//   broke or was disposed.
// - CloseAsync(): the closing handshake (1000, normal closure), after the sends before it.
// - Dispose() (also the destructor): ends everything at once; tasks still pending fail with
//   "disposed". Calling anything afterwards fails the same way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Task.h"

namespace engine {

class WebSocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class WebSocketState { None, Connecting, Open, Closed };

struct WebSocketSettings {
  double connectTimeoutSeconds = 10;    // resolve, TCP connect and TLS handshake
  double handshakeTimeoutSeconds = 10;  // the WebSocket opening handshake
  double closeTimeoutSeconds = 5;       // the closing handshake
  std::string trustedCertificates;      // PEM file trusted in addition to the system store
  std::size_t maxMessageBytes = 64u << 20;
};

class WebSocketClient {
 public:
  explicit WebSocketClient(WebSocketSettings settings = {});
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  Task<> ConnectAsync(std::string uri);
  Task<std::size_t> ReceiveAsync(std::span<std::uint8_t> buffer);
  Task<> SendAsync(std::vector<std::uint8_t> bytes);
  Task<> CloseAsync();
  void Dispose();

  // Open from the completed connect until a close, a server close or a failure.
  WebSocketState state() const;

  // Blocks up to `maxMilliseconds` until the I/O thread has handed something to the main thread
  // since the last call (it runs in the next frame). For runners and tests between frames, instead
  // of sleeping; never inside a frame.
  static void WaitForActivity(int maxMilliseconds);

  struct Core;  // main-thread side, shared with the completions posted by the I/O thread

 private:
  std::shared_ptr<Core> core_;
  bool tls_ = false;
};

}  // namespace engine
