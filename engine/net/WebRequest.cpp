/*
 * Runs HTTP and HTTPS transfers on libcurl's multi interface without blocking, advancing them once
 * per frame. SendWebRequest configures an easy handle in Start and enters it in the process-wide
 * pump. The pump's Poll then drives libcurl, which calls OnHeader and OnBody, and passes each
 * finished or stalled transfer to Complete. The body goes to memory, to a part file renamed on
 * success, or nowhere. A handle must leave the multi handle before it is cleaned up, and outcomes
 * are stored before Fail notifies the operation, because a callback may destroy the request.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "engine/core/AtomicFile.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] The pump: one multi handle, the transfers in flight, the frame hook
// ---------------------------------------------------------------------------------------------

// Lives on a hidden object so that the engine's teardown (which destroys every root object) tells
// the pump to let go of its transfers before the next engine could poll them.
struct WebRequestPump {
  CURLM* multi = nullptr;
  // Does not own the requests: an entry is erased on completion, on abort or by the request's
  // destructor, so the pointers held here stay valid between frames.
  std::unordered_map<CURL*, WebRequest*> active;
  // Gives each sent transfer its own number. A CURL* alone cannot identify one, since libcurl may
  // hand out the same address again after a cleanup.
  uint64_t nextSerial = 1;

  static WebRequestPump& get() {
    static WebRequestPump pump;
    return pump;
  }

  ~WebRequestPump() {
    if (multi) curl_multi_cleanup(multi);
  }

  // Creates the multi handle on first use. The hooks are registered in the same step, so they are
  // added once however many requests start. A failed curl_global_init is remembered by the static
  // and not tried again.
  bool Ensure() {
    if (!multi) {
      static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
      if (!initialised) return false;
      multi = curl_multi_init();
      if (!multi) return false;
      Engine::RegisterFrameHook(Engine::FramePhase::EarlyUpdate, &WebRequestPump::Poll);
      // The multi handle serves every engine of the process; the transfers end with theirs.
      Engine::RegisterTeardownHook(+[] { get().DetachAll(); });
    }
    return true;
  }

  void Remove(WebRequest* request) {
    auto* easy = static_cast<CURL*>(request->easy_);
    if (!easy) return;
    // Must come before curl_easy_cleanup, which each caller does afterwards: libcurl requires an
    // easy handle to be out of the multi handle before it is freed.
    curl_multi_remove_handle(multi, easy);
    active.erase(easy);
  }

  // Transfers of a gone engine: cancelled without callbacks (their owners may be gone too).
  void DetachAll() {
    // Emptying the map first means no entry is left pointing at a detached request. Detach clears
    // easy_, so the request's destructor later skips its own removal.
    auto requests = std::move(active);
    active.clear();
    for (auto& [easy, request] : requests) {
      curl_multi_remove_handle(multi, easy);
      request->Detach();
    }
  }

  // Works in three passes: let libcurl move data, collect what has ended or stalled, then complete
  // the collected entries. Completing while still reading messages or iterating over active would
  // be unsafe, because Complete runs callbacks that can change the map.
  static void Poll() {
    auto& pump = get();
    if (!pump.multi || pump.active.empty()) return;
    int running = 0;
    // OnHeader and OnBody run inside this call, so headers, body bytes and any localResult_ are in
    // place before the end of a transfer is read below.
    curl_multi_perform(pump.multi, &running);

    struct Done {
      CURL* easy;
      uint64_t serial;
      CURLcode code;
    };
    std::vector<Done> done;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(pump.multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = pump.active.find(msg->easy_handle);
      // The fields are copied out because a CURLMsg does not survive the removal of its handle.
      if (it != pump.active.end())
        done.push_back({msg->easy_handle, it->second->serial_, msg->data.result});
    }
    // After the transfers' own ends: a stalled one that has just finished is not a stall.
    const auto now = std::chrono::steady_clock::now();
    // Marks where libcurl's own completions stop. The stall search compares against these entries
    // alone; stalled ones are appended after them and need no check, as each handle occurs once in
    // active.
    const std::size_t ended = done.size();
    for (const auto& [easy, request] : pump.active) {
      const auto endedAlready = [easy = easy](const Done& d) { return d.easy == easy; };
      if (std::none_of(done.begin(), done.begin() + static_cast<std::ptrdiff_t>(ended),
                       endedAlready) &&
          request->Stalled(now))
        done.push_back({easy, request->serial_, CURLE_OPERATION_TIMEDOUT});
    }
    // A completion callback may destroy or start other requests, so each one is looked up again.
    for (const Done& d : done) {
      auto it = pump.active.find(d.easy);
      // The serial catches a reused address: if a callback destroys one request and starts another
      // that gets the same CURL*, the lookup succeeds but the numbers differ, and the new transfer
      // is left running.
      if (it == pump.active.end() || it->second->serial_ != d.serial) continue;
      WebRequest* request = it->second;
      // Taken out of the map before Complete, which frees the easy handle and may end with the
      // request destroyed.
      pump.Remove(request);
      request->Complete(d.code);
    }
  }
};

// Sleeps until a socket is ready or the time is up. It moves no data and completes nothing; the
// next Poll does that. With no transfers it returns at once instead of waiting.
void WebRequest::WaitForActivity(int maxMilliseconds) {
  auto& pump = WebRequestPump::get();
  if (!pump.multi || pump.active.empty() || maxMilliseconds <= 0) return;
  int ready = 0;
  curl_multi_poll(pump.multi, nullptr, 0, maxMilliseconds, &ready);
}

int WebRequest::activeCount() { return static_cast<int>(WebRequestPump::get().active.size()); }

// ---------------------------------------------------------------------------------------------
// [SECTION] Helpers
// ---------------------------------------------------------------------------------------------
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  // The size comparison comes first because std::equal is given no end for b and would read past a
  // shorter name.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The URL's scheme in lower case, or empty when libcurl cannot parse it.
std::string SchemeOf(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return {};
  std::string scheme;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
      CURLUE_OK) {
    char* part = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part) {
      scheme = Lower(part);
      curl_free(part);
    }
  }
  curl_url_cleanup(u);
  return scheme;
}

bool Is2xx(long code) { return code >= 200 && code < 300; }

// An environment variable that is set and not empty, else null.
const char* EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// OpenSSL's reason for the last failure, and the error queue emptied.
std::string OpenSslReason() {
  // Peeks at the most recent error, then empties the whole queue so that a later failure is not
  // explained with this one's reason.
  const unsigned long code = ERR_peek_last_error();
  char text[256] = "";
  if (code) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text[0] ? text : "unknown OpenSSL error";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Trusted certificates
// ---------------------------------------------------------------------------------------------
struct WebRequest::CertificateList {
  std::vector<X509*> certificates;
  CertificateList() = default;
  // The list frees its X509 pointers, so a copy would free them a second time. It is shared
  // through shared_ptr instead.
  CertificateList(const CertificateList&) = delete;
  CertificateList& operator=(const CertificateList&) = delete;
  ~CertificateList() {
    for (X509* certificate : certificates) X509_free(certificate);
  }
};

namespace {

// Reads every certificate of the PEM text; null with `error` when there is none or one does not
// read. Text between blocks is ignored, as in a CA bundle.
std::shared_ptr<WebRequest::CertificateList> ReadCertificates(std::string_view pem,
                                                              std::string& error) {
  auto list = std::make_shared<WebRequest::CertificateList>();
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  ERR_clear_error();
  // Each search resumes just past the previous marker, so every block is visited once even though
  // the block view runs to the end of the text; the PEM reader stops after the first certificate
  // in it.
  for (std::size_t at = pem.find(kBegin); at != std::string_view::npos;
       at = pem.find(kBegin, at + kBegin.size())) {
    const std::string_view block = pem.substr(at);
    // The BIO reads the caller's text in place without copying it. The parsed certificate holds
    // its own data, so the BIO can go straight away, and BIO_free accepts null.
    BIO* bio = BIO_new_mem_buf(block.data(), static_cast<int>(block.size()));
    X509* certificate = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!certificate) {
      // Counts from one: if two certificates were read and the next is broken, the message says
      // "certificate 3". Returning drops the list, which frees the two already read.
      error = "certificate " + std::to_string(list->certificates.size() + 1) +
              " does not read: " + OpenSslReason();
      return nullptr;
    }
    list->certificates.push_back(certificate);
  }
  if (list->certificates.empty()) {
    error = "no \"" + std::string(kBegin) + "\" block";
    return nullptr;
  }
  return list;
}

}  // namespace

// Gives the number of certificates, or 0 with the reason in error. One unreadable block makes the
// whole text count as 0; error is left as it was on success.
int WebRequest::CheckCertificates(std::string_view pemText, std::string& error) {
  const auto list = ReadCertificates(pemText, error);
  return list ? static_cast<int>(list->certificates.size()) : 0;
}

namespace {

// CURLOPT_SSL_CTX_FUNCTION: adds the request's certificates to the store libcurl has loaded.
CURLcode AddTrustedCertificates(CURL* /*easy*/, void* sslContext, void* list) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  if (!store) return CURLE_SSL_CERTPROBLEM;
  // X509_STORE_add_cert takes its own reference, so the list still owns its certificates. The list
  // itself is kept alive by the request's trusted_ while the handle can call this.
  for (X509* certificate : static_cast<const WebRequest::CertificateList*>(list)->certificates) {
    // A certificate that is in the store already is no failure.
    if (!X509_STORE_add_cert(store, certificate) &&
        ERR_GET_REASON(ERR_peek_last_error()) != X509_R_CERT_ALREADY_IN_HASH_TABLE) {
      ERR_clear_error();
      return CURLE_SSL_CERTPROBLEM;
    }
  }
  // Duplicates may have left entries in the queue. OpenSSL's I/O calls consult that queue, so a
  // leftover could make a healthy handshake look failed.
  ERR_clear_error();
  return CURLE_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Construction and configuration
