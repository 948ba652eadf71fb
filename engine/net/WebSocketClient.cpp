// The only translation unit that includes Beast and Asio (they compile slowly): the I/O thread,
// the sessions that run on it, and the main-thread side of WebSocketClient.
//
// Threads: a Session lives on the I/O thread only (created there by a posted start, released there
// by a posted abort). It reports to the main thread through Engine::Post with a weak reference to
// the client's Core, so a client that is gone simply drops what arrives late.
#include "engine/net/WebSocketClient.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/Engine.h"

namespace engine {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// ---- the I/O thread ------------------------------------------------------------------------------

struct IoThread {
  // Members start in this order: the context, the guard that keeps run() from returning while
  // nothing is queued, then the thread. The thread must stay last, since it uses the other two at
  // once. The hint 1 says that a single thread runs the context.
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  std::thread thread{[this] { io.run(); }};
  ~IoThread() {
    // Letting go of the guard would still let queued work run to its end; stop() makes run()
    // return without draining it. The join has to come before the members go, because the thread
    // runs on io.
    work.reset();
    io.stop();
    if (thread.joinable()) thread.join();
    // Handlers still queued (and the sessions they hold) go with the io_context, on this thread.
  }
};

struct IoHolder {
  // Guards only the lazy creation of the thread in Io().
  std::mutex mutex;
  std::unique_ptr<IoThread> thread;
};

// Registered before any facade state that holds clients, so its teardown (which joins the thread)
// runs after theirs: hooks run in reverse order of registration.
IoHolder& Holder() { return EngineOwned<IoHolder>(); }
// The comma expression calls Holder() during static initialization; the bool only gives it
// something to initialize. No thread starts here, that waits for the first Io().
[[maybe_unused]] const bool kHolderRegistered = (Holder(), true);

// Starts the I/O thread on first use. The reference outlives the lock and stays valid until the
// IoThread is destroyed.
asio::io_context& Io() {
  IoHolder& h = Holder();
  std::lock_guard lock(h.mutex);
  if (!h.thread) h.thread = std::make_unique<IoThread>();
  return h.thread->io;
}

// ---- addresses -----------------------------------------------------------------------------------

struct Uri {
  bool tls = false;
  std::string host;  // without brackets
  std::string port;
  // The authority as written, with brackets and port if it had them; sent as the Host of the
  // handshake.
  std::string hostHeader;
  // Path and query without the fragment; starts with '/', so it is not empty.
  std::string target;
};

std::optional<Uri> ParseUri(const std::string& text) {
  Uri uri;
  std::string_view rest = text;
  if (rest.starts_with("ws://")) {
    rest.remove_prefix(5);
  } else if (rest.starts_with("wss://")) {
    uri.tls = true;
    rest.remove_prefix(6);
  } else {
    return std::nullopt;
  }
  // The authority ends at the first of these three, so a query may follow the host directly; with
  // none of them the whole rest is the authority.
  const size_t slash = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  if (path.starts_with('#')) path = "";
  if (const size_t hash = path.find('#'); hash != std::string_view::npos)
    path = path.substr(0, hash);
  uri.target = path.empty()            ? "/"
               : path.starts_with('?') ? "/" + std::string(path)
                                       : std::string(path);
  // User info is refused; otherwise it would end up in the host name and the Host header.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  uri.hostHeader = std::string(authority);
  std::string_view port;
  // An IPv6 literal has colons of its own, so the port is looked for only behind the bracket.
  // "[::1]" takes the default port, "[::1]x" is refused.
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    uri.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return std::nullopt;
      port = after.substr(1);
    }
  } else {
    const size_t colon = authority.rfind(':');
    uri.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (uri.host.empty()) return std::nullopt;
  if (port.empty()) port = uri.tls ? "443" : "80";
  // Digits and length are checked first, so std::stoi gets one to five digits and cannot throw;
  // "99999" passes both and falls to the range check.
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      port.size() > 5 || std::stoi(std::string(port)) > 65535)
    return std::nullopt;
  uri.port = std::string(port);
  return uri;
}

// Converts a setting to clock ticks; a negative value counts as zero.
std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(std::max(0.0, s)));
}

}  // namespace

// ---- main-thread side ----------------------------------------------------------------------------

