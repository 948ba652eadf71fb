#pragma once
// WebRequest: the engine's HTTP(S) request. Transfers run on libcurl's multi interface and are
// advanced once per frame from the EarlyUpdate frame hook, so they never block the frame; completion
// (the operation's callbacks, routines waiting on it) happens on the main thread.
//
// Safe defaults (each settable per request where it says so):
// - HTTPS verifies the peer certificate and the host name, with TLS 1.2 or later.
// - Only http and https are spoken; redirects are followed (at most 10), but a redirect from https
//   to http is refused (ConnectionError).
// - A connect time-out (10 s) and a low-speed abort (below 1 byte/s for 30 s); no total time limit,
//   so a long download may take as long as it keeps moving, and a dead peer still ends the request.
//   The low-speed clock is the engine's own, checked every frame against the bytes moved (headers,
//   body and upload, from the send on): a stall ends that many seconds after the last bytes that
//   kept the rate, where libcurl's own check averages over a few seconds and ends up to 6 s later.
// - The CA store is chosen as the curl tool chooses it: the file named by CURL_CA_BUNDLE; else the
//   folder named by SSL_CERT_DIR and the file named by SSL_CERT_FILE; else libcurl's default
//   (the system's). SetTrustedCertificates adds certificates to that store, never replaces it.
// - A buffered body has a size cap (64 MiB); going over it fails the request (DataProcessingError).
// Together: every sent request ends and completes its operation, unless the request or the engine is
// destroyed first (see Lifetime).
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace engine {

class AtomicFile;
class WebRequest;

// How a request ended. InProgress until it has.
// - Success: the transfer completed and the final response had a 2xx status.
// - ConnectionError: no usable response (resolve, connect, TLS, time-outs, refused redirect, abort).
// - ProtocolError: the server answered with a status outside 2xx (the body is still received).
// - DataProcessingError: the body could not be kept (over the cap, file write failed).
enum class WebRequestResult {
  InProgress,
  Success,
  ConnectionError,
  ProtocolError,
  DataProcessingError
};

enum class WebRequestMethod { Get, Post };

// The operation SendWebRequest returns; routines yield it, framework tasks await it.
// - webRequest() is the request it belongs to, null once that request is destroyed.
class WebRequestOperation final : public WebRequestAsyncOperation {
 public:
  WebRequest* webRequest() const { return request_; }

 private:
  friend class WebRequest;
  WebRequest* request_ = nullptr;
};

class WebRequest {
 public:
  static constexpr uint64_t kDefaultMaxBodyBytes = 64ull << 20;
  static constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();
  static constexpr double kDefaultConnectTimeoutSeconds = 10;
  static constexpr long kDefaultLowSpeedBytesPerSecond = 1;
  static constexpr double kDefaultLowSpeedSeconds = 30;
  static constexpr int kMaxRedirects = 10;

  // Lifetime
  // - The caller owns the request (not copyable, not movable: libcurl keeps pointers into it).
  // - Destroying a request in flight cancels the transfer silently: its operation never finishes and
  //   its completion callbacks are dropped, never called. Abort() is the way to end with callbacks.
  // - Destroying the engine cancels every transfer in flight the same way; the requests stay valid
  //   objects reporting ConnectionError "engine stopped".
  // - Main thread only.
  explicit WebRequest(std::string url, WebRequestMethod method = WebRequestMethod::Get);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  static std::unique_ptr<WebRequest> Get(std::string url);
  // POST with `body` as the raw upload; `contentType` empty sends no Content-Type of its own.
  static std::unique_ptr<WebRequest> Post(std::string url, std::string body = {},
                                          std::string contentType = {});
  // POST of form fields, form-encoded (EscapeForm), as application/x-www-form-urlencoded.
  static std::unique_ptr<WebRequest> PostForm(
      std::string url, const std::vector<std::pair<std::string, std::string>>& fields);

  // application/x-www-form-urlencoded escaping of UTF-8 text: space as '+', letters, digits and
  // - . _ * as they are, every other byte as %XX (upper-case hex).
  static std::string EscapeForm(std::string_view text);
  // key=value pairs, each side escaped, joined by '&', in the given order.
  static std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);

  // Configuration: before SendWebRequest only; afterwards these return false and change nothing.
  // - SetRequestHeader replaces an earlier value of the same name (names compare case-insensitively);
  //   false for an empty name or a name/value with CR, LF or (in the name) ':'.
  // - SetUploadData sets the raw body (POST). `contentType` is used unless a Content-Type request
  //   header is set, which wins.
  // - The body goes to one place: discarded (the default), a buffer (DownloadToBuffer), or a file
  //   (DownloadToFile: a 2xx body is written to `path` + ".part" and renamed to `path` when the
  //   request ends in Success; otherwise the part file is removed and `path` is left as it was, so a
  //   new file at `path` is always a complete 2xx body; other bodies are discarded). A cap counts
  //   the bytes received; a Content-Length above the cap fails before the body is read.
  // - Time-outs in seconds; lowSpeedBytesPerSecond 0 turns the low-speed abort off (not advised).
  // - SetTrustedCertificates: PEM text of CA certificates (a private CA, a test server) trusted for
  //   HTTPS beside the CA store above; verification itself stays on. False, with nothing changed,
  //   when the text holds no certificate or a block that does not read (CheckCertificates says
  //   why). Such a request opens a connection of its own and leaves none behind for others, so
  //   what it trusts never carries over to a request that does not.
  bool SetRequestHeader(std::string name, std::string value);
  bool SetUploadData(std::string body, std::string contentType = {});
  bool DownloadToBuffer(uint64_t maxBytes = kDefaultMaxBodyBytes);
  bool DownloadToFile(std::string path, uint64_t maxBytes = kUnlimited);
  bool SetConnectTimeout(double seconds);
  bool SetLowSpeedAbort(long lowSpeedBytesPerSecond, double seconds);
  bool SetTrustedCertificates(std::string_view pemText);
  // The number of certificates in PEM text; 0 with `error` set when there is none or a block does
  // not read.
  static int CheckCertificates(std::string_view pemText, std::string& error);
  struct CertificateList;  // read certificates (opaque)

  // Sending
  // - Starts the transfer; the first bytes move in the next frame's EarlyUpdate.
  // - Once per request: a second call returns the same operation.
  // - Without an engine, or for a URL that does not parse or is not http/https, the operation is
  //   already finished (ConnectionError) when this returns.
  // - Abort() ends a request in flight with ConnectionError "Request aborted" and finishes its
  //   operation (callbacks run inside Abort); no effect once done or before sending.
  std::shared_ptr<WebRequestOperation> SendWebRequest();
  void Abort();

  // Blocks up to `maxMilliseconds` until a transfer in flight has socket activity or a libcurl timer
  // is due; returns at once when nothing is in flight. For runners, tests and tools that have
  // nothing else to do between frames (instead of sleeping); never inside a frame.
  static void WaitForActivity(int maxMilliseconds);
  // Transfers in flight (sent, not done).
  static int activeCount();

  // State and response
  // - isDone(): the operation has finished; result() is then not InProgress.
  // - responseCode(): the final response's status, 0 before one arrived.
  // - responseHeaders(): the final response's headers, names in lower case; a repeated header's
  //   values joined by ", ".
  // - text(): the buffered body (bytes as received); empty for the other download targets.
  // - downloadProgress(): 0..1 by Content-Length, 0 while unknown, 1 when done.
  // - error(): a human-readable reason for a non-Success result, empty otherwise.
  const std::string& url() const { return url_; }
  WebRequestMethod method() const { return method_; }
  bool isSent() const { return static_cast<bool>(operation_); }
  bool isDone() const { return result_ != WebRequestResult::InProgress; }
  WebRequestResult result() const { return result_; }
  long responseCode() const { return responseCode_; }
  const std::string& error() const { return error_; }
  const std::map<std::string, std::string>& responseHeaders() const { return responseHeaders_; }
  // Empty when absent.
  std::string GetResponseHeader(std::string_view name) const;
  const std::string& text() const { return body_; }
  uint64_t downloadedBytes() const { return received_; }
  // -1 while unknown.
  int64_t expectedBytes() const { return expected_; }
  float downloadProgress() const;

 private:
  friend struct WebRequestPump;
  enum class Target { Discard, Buffer, File };

  void Start();
  void Complete(int curlCode);
  void Fail(WebRequestResult result, std::string error);
  void Detach();
  bool OpenFile();  // false with localError_ the reason
  void CloseFile(bool keep);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  bool BeginBody();
  // True once the transfer has moved fewer than lowSpeedLimit_ bytes a second for lowSpeedTime_.
  bool Stalled(std::chrono::steady_clock::time_point now);

  std::string url_;
  WebRequestMethod method_;
  std::vector<std::pair<std::string, std::string>> requestHeaders_;
  std::string upload_;
  std::string uploadContentType_;
  bool hasUpload_ = false;
  Target target_ = Target::Discard;
  uint64_t maxBytes_ = kUnlimited;
  std::string path_;
  std::shared_ptr<const CertificateList> trusted_;
  double connectTimeout_ = kDefaultConnectTimeoutSeconds;
  long lowSpeedLimit_ = kDefaultLowSpeedBytesPerSecond;
  double lowSpeedTime_ = kDefaultLowSpeedSeconds;

  std::shared_ptr<WebRequestOperation> operation_;
  void* easy_ = nullptr;              // CURL*
  void* headerList_ = nullptr;        // curl_slist*
  std::unique_ptr<AtomicFile> file_;  // a file download, as "<path>.part" until it completes
  uint64_t serial_ = 0;  // tells a finished transfer from a later one on a reused handle
  std::chrono::steady_clock::time_point speedMark_;  // the low-speed window's start
  uint64_t speedMarkBytes_ = 0;                      // bytes moved by then
  bool bodyStarted_ = false;
  std::string localError_;  // why a callback stopped the transfer
  WebRequestResult localResult_ = WebRequestResult::InProgress;
  std::array<char, 256> curlError_{};  // CURL_ERROR_SIZE

  WebRequestResult result_ = WebRequestResult::InProgress;
  long responseCode_ = 0;
  std::string error_;
  std::map<std::string, std::string> responseHeaders_;
  std::string body_;
  uint64_t received_ = 0;
  int64_t expected_ = -1;
};

}  // namespace engine