// ---------------------------------------------------------------------------------------------
WebRequest::WebRequest(std::string url, WebRequestMethod method)
    : url_(std::move(url)), method_(method) {}

// Cancels a running transfer without notifying anyone, unlike Abort. The operation may be held by
// others and outlive the request, so its back pointer is cleared first.
WebRequest::~WebRequest() {
  if (operation_) operation_->request_ = nullptr;
  if (easy_) {
    WebRequestPump::get().Remove(this);
    CloseFile(false);
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
  }
  // Freed after the easy handle, which refers to this list without copying it.
  if (headerList_) curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_unique<WebRequest>(std::move(url), WebRequestMethod::Get);
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::string body,
                                             std::string contentType) {
  auto request = std::make_unique<WebRequest>(std::move(url), WebRequestMethod::Post);
  request->SetUploadData(std::move(body), std::move(contentType));
  return request;
}

std::unique_ptr<WebRequest> WebRequest::PostForm(
    std::string url, const std::vector<std::pair<std::string, std::string>>& fields) {
  return Post(std::move(url), FormEncode(fields), "application/x-www-form-urlencoded");
}

// Encodes bytes, not characters, so each byte of a UTF-8 sequence gets its own escape. "a b&c/"
// becomes "a+b%26c%2F": '/' is 0x2F, whose high half gives '2' and low half 15 gives 'F'. '~' is
// not in the kept set and becomes "%7E".
std::string WebRequest::EscapeForm(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string WebRequest::FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    // Testing out is enough to place separators, since every pair adds at least "=". An empty pair
    // followed by a=1 gives "=&a=1".
    if (!out.empty()) out += '&';
    out += EscapeForm(key);
    out += '=';
    out += EscapeForm(value);
  }
  return out;
}