struct WebSocketClient::Core {
  // Core is the state shared by the client's methods and the closures sent through ToMain. Both
  // run on the main thread, so it has no lock.
  WebSocketSettings settings;
  WebSocketState state = WebSocketState::None;
  bool disposed = false;
  // The type is erased because the TLS and plain sessions are different classes; the client's tls_
  // says which one to cast back to.
  std::shared_ptr<void> session;  // a Session, only ever touched on the I/O thread
  // Takes the pointer by value, so that the client's reference travels to the I/O thread and is
  // not dropped here.
  std::function<void(std::shared_ptr<void>)> abortSession;

  // Holds a value only while ConnectAsync is pending; an empty one tells a late report that nobody
  // waits.
  std::optional<TaskCompletionSource<>> connect;
  // Received bytes not yet handed out, as one stream: message boundaries are not kept.
  std::deque<std::uint8_t> inbox;
  // Also set when our own close ended the reading.
  bool serverClosed = false;
  std::string failure;
  struct PendingReceive {
    // Borrowed: the caller's memory must stay valid until the task has finished.
    std::span<std::uint8_t> buffer;
    TaskCompletionSource<std::size_t> done;
  };
  std::optional<PendingReceive> receive;
  // One entry per unfinished SendAsync, oldest first. Reports carry no id and are matched by order
  // alone, so this order must equal that of the session's queue.
  std::deque<TaskCompletionSource<>> sends;
  std::optional<TaskCompletionSource<>> close;

  static std::exception_ptr Error(const std::string& what) {
    return std::make_exception_ptr(WebSocketError(what));
  }

  void OnOpened() {
    if (!connect) return;
    // The state changes before the task finishes, because the continuation runs inline and may
    // call SendAsync at once. For the same reason the source is moved out and the member reset
    // first.
    state = WebSocketState::Open;
    auto done = std::move(*connect);
    connect.reset();
    done.TrySetResult();
  }
  void OnConnectFailed(const std::string& what) {
    if (!connect) return;
    // ConnectAsync accepts only the state None, so a failed client cannot be connected again.
    state = WebSocketState::Closed;
    auto done = std::move(*connect);
    connect.reset();
    done.TrySetException(Error(what));
  }
  void OnData(std::vector<std::uint8_t> bytes) {
    // Dispose has emptied the inbox; bytes arriving later must not fill it again.
    if (disposed) return;
    inbox.insert(inbox.end(), bytes.begin(), bytes.end());
    ServeReceive();
  }
  void OnServerClosed() {
    serverClosed = true;
    // The inbox is kept, so receives can still read what came before the close.
    state = WebSocketState::Closed;
    ServeReceive();
  }
  void OnFailed(const std::string& what) {
    if (failure.empty()) failure = what;
    state = WebSocketState::Closed;
    ServeReceive();
  }
  void OnSendDone(const std::string& error) {
    // Empty once Dispose has failed the pending sends; the late report is then dropped.
    if (sends.empty()) return;
    auto done = std::move(sends.front());
    sends.pop_front();
    if (error.empty()) done.TrySetResult();
    else done.TrySetException(Error(error));
  }
  void OnCloseDone(const std::string& error) {
    // The connection is over whether or not the closing handshake succeeded.
    state = WebSocketState::Closed;
    if (!close) return;
    auto done = std::move(*close);
    close.reset();
    if (error.empty()) done.TrySetResult();
    else done.TrySetException(Error(error));
  }

  // Hands buffered bytes (or the end) to a waiting receive.
  void ServeReceive() {
    if (!receive) return;
    // Data goes before the end. With 10 bytes buffered, a closed connection and a 4-byte buffer,
    // successive receives yield 4, 4, 2 and then 0. With neither data nor an end the receive stays
    // pending.
    if (!inbox.empty()) {
      const size_t n = std::min(receive->buffer.size(), inbox.size());
      std::copy_n(inbox.begin(), n, receive->buffer.begin());
      // The bytes leave the inbox before the result is set, so a continuation that receives again
      // inline starts at the next byte.
      inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(n));
      auto r = std::move(*receive);
      receive.reset();
      r.done.TrySetResult(n);
    } else if (!failure.empty() || serverClosed) {
      auto r = std::move(*receive);
      receive.reset();
      // A failure outranks a close; only a close without one yields 0, the end of the stream.
      if (!failure.empty()) r.done.TrySetException(Error(failure));
      else r.done.TrySetResult(std::size_t{0});
    }
  }
};