bool WebRequest::SetRequestHeader(std::string name, std::string value) {
  if (isSent() || name.empty()) return false;
  // A line break in either part would let one header spill into further header lines, and a colon
  // in the name would shift where the value begins.
  if (name.find_first_of(":\r\n") != std::string::npos ||
      value.find_first_of("\r\n") != std::string::npos)
    return false;
  // Names are unique regardless of case. Setting "accept" after "Accept" replaces the value but
  // keeps the first spelling and position.
  for (auto& [n, v] : requestHeaders_)
    if (SameName(n, name)) {
      v = std::move(value);
      return true;
    }
  requestHeaders_.emplace_back(std::move(name), std::move(value));
  return true;
}

bool WebRequest::SetUploadData(std::string body, std::string contentType) {
  if (isSent()) return false;
  upload_ = std::move(body);
  uploadContentType_ = std::move(contentType);
  hasUpload_ = true;
  return true;
}

// The later of DownloadToBuffer and DownloadToFile wins. The cap is enforced twice: against the
// announced length in BeginBody and against the bytes that arrive in OnBody.
bool WebRequest::DownloadToBuffer(uint64_t maxBytes) {
  if (isSent()) return false;
  target_ = Target::Buffer;
  maxBytes_ = maxBytes;
  path_.clear();
  return true;
}

bool WebRequest::DownloadToFile(std::string path, uint64_t maxBytes) {
  if (isSent() || path.empty()) return false;
  target_ = Target::File;
  maxBytes_ = maxBytes;
  path_ = std::move(path);
  return true;
}

bool WebRequest::SetConnectTimeout(double seconds) {
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  if (isSent() || !(seconds > 0)) return false;
  connectTimeout_ = seconds;
  return true;
}

// A limit of 0 switches the check off, as Stalled then returns at once. Otherwise the two values
// together set how many bytes a window must see.
bool WebRequest::SetLowSpeedAbort(long lowSpeedBytesPerSecond, double seconds) {
  if (isSent() || lowSpeedBytesPerSecond < 0 || !(seconds > 0)) return false;
  lowSpeedLimit_ = lowSpeedBytesPerSecond;
  lowSpeedTime_ = seconds;
  return true;
}

bool WebRequest::SetTrustedCertificates(std::string_view pemText) {
  if (isSent()) return false;
  std::string error;
  // Parsed into a separate list first, so text that does not read leaves an earlier choice in
  // place. Good text replaces the earlier certificates rather than adding to them.
  auto list = ReadCertificates(pemText, error);
  if (!list) return false;
  trusted_ = std::move(list);
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Sending and completion
// ---------------------------------------------------------------------------------------------
std::shared_ptr<WebRequestOperation> WebRequest::SendWebRequest() {
  if (operation_) return operation_;
  // Created before Start because Start can fail immediately, and Fail needs an operation to
  // finish. The caller may therefore receive one that is already done. A second send returns the
  // same operation.
  operation_ = std::make_shared<WebRequestOperation>();
  operation_->request_ = this;
  Start();
  return operation_;
}

// Every setting is copied into a fresh easy handle here. Any failure ends in Fail before the
// request enters the pump, with easy_ back at null, so the destructor and Abort find no transfer
// to cancel.
void WebRequest::Start() {
  if (!Engine::exists()) return Fail(WebRequestResult::ConnectionError, "no engine is running");
  const std::string scheme = SchemeOf(url_);
  if (scheme.empty()) return Fail(WebRequestResult::ConnectionError, "Malformed URL: " + url_);
  if (scheme != "http" && scheme != "https")
    return Fail(WebRequestResult::ConnectionError, "Unsupported protocol: " + scheme);
  auto& pump = WebRequestPump::get();
  if (!pump.Ensure())
    return Fail(WebRequestResult::ConnectionError, "libcurl could not be initialised");
  CURL* easy = curl_easy_init();
  if (!easy) return Fail(WebRequestResult::ConnectionError, "libcurl could not be initialised");
  easy_ = easy;

  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  // libcurl writes into this buffer for as long as the handle lives, so it is a member and not a
  // local.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, curlError_.data());
  // Keeps libcurl from using signals for its timeouts; signal handlers are shared by the whole
  // process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Once on https, stay there: a redirect must not move the request (and its headers) to plain text.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // Rounded up because libcurl reads 0 as its own default timeout: 0.0004 seconds is 0.4 ms and
  // becomes 1 ms, not 0.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::ceil(connectTimeout_ * 1000)));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
  // libcurl keeps this raw pointer and the callbacks cast it back, so the request must stay at its
  // address until the handle is cleaned up.
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebRequest::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  // CURL_CA_BUNDLE overrides the other two variables. Without it, the folder and the file can both
  // apply, since they set different options.
  if (const char* bundle = EnvValue("CURL_CA_BUNDLE")) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, bundle);
  } else {
    if (const char* folder = EnvValue("SSL_CERT_DIR"))
      curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
    if (const char* file = EnvValue("SSL_CERT_FILE")) curl_easy_setopt(easy, CURLOPT_CAINFO, file);
  }
  if (trusted_) {
    if (curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &AddTrustedCertificates) != CURLE_OK) {
      curl_easy_cleanup(easy);
      easy_ = nullptr;
      return Fail(WebRequestResult::ConnectionError,
                  "this libcurl cannot add trusted certificates (its TLS library is not OpenSSL)");
    }
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<CertificateList*>(trusted_.get()));
    // The store, the connection and the TLS session verified with these certificates stay with
    // this request: none is cached where a request without them could pick it up.