namespace {

using Core = WebSocketClient::Core;

struct Activity {
  std::mutex mutex;
  std::condition_variable posted;
  // Remembers a post that came before the wait, which the condition variable alone would lose.
  bool any = false;
};
Activity& activity() {
  static Activity a;
  return a;
}

// Posts `f` to the main thread, to run only while the client's core still exists.
template <class F>
void ToMain(const std::weak_ptr<Core>& core, F f) {
  // The locked pointer holds the Core while f runs, even if a continuation inside f destroys the
  // client.
  Engine::Post([core, f = std::move(f)]() mutable {
    if (auto c = core.lock()) f(*c);
  });
  Activity& a = activity();
  {
    // Set after the post, so whoever wakes up finds the work already queued.
    std::lock_guard lock(a.mutex);
    a.any = true;
  }
  a.posted.notify_all();
}

std::string Describe(const beast::error_code& ec) {
  if (ec == beast::error::timeout) return "timed out";
  return ec.message();
}

// ---- the I/O-thread side --------------------------------------------------------------------------

template <bool Tls>
class Session : public std::enable_shared_from_this<Session<Tls>> {
  using Next = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

 public:
  // Runs on the thread that calls StartSession; from Start on, the members are used on the I/O
  // thread.
  Session(asio::io_context& io, std::weak_ptr<Core> core, WebSocketSettings settings, Uri uri)
      : core_(std::move(core)),
        settings_(std::move(settings)),
        uri_(std::move(uri)),
        resolver_(io) {
    if constexpr (Tls) {
      context_.emplace(ssl::context::tls_client);
      SSL_CTX_set_min_proto_version(context_->native_handle(), TLS1_2_VERSION);
      // Without this an OpenSSL client goes on with a certificate that does not verify, and the
      // host check set in OnConnected would have no effect.
      context_->set_verify_mode(ssl::verify_peer);
      context_->set_default_verify_paths();
      stream_.emplace(io, *context_);
    } else {
      stream_.emplace(io);
    }
  }

  void Start() {
    if constexpr (Tls) {
      if (!settings_.trustedCertificates.empty()) {
        beast::error_code ec;
        // Adds to the default store. Reading the file here keeps it off the main thread and turns
        // an error into a failed connect.
        context_->load_verify_file(settings_.trustedCertificates, ec);
        if (ec)
          return ConnectFailed("cannot read the trusted certificates " +
                               settings_.trustedCertificates + ": " + ec.message());
      }
    }
    // One deadline, counted from before the resolve, for the TCP connect and the TLS handshake
    // together; OnTransportReady lifts it.
    beast::get_lowest_layer(*stream_).expires_after(Seconds(settings_.connectTimeoutSeconds));
    // As in the later steps, the handler holds a shared pointer, so the session outlives the
    // operation it waits for.
    resolver_.async_resolve(uri_.host, uri_.port,
                            [self = this->shared_from_this()](beast::error_code ec,
                                                              tcp::resolver::results_type results) {
                              self->OnResolved(ec, std::move(results));
                            });
  }

  void Send(std::vector<std::uint8_t> bytes) {
    ops_.push_back(Op{false, std::move(bytes)});
    Pump();
  }
  void Close() {
    ops_.push_back(Op{true, {}});
    Pump();
  }
  void Abort() {
    // Set first: closing the socket makes pending operations fail, and their handlers then report
    // "aborted" instead of the socket's error. No closing handshake is sent.
    aborted_ = true;
    resolver_.cancel();
    beast::get_lowest_layer(*stream_).close();
  }

 private:
  struct Op {
    // True for the closing handshake, which leaves bytes empty.
    bool close;
    std::vector<std::uint8_t> bytes;
  };

  // Ends the connecting chain: callers return right after it and start no further step.
  void ConnectFailed(std::string what) {
    if (aborted_) what = "aborted";
    ToMain(core_, [what = std::move(what)](Core& c) { c.OnConnectFailed(what); });
  }

  void OnResolved(beast::error_code ec, tcp::resolver::results_type results) {
    if (ec) return ConnectFailed("cannot resolve " + uri_.host + ": " + Describe(ec));
    beast::get_lowest_layer(*stream_).async_connect(
        results, [self = this->shared_from_this()](beast::error_code e, const tcp::endpoint&) {
          self->OnConnected(e);
        });
  }

  void OnConnected(beast::error_code ec) {
    if (ec) return ConnectFailed("cannot connect to " + uri_.hostHeader + ": " + Describe(ec));
    if constexpr (Tls) {
      SSL* handle = stream_->next_layer().native_handle();
      beast::error_code ipError;
      // Only the error matters here: it tells a host name from an address literal.
      asio::ip::make_address(uri_.host, ipError);
      X509_VERIFY_PARAM* param = SSL_get0_param(handle);
      const bool named = ipError.failed();
      // SNI carries names only; an address literal is checked against the certificate's IPs.
      if (named) SSL_set_tlsext_host_name(handle, uri_.host.c_str());
      const int set = named ? X509_VERIFY_PARAM_set1_host(param, uri_.host.c_str(), 0)
                            : X509_VERIFY_PARAM_set1_ip_asc(param, uri_.host.c_str());
      // The expected host has to be in place before the handshake, where the certificate is
      // checked. If it cannot be set, the connect fails rather than go on without the check.
      if (set != 1) return ConnectFailed("cannot verify host " + uri_.host);
      stream_->next_layer().async_handshake(
          ssl::stream_base::client,
          [self = this->shared_from_this()](beast::error_code e) { self->OnTransportReady(e); });
    } else {
      OnTransportReady({});
    }
  }

  void OnTransportReady(beast::error_code ec) {
    if (ec)
      return ConnectFailed("TLS handshake with " + uri_.hostHeader + " failed: " + Describe(ec));
    // The websocket stream keeps its own time-outs from here on; the connect deadline left running
    // would cut an open connection.
    beast::get_lowest_layer(*stream_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = Seconds(settings_.handshakeTimeoutSeconds);
    // A quiet connection may stay open without limit.
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    stream_->set_option(timeout);
    stream_->binary(true);
    // A longer message ends the read with an error, which reaches the client as OnFailed.
    stream_->read_message_max(settings_.maxMessageBytes);
    stream_->async_handshake(
        uri_.hostHeader, uri_.target,
        [self = this->shared_from_this()](beast::error_code e) { self->OnHandshake(e); });
  }

  void OnHandshake(beast::error_code ec) {
    if (ec)
      return ConnectFailed("WebSocket handshake with " + uri_.hostHeader +
                           " failed: " + Describe(ec));
    // Beast uses handshake_timeout for the closing handshake too, so after opening it is replaced
    // by the close time-out.
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = Seconds(settings_.closeTimeoutSeconds);
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    stream_->set_option(timeout);
    open_ = true;
    // Posted before the first read starts, so the main thread sees Open before any data.
    ToMain(core_, [](Core& c) { c.OnOpened(); });
    Read();
    Pump();
  }

  void Read() {
    stream_->async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      self->OnRead(ec);
    });
  }

  void OnRead(beast::error_code ec) {
    // Our own close ends a pending read as aborted: the stream ended all the same.
    if (ec == websocket::error::closed || (closing_ && ec == asio::error::operation_aborted)) {
      // The closing handshake is over: the server's close, or the answer to ours.
      ToMain(core_, [](Core& c) { c.OnServerClosed(); });
      // Not calling Read again ends the read loop, and with it that handler's hold on the session.
      return;
    }
    if (ec) {
      std::string what = aborted_ ? "aborted" : Describe(ec);
      ToMain(core_, [what = std::move(what)](Core& c) { c.OnFailed(what); });
      return;
    }
    if (buffer_.size() > 0) {
      // A flat_buffer is contiguous, so the whole message can be copied from one pointer. It is
      // then consumed, so the next message starts in an empty buffer.
      const auto* data = static_cast<const std::uint8_t*>(buffer_.cdata().data());
      std::vector<std::uint8_t> bytes(data, data + buffer_.size());
      buffer_.consume(buffer_.size());
      ToMain(core_, [bytes = std::move(bytes)](Core& c) mutable { c.OnData(std::move(bytes)); });
    }
    Read();
  }