#if LIBCURL_VERSION_NUM >= 0x075700
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
    // The two options cover both directions: the first refuses a pooled connection that another
    // request opened, the second closes this one instead of leaving it in the pool.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  }
  if (target_ == Target::File) curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);

  curl_slist* headers = nullptr;
  bool hasContentType = false;
  for (const auto& [name, value] : requestHeaders_) {
    hasContentType = hasContentType || SameName(name, "Content-Type");
    // "Name;" is libcurl's spelling of a header with an empty value ("Name:" would remove it).
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // curl_slist_append copies the string, so the temporary line may go.
    headers = curl_slist_append(headers, line.c_str());
  }
  if (method_ == WebRequestMethod::Post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // Unlike the header lines, the body is not copied: libcurl reads upload_ during the transfer,
    // which is why SetUploadData refuses changes once sent. The explicit size lets the body
    // contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, upload_.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload_.size()));
    // libcurl would otherwise label every POST as a form and stall large ones on 100-continue.
    if (!hasContentType)
      headers = curl_slist_append(headers, uploadContentType_.empty()
                                               ? "Content-Type:"
                                               : ("Content-Type: " + uploadContentType_).c_str());
    headers = curl_slist_append(headers, "Expect:");
  } else if (hasUpload_ && !hasContentType && !uploadContentType_.empty()) {
    headers = curl_slist_append(headers, ("Content-Type: " + uploadContentType_).c_str());
  }
  headerList_ = headers;
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  serial_ = pump.nextSerial++;
  // The stall window opens at sending, so time spent resolving and connecting counts towards it as
  // well.
  speedMark_ = std::chrono::steady_clock::now();
  speedMarkBytes_ = 0;
  if (curl_multi_add_handle(pump.multi, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    easy_ = nullptr;
    return Fail(WebRequestResult::ConnectionError, "libcurl refused the transfer");
  }
  // Entered only once libcurl has accepted the handle. From here on Poll drives the transfer.
  pump.active[easy] = this;
}

// Stores the final outcome and finishes the operation, for success as well: Complete passes
// WebRequestResult::Success through here. Callers must not touch the request afterwards.
void WebRequest::Fail(WebRequestResult result, std::string error) {
  result_ = result;
  error_ = std::move(error);
  // A callback may destroy this request, and with it the last other owner of the operation.
  if (auto op = operation_) op->Finish();
}

// Measures in windows: with a limit of 100 bytes per second over 30 seconds, 3000 bytes are
// needed. Once they have moved, a new window starts; if 30 seconds pass first, the transfer has
// stalled. Returning true also records the result that Complete will report.
bool WebRequest::Stalled(std::chrono::steady_clock::time_point now) {
  if (lowSpeedLimit_ <= 0 || !easy_) return false;
  auto* easy = static_cast<CURL*>(easy_);
  curl_off_t down = 0, up = 0;
  long headers = 0;
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
  curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
  const uint64_t moved = static_cast<uint64_t>(std::max<curl_off_t>(0, down)) +
                         static_cast<uint64_t>(std::max<curl_off_t>(0, up)) +
                         static_cast<uint64_t>(std::max(0L, headers));
  // A window starts again whenever it has seen the bytes the rate asks for.
  const double needed = std::max(1.0, static_cast<double>(lowSpeedLimit_) * lowSpeedTime_);
  // If the total ever falls below the mark, the unsigned subtraction wraps to a huge number, which
  // simply restarts the window at the lower count.
  if (static_cast<double>(moved - speedMarkBytes_) >= needed) {
    speedMark_ = now;
    speedMarkBytes_ = moved;
    return false;
  }
  if (std::chrono::duration<double>(now - speedMark_).count() < lowSpeedTime_) return false;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", lowSpeedTime_);
  localResult_ = WebRequestResult::ConnectionError;
  localError_ = "Operation too slow: less than " + std::to_string(lowSpeedLimit_) +
                " bytes/sec transferred the last " + seconds + " seconds";
  return true;
}