  // Beast allows one write (a send or the close) at a time: the rest wait here, in order.
  void Pump() {
    // Called after each change that could allow a write: a new entry, the opening, a finished
    // write.
    if (!open_ || writing_ || ops_.empty()) return;
    writing_ = true;
    // The entry stays in the queue until OnWritten, because the write refers to its bytes.
    // Appending to a deque does not move existing elements.
    Op& op = ops_.front();
    auto self = this->shared_from_this();
    if (op.close) {
      // Set before the close starts, so OnRead can tell a read ended by it from a failure.
      closing_ = true;
      stream_->async_close(websocket::close_code::normal,
                           [self](beast::error_code ec) { self->OnWritten(true, ec); });
    } else {
      stream_->async_write(asio::buffer(op.bytes),
                           [self](beast::error_code ec, size_t) { self->OnWritten(false, ec); });
    }
  }

  void OnWritten(bool close, beast::error_code ec) {
    writing_ = false;
    // Pops the entry just finished, whatever its outcome. After an error the remaining ones are
    // still tried, so each gets its own report and the client's queue stays in step.
    ops_.pop_front();
    std::string error = ec ? (aborted_ ? "aborted" : Describe(ec)) : std::string();
    if (close && !error.empty()) error = "closing handshake failed: " + error;
    if (close) ToMain(core_, [error](Core& c) { c.OnCloseDone(error); });
    else ToMain(core_, [error](Core& c) { c.OnSendDone(error); });
    Pump();
  }

  // Weak, so a running session does not keep a dropped client's state alive.
  std::weak_ptr<Core> core_;
  WebSocketSettings settings_;
  Uri uri_;
  tcp::resolver resolver_;
  // Declared before stream_, so it is destroyed after the stream that was built on it.
  std::optional<ssl::context> context_;
  std::optional<websocket::stream<Next>> stream_;
  beast::flat_buffer buffer_;
  // While writing_ is set, the front entry is the one being written.
  std::deque<Op> ops_;
  bool open_ = false;
  bool writing_ = false;
  bool aborted_ = false;
  bool closing_ = false;
};

template <bool Tls>
void StartSession(const std::shared_ptr<Core>& core, const Uri& uri) {
  asio::io_context& io = Io();
  auto session = std::make_shared<Session<Tls>>(io, core, core->settings, uri);
  core->session = session;
  // Made here because the concrete session type is known; Dispose can then abort without asking
  // which one it has.
  core->abortSession = [&io](std::shared_ptr<void> s) {
    asio::post(io, [s = std::static_pointer_cast<Session<Tls>>(std::move(s))] { s->Abort(); });
  };
  asio::post(io, [session] { session->Start(); });
}

template <class F>
void OnSession(Core& core, F f) {
  // Without a session, f is dropped unseen. Otherwise the single I/O thread runs posted work in
  // order, so sends and closes reach the session in the order of the calls.
  if (!core.session) return;
  asio::io_context& io = Io();
  asio::post(io, [s = core.session, f = std::move(f)]() mutable { f(s); });
}

template <class T>
Task<T> Failed(const std::string& what) {
  // Misuse comes back as a task that has already failed, not as an exception thrown from the call
  // itself.
  TaskCompletionSource<T> done;
  done.TrySetException(Core::Error(what));
  return done.task();
}

}  // namespace

WebSocketClient::WebSocketClient(WebSocketSettings settings) : core_(std::make_shared<Core>()) {
  core_->settings = std::move(settings);
}

// Continuations of pending tasks run inside this destructor.
WebSocketClient::~WebSocketClient() { Dispose(); }

WebSocketState WebSocketClient::state() const { return core_->state; }

void WebSocketClient::WaitForActivity(int maxMilliseconds) {
  Activity& a = activity();
  std::unique_lock lock(a.mutex);
  a.posted.wait_for(lock, std::chrono::milliseconds(maxMilliseconds), [&] { return a.any; });
  // Cleared after a time-out as well. The flag is shared by all clients, so a post for one of them
  // ends the wait.
  a.any = false;
}