// Settles the outcome in order of precedence: a locally recorded cause, then libcurl's code, then
// the HTTP status. The local one comes first because a callback that stops a transfer shows up in
// libcurl as a mere write error, and a stall as a plain timeout.
void WebRequest::Complete(int curlCode) {
  auto* easy = static_cast<CURL*>(easy_);
  const auto code = static_cast<CURLcode>(curlCode);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode_);
  WebRequestResult result;
  std::string error;
  if (localResult_ != WebRequestResult::InProgress) {
    result = localResult_;
    error = localError_;
  } else if (code != CURLE_OK) {
    result = WebRequestResult::ConnectionError;
    // The buffer holds the detailed message when libcurl wrote one; otherwise the general text for
    // the code is used.
    error = curlError_[0] ? std::string(curlError_.data()) : std::string(curl_easy_strerror(code));
    if (code == CURLE_UNSUPPORTED_PROTOCOL && responseCode_ >= 300 && responseCode_ < 400)
      error = "Redirect refused (https never redirects to http): " + error;
  } else if (!Is2xx(responseCode_)) {
    result = WebRequestResult::ProtocolError;
    error = "HTTP status " + std::to_string(responseCode_);
  } else {
    result = WebRequestResult::Success;
  }
  if (target_ == Target::File) {
    const bool keep = result == WebRequestResult::Success;
    // A 2xx with an empty body never reached OnBody: the (empty) file is still owed.
    if (keep && !file_ && !OpenFile())
      localError_ = "Cannot create " + path_ + ".part: " + localError_;
    // Done before the operation is notified, so a completion callback already finds the file under
    // its final name, or learns that it could not be put there.
    CloseFile(keep);
    // With a successful result so far, localError_ can only have been set by OpenFile or CloseFile
    // just above, so a failed create, write or rename turns the success into a processing error.
    if (keep && !localError_.empty()) {
      result = WebRequestResult::DataProcessingError;
      error = localError_;
    }
  }
  curl_easy_cleanup(easy);
  easy_ = nullptr;
  if (headerList_) {
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    headerList_ = nullptr;
  }
  // Last: a completion callback may destroy this request.
  Fail(result, std::move(error));
}

// Does nothing unless a transfer is in flight. It drops the part file and finishes the operation,
// so callbacks run before it returns and may destroy the request.
void WebRequest::Abort() {
  if (!easy_) return;
  WebRequestPump::get().Remove(this);
  CloseFile(false);
  curl_easy_cleanup(static_cast<CURL*>(easy_));
  easy_ = nullptr;
  Fail(WebRequestResult::ConnectionError, "Request aborted");
}

// Expects the handle to be out of the multi handle already, as DetachAll sees to. It sets the
// outcome directly instead of calling Fail, so no callback runs; the header list is left for the
// destructor.
void WebRequest::Detach() {
  CloseFile(false);
  curl_easy_cleanup(static_cast<CURL*>(easy_));
  easy_ = nullptr;
  result_ = WebRequestResult::ConnectionError;
  error_ = "engine stopped";
}

// ---------------------------------------------------------------------------------------------
// [SECTION] libcurl callbacks (inside curl_multi_perform, on the main thread)
// ---------------------------------------------------------------------------------------------
size_t WebRequest::OnHeader(char* data, size_t size, size_t count, void* self) {
  // Receives one header line per call, line ending included. It must return the full length even
  // for lines it ignores, as any other count makes libcurl abort the transfer.
  auto* r = static_cast<WebRequest*>(self);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // Each response (redirects, 100 Continue) starts over; what remains is the final one's.
    r->responseHeaders_.clear();
    // The three characters after the first space are the status: "HTTP/1.1 301 Moved" gives 301.
    const auto space = line.find(' ');
    if (space != std::string_view::npos)
      r->responseCode_ = std::atol(std::string(line.substr(space + 1, 3)).c_str());
    return size * count;
  }
  // The blank line that ends the headers has no colon and is passed over here.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return size * count;
  const std::string name = Lower(Trim(line.substr(0, colon)));
  const std::string_view value = Trim(line.substr(colon + 1));
  // A repeated header is joined to the first: values "a" and "b" become "a, b". Names are stored
  // in lower case, which GetResponseHeader relies on.
  auto [it, inserted] = r->responseHeaders_.try_emplace(name, value);
  if (!inserted) {
    it->second += ", ";
    it->second += value;
  }
  return size * count;
}