Task<> WebSocketClient::ConnectAsync(std::string uriText) {
  Core& c = *core_;
  if (c.disposed) return Failed<void>("disposed");
  if (c.state != WebSocketState::None) return Failed<void>("already connected");
  const auto uri = ParseUri(uriText);
  if (!uri) {
    // A bad address uses the client up just as a failed connect does.
    c.state = WebSocketState::Closed;
    return Failed<void>("not a ws or wss address: " + uriText);
  }
  c.state = WebSocketState::Connecting;
  c.connect.emplace();
  Task<> task = c.connect->task();
  // Kept for SendAsync and CloseAsync, whose casts must name the same session type that is started
  // here.
  tls_ = uri->tls;
  if (uri->tls) StartSession<true>(core_, *uri);
  else StartSession<false>(core_, *uri);
  return task;
}

Task<std::size_t> WebSocketClient::ReceiveAsync(std::span<std::uint8_t> buffer) {
  Core& c = *core_;
  if (c.disposed) return Failed<std::size_t>("disposed");
  if (c.receive) return Failed<std::size_t>("a receive is already pending");
  // Closed is let through on purpose of the inbox: what is left can still be read, and then the
  // end or the failure.
  if (c.state == WebSocketState::None || c.state == WebSocketState::Connecting)
    return Failed<std::size_t>("not open");
  c.receive.emplace(Core::PendingReceive{buffer, {}});
  Task<std::size_t> task = c.receive->done.task();
  // Finishes at once with 0, where ServeReceive would wait if nothing was buffered. This 0 does
  // not mean the end of the stream.
  if (buffer.empty()) {
    auto r = std::move(*c.receive);
    c.receive.reset();
    r.done.TrySetResult(std::size_t{0});
    return task;
  }
  // Buffered data, or an end already reached, finishes the task before it is returned.
  c.ServeReceive();
  return task;
}

Task<> WebSocketClient::SendAsync(std::vector<std::uint8_t> bytes) {
  Core& c = *core_;
  if (c.disposed) return Failed<void>("disposed");
  if (c.state != WebSocketState::Open) return Failed<void>("not open");
  // Queued before the session gets the bytes, so both queues have the same order.
  c.sends.emplace_back();
  Task<> task = c.sends.back().task();
  if (tls_) {
    OnSession(c, [bytes = std::move(bytes)](const std::shared_ptr<void>& s) mutable {
      std::static_pointer_cast<Session<true>>(s)->Send(std::move(bytes));
    });
  } else {
    OnSession(c, [bytes = std::move(bytes)](const std::shared_ptr<void>& s) mutable {
      std::static_pointer_cast<Session<false>>(s)->Send(std::move(bytes));
    });
  }
  return task;
}

Task<> WebSocketClient::CloseAsync() {
  Core& c = *core_;
  if (c.disposed) return Failed<void>("disposed");
  if (c.state != WebSocketState::Open) return Failed<void>("not open");
  // A repeated call while closing shares the first call's outcome instead of queuing a second
  // close.
  if (c.close) return c.close->task();
  c.close.emplace();
  Task<> task = c.close->task();
  if (tls_) {
    OnSession(c, [](const std::shared_ptr<void>& s) {
      std::static_pointer_cast<Session<true>>(s)->Close();
    });
  } else {
    OnSession(c, [](const std::shared_ptr<void>& s) {
      std::static_pointer_cast<Session<false>>(s)->Close();
    });
  }
  return task;
}

void WebSocketClient::Dispose() {
  Core& c = *core_;
  if (c.disposed) return;
  // Set before anything else, so a continuation calling back gets "disposed" and a nested Dispose
  // returns at once.
  c.disposed = true;
  c.state = WebSocketState::Closed;
  if (c.session) {
    // Hands over the client's reference, so that it is released on the I/O thread after the abort.
    c.abortSession(std::move(c.session));
    c.session.reset();
  }
  // Pending work fails; taken out first, since continuations run inline and may call back.
  auto connect = std::move(c.connect);
  // A moved-from optional still holds a value, so without the reset the member would look pending.
  c.connect.reset();
  auto receive = std::move(c.receive);
  c.receive.reset();
  auto sends = std::move(c.sends);
  c.sends.clear();
  auto close = std::move(c.close);
  c.close.reset();
  c.inbox.clear();
  // One exception object shared by all the tasks. From here on only locals are used, so callbacks
  // into the client find nothing pending.
  const auto error = Core::Error("disposed");
  if (connect) connect->TrySetException(error);
  if (receive) receive->done.TrySetException(error);
  for (auto& s : sends) s.TrySetException(error);
  if (close) close->TrySetException(error);
}

}  // namespace engine