// Runs once, on the first body bytes, when the final status and announced length are known.
// Returning false makes OnBody stop the transfer, with the cause left in localResult_ and
// localError_.
bool WebRequest::BeginBody() {
  bodyStarted_ = true;
  auto* easy = static_cast<CURL*>(easy_);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode_);
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length >= 0)
    expected_ = length;
  if (target_ == Target::Discard) return true;
  if (!Is2xx(responseCode_) && target_ == Target::File) return true;  // not the file's content
  // Refuses an oversized body before storing any of it: an announced 5000 bytes against a cap of
  // 1000 ends here. An unknown length stays negative and is left to the running check in OnBody.
  if (expected_ >= 0 && static_cast<uint64_t>(expected_) > maxBytes_) {
    localResult_ = WebRequestResult::DataProcessingError;
    localError_ = "Response body of " + std::to_string(expected_) + " bytes exceeds the cap of " +
                  std::to_string(maxBytes_) + " bytes";
    return false;
  }
  if (target_ == Target::Buffer) {
    // Comes after the cap check, so the announced length cannot reserve more than maxBytes_.
    if (expected_ > 0) body_.reserve(static_cast<size_t>(expected_));
    return true;
  }
  if (!OpenFile()) {
    localResult_ = WebRequestResult::DataProcessingError;
    localError_ = "Cannot create " + path_ + ".part: " + localError_;
    return false;
  }
  return true;
}

size_t WebRequest::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* r = static_cast<WebRequest*>(self);
  const size_t n = size * count;
  if (!r->bodyStarted_ && !r->BeginBody()) return 0;  // a short count makes libcurl stop
  // Checked before the chunk is stored: with a cap of 1000 and 900 received, a chunk of 200 would
  // make 1100 and stops the transfer. Bodies that are not stored are exempt, namely discarded ones
  // and error pages of a file download, where file_ is null.
  if (r->received_ + n > r->maxBytes_ && r->target_ != Target::Discard &&
      !(r->target_ == Target::File && !r->file_)) {
    r->localResult_ = WebRequestResult::DataProcessingError;
    r->localError_ = "Response body exceeds the cap of " + std::to_string(r->maxBytes_) + " bytes";
    return 0;
  }
  if (r->target_ == Target::Buffer) {
    r->body_.append(data, n);
  } else if (r->file_ && !r->file_->Write(data, n)) {
    r->localResult_ = WebRequestResult::DataProcessingError;
    r->localError_ = "Cannot write " + r->path_ + ".part: " + r->file_->errorText();
    return 0;
  }
  r->received_ += n;
  // Progress needs an announced length; without one the bytes are counted but no fraction is
  // reported.
  if (r->expected_ > 0 && r->operation_)
    r->operation_->SetProgress(
        static_cast<float>(static_cast<double>(r->received_) / static_cast<double>(r->expected_)));
  return n;
}

bool WebRequest::OpenFile() {
  file_ = std::make_unique<AtomicFile>(path_, ".part");
  if (file_->Open()) return true;
  // The reason is read before reset destroys the file object. A null file_ then tells OnBody and
  // CloseFile that nothing is open.
  localError_ = file_->errorText();
  file_.reset();
  return false;
}

void WebRequest::CloseFile(bool keep) {
  // Makes repeated calls harmless: the first one moves file_ away, so later ones, such as from the
  // destructor, return here.
  if (!file_) return;
  const std::unique_ptr<AtomicFile> file =
      std::move(file_);  // going out of scope drops the part file
  // A dropped or successfully committed file leaves localError_ untouched, so Complete can take a
  // non-empty text as a failure.
  if (!keep || file->Commit(false)) return;
  localError_ =
      file->failedStep() == AtomicFile::Step::Rename
          ? "Cannot rename " + file->temporaryPath() + " to " + path_ + ": " + file->errorText()
          : "Cannot write " + file->temporaryPath() + ": " + file->errorText();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] State
// ---------------------------------------------------------------------------------------------
std::string WebRequest::GetResponseHeader(std::string_view name) const {
  // Lower-cased to match the stored keys, so the lookup ignores case. A missing header and one
  // with an empty value both give an empty string.
  auto it = responseHeaders_.find(Lower(name));
  return it == responseHeaders_.end() ? std::string() : it->second;
}

// A running transfer of unknown length reports 0 until it is done; otherwise 250 of 1000 bytes
// gives 0.25. The result is held to 1 even if more bytes arrive than were announced.
float WebRequest::downloadProgress() const {
  if (isDone()) return 1;
  if (expected_ <= 0) return 0;
  return static_cast<float>(
      std::min(1.0, static_cast<double>(received_) / static_cast<double>(expected_)));
}

}  // namespace engine
