/*
 * Tests WebRequest from configuration to completion against a local nginx, plus servers that stall
 * or stay silent. A test creates a request, chooses a download target and options, calls
 * SendWebRequest(), and then has to keep stepping frames, since transfers advance and completion
 * callbacks run as the engine steps. Afterwards it reads result(), error(), the response code and
 * the body. The later tests cover lifetime: requests that are aborted, destroyed, or still in
 * flight when a scene or the whole engine goes away.
 */
#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/scene/Scene.h"
#include "fixtures/NginxTest.h"
#include "fixtures/StallServer.h"

using engine::WebRequest;
using engine::WebRequestResult;
namespace fs = std::filesystem;

namespace {

// The fixed seed gives the same bytes on every run. Random bytes hardly compress, so the body
// stays far above the 64 KiB cap even when nginx sends it gzipped.
std::string RandomBytes(size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so comparisons with expected content fail instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// With gzip on for every type and no minimum length, nginx compresses whenever a request accepts
// it, and then sends no Content-Length. The rate limit on /slow stretches the 300 KiB body over
// about a second, which leaves many frames to observe a transfer in progress.
constexpr const char* kLocations = R"(
  gzip on; gzip_types *; gzip_min_length 0;
  location = /missing { return 404; }
  location = /content-type { return 200 "$http_content_type"; }
  location = /echo-body { @BODY@ }
  location = /to-file { return 302 /file.txt; }
  location = /loop { return 302 /loop; }
  location = /to-http { return 302 http://127.0.0.1:@PORT@/file.txt; }
  location = /to-https { return 302 https://127.0.0.1:@TLSPORT@/file.txt; }
  location = /slow { limit_rate 256k; alias @ROOT@/big.bin; }
)";

class WebRequestTest : public qztest::NginxTest {
 protected:
  WebRequestTest() : NginxTest({{}, kLocations, true}) {}
  void SetUp() override {
    NginxTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before server_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    server_->WriteFile("file.txt", "hello from nginx");
    server_->WriteFile("big.bin", big_);
  }
  // Steps tiny frames until the request is done; false when it never ends.
  bool Finish(const WebRequest& r) {
    return Until([&] { return r.isDone(); });
  }
  // Starts the request and hands ownership back, which lets a test create and send in one
  // expression.
  std::unique_ptr<WebRequest> Sent(std::unique_ptr<WebRequest> r) {
    r->SendWebRequest();
    return r;
  }

  // 307200 bytes: more than the caps of 1000 and 64 * 1024 used below. It is initialised with the
  // fixture object, so it is ready when SetUp writes it to the server.
  const std::string big_ = RandomBytes(300 * 1024);
};

TEST_F(WebRequestTest, OutcomesByResponse) {
  struct Case {
    std::string url;
    WebRequestResult result;
    long code;
    std::string text;
  };
  // The code is that of the last response received, so the endless redirect ends with 302 although
  // the result is a connection error, and a refused connection leaves 0. A 404 is a complete HTTP
  // exchange and counts as a protocol error.
  const std::vector<Case> cases = {
      {server_->url("/file.txt"), WebRequestResult::Success, 200, "hello from nginx"},
      {server_->url("/to-file"), WebRequestResult::Success, 200, "hello from nginx"},
      {server_->url("/missing"), WebRequestResult::ProtocolError, 404, ""},
      {server_->url("/loop"), WebRequestResult::ConnectionError, 302, ""},  // redirect limit
      {"http://127.0.0.1:1/", WebRequestResult::ConnectionError, 0, ""},    // nothing listens
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = WebRequest::Get(c.url);
    r->DownloadToBuffer();
    int calls = 0;
    // The operation already reports done inside its own callback, and the counter shows that the
    // callback runs exactly once, on failures as well.
    r->SendWebRequest()->OnCompleted([&](engine::AsyncOperation& op) {
      ++calls;
      EXPECT_TRUE(op.isDone());
    });
    ASSERT_TRUE(Finish(*r));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r->result(), c.result);
    EXPECT_EQ(r->responseCode(), c.code);
    if (c.result == WebRequestResult::Success) {
      EXPECT_EQ(r->text(), c.text);
      EXPECT_TRUE(r->error().empty());
    } else {
      EXPECT_FALSE(r->error().empty());
    }
  }
}

TEST_F(WebRequestTest, FinalResponseHeadersWithLowerCaseNames) {
  auto r = Sent(WebRequest::Get(server_->url("/to-file")));
  ASSERT_TRUE(Finish(*r));
  // "hello from nginx" is 16 bytes. The lookup ignores the case of the name, while the map holds
  // lower-case keys.
  EXPECT_EQ(r->GetResponseHeader("Content-Length"), "16");
  EXPECT_EQ(r->responseHeaders().count("content-length"), 1u);
  EXPECT_EQ(r->GetResponseHeader("location"), "");  // belonged to the redirect
  EXPECT_EQ(r->text(), "");                         // discarded unless a target is chosen
  EXPECT_EQ(r->downloadedBytes(), 16u);
}

TEST_F(WebRequestTest, RefusedBeforeAnyTransfer) {
  // An empty URL, two schemes other than HTTP and an unclosed IPv6 bracket. Each fails inside
  // SendWebRequest(): the operation is done without a single frame, and nothing is counted as
  // active.
  for (const std::string url : {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "http://[::1"}) {
    SCOPED_TRACE(url);
    WebRequest r(url);
    auto op = r.SendWebRequest();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(r.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(WebRequest::activeCount(), 0);
  }
}

TEST_F(WebRequestTest, RequestHeadersAndUploads) {
  struct Case {
    std::unique_ptr<WebRequest> request;
    std::string expected;
  };
  auto get = WebRequest::Get(server_->url("/content-type"));
  get->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  auto plainPost =
      WebRequest::Post(server_->url("/content-type"));  // libcurl's own form label is gone
  auto typedPost = WebRequest::Post(server_->url("/content-type"), "{}", "application/json");
  // A Content-Type header set explicitly replaces the type given to Post(), even though the name
  // is written in another case.
  auto headerWins = WebRequest::Post(server_->url("/content-type"), "{}", "application/json");
  headerWins->SetRequestHeader("content-type", "text/plain");
  auto raw = WebRequest::Post(server_->url("/echo-body"), std::string("raw & body=1"));
  auto form = WebRequest::PostForm(server_->url("/echo-body"), {{"name", "a b"}, {"x", "1"}});
  std::vector<Case> cases;
  cases.push_back({std::move(get), "application/x-www-form-urlencoded"});
  cases.push_back({std::move(plainPost), ""});
  cases.push_back({std::move(typedPost), "application/json"});
  cases.push_back({std::move(headerWins), "text/plain"});
  cases.push_back({std::move(raw), std::string("raw & body=1")});
  // Fields keep their order, and the space in "a b" becomes a plus sign. The raw body above goes
  // out untouched, with its spaces and ampersand.
  cases.push_back({std::move(form), "name=a+b&x=1"});
  // All in flight at once: each transfer keeps its own body and headers.
  for (auto& c : cases) {
    c.request->DownloadToBuffer();
    c.request->SendWebRequest();
  }
  // Waiting in list order is enough: stepping for one request advances the others too, and one
  // that is already done passes at once.
  for (auto& c : cases) {
    SCOPED_TRACE(c.request->url());
    ASSERT_TRUE(Finish(*c.request));
    EXPECT_EQ(c.request->result(), WebRequestResult::Success) << c.request->error();
    EXPECT_EQ(c.request->text(), c.expected);
  }
}

TEST_F(WebRequestTest, HeaderAndConfigurationRules) {
  WebRequest r(server_->url("/file.txt"));
  EXPECT_FALSE(r.SetRequestHeader("", "x"));
  // A line break would end this header and begin a second one, so the value is refused whole. The
  // next call is refused because its name contains a colon.
  EXPECT_FALSE(r.SetRequestHeader("X-A", "a\r\nX-Injected: 1"));
  EXPECT_FALSE(r.SetRequestHeader("X-A: b", "c"));
  EXPECT_FALSE(r.SetLowSpeedAbort(1, 0));
  EXPECT_FALSE(r.SetConnectTimeout(-1));
  EXPECT_TRUE(r.SetRequestHeader("X-A", "1"));
  r.SendWebRequest();
  // Sending freezes the configuration: later headers and download targets are refused, and sending
  // again returns the operation that already exists.
  EXPECT_FALSE(r.SetRequestHeader("X-B", "1"));
  EXPECT_FALSE(r.DownloadToBuffer());
  EXPECT_EQ(r.SendWebRequest(), r.SendWebRequest());
  ASSERT_TRUE(Finish(r));
}

TEST_F(WebRequestTest, FormEscaping) {
  // Letters, digits and - . _ * pass through and a space becomes +. The tilde is escaped here,
  // unlike in ordinary percent-encoding of URLs.
  EXPECT_EQ(WebRequest::EscapeForm("aZ09-._* ~+&=/"), "aZ09-._*+%7E%2B%26%3D%2F");
  // Escaping works byte by byte, so one character of three UTF-8 bytes gives three escapes.
  EXPECT_EQ(WebRequest::EscapeForm("中"), "%E4%B8%AD");
  EXPECT_EQ(WebRequest::FormEncode({{"b", "2"}, {"a b", "c&d"}}), "b=2&a+b=c%26d");
  EXPECT_EQ(WebRequest::FormEncode({}), "");
}

TEST_F(WebRequestTest, BodyCapFailsTheRequest) {
  // With gzip the response is chunked: the cap has to catch it while receiving, not by the length.
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked);
    auto r = WebRequest::Get(server_->url("/big.bin"));
    r->DownloadToBuffer(64 * 1024);
    if (chunked) r->SetRequestHeader("Accept-Encoding", "gzip");
    r->SendWebRequest();
    ASSERT_TRUE(Finish(*r));
    EXPECT_EQ(r->result(), WebRequestResult::DataProcessingError);
    EXPECT_NE(r->error().find("cap"), std::string::npos) << r->error();
    EXPECT_LE(r->text().size(), 64u * 1024);
    // Confirms that the two rounds really differ: the length header is absent exactly in the gzip
    // round.
    EXPECT_EQ(r->GetResponseHeader("content-length").empty(), chunked);
  }
  auto fits = WebRequest::Get(server_->url("/big.bin"));
  // A cap equal to the body size must pass, so the limit is inclusive.
  fits->DownloadToBuffer(big_.size());
  fits->SendWebRequest();
  ASSERT_TRUE(Finish(*fits));
  EXPECT_EQ(fits->result(), WebRequestResult::Success);
  EXPECT_EQ(fits->text(), big_);
}

TEST_F(WebRequestTest, StreamsIntoAFileWithProgress) {
  const std::string path = server_->scratch() + "/out.bin";
  auto r = WebRequest::Get(server_->url("/slow"));
  ASSERT_TRUE(r->DownloadToFile(path));
  auto op = r->SendWebRequest();
  std::vector<float> progress;
  // Steps by hand instead of through Finish() in order to sample the progress after every frame.
  // The last sample comes from the frame in which the request completed.
  ASSERT_TRUE(qztest::StepUntilNetwork([&] { return r->isDone(); },
                                       [&] {
                                         Step(1, 0.001f);
                                         progress.push_back(op->progress());
                                       }));
  EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
  EXPECT_EQ(ReadFile(path), big_);
  // No partial file may remain beside the finished one.
  EXPECT_FALSE(fs::exists(path + ".part"));
  EXPECT_TRUE(r->text().empty());
  // Progress may stand still between frames but must not go back, must show at least one value
  // strictly between 0 and 1, and must end at exactly 1.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_TRUE(
      std::any_of(progress.begin(), progress.end(), [](float p) { return p > 0 && p < 1; }));
  EXPECT_EQ(progress.back(), 1.0f);
}

TEST_F(WebRequestTest, AFailedFileDownloadLeavesThePathAsItWas) {
  const std::string path = server_->scratch() + "/keep.bin";
  // The temporary stream closes at the end of the statement, so "old" is on disk before any
  // request starts.
  std::ofstream(path) << "old";
  struct Case {
    std::string url;
    uint64_t cap;
    WebRequestResult result;
  };
  // One failure comes from the status code and one from the cap, 1000 against 307200 bytes. Both
  // must leave the old content in place and no partial file.
  for (const Case& c :
       {Case{server_->url("/missing"), WebRequest::kUnlimited, WebRequestResult::ProtocolError},
        Case{server_->url("/big.bin"), 1000, WebRequestResult::DataProcessingError}}) {
    SCOPED_TRACE(c.url);
    auto r = WebRequest::Get(c.url);
    r->DownloadToFile(path, c.cap);
    r->SendWebRequest();
    ASSERT_TRUE(Finish(*r));
    EXPECT_EQ(r->result(), c.result);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_FALSE(fs::exists(path + ".part"));
  }
  auto unwritable = WebRequest::Get(server_->url("/file.txt"));
  // The directory does not exist. The test looks for this failure in the request's result, not in
  // the return value of this call.
  unwritable->DownloadToFile(server_->scratch() + "/no/such/dir/x");
  unwritable->SendWebRequest();
  ASSERT_TRUE(Finish(*unwritable));
  EXPECT_EQ(unwritable->result(), WebRequestResult::DataProcessingError);
}

TEST_F(WebRequestTest, HttpsVerifiesAndNeverRedirectsToHttp) {
  struct Case {
    std::string url;
    bool trust;
    WebRequestResult result;
    std::string errorPart;
  };
  // The first two rows differ only in whether the server's certificate is added. A redirect from
  // HTTPS down to HTTP is refused even with the certificate trusted, while HTTPS to HTTPS and HTTP
  // to HTTPS are followed.
  const std::vector<Case> cases = {
      {server_->tlsUrl("/file.txt"), false, WebRequestResult::ConnectionError, "certificate"},
      {server_->tlsUrl("/file.txt"), true, WebRequestResult::Success, ""},
      {server_->tlsUrl("/to-http"), true, WebRequestResult::ConnectionError, "Redirect refused"},
      {server_->tlsUrl("/to-https"), true, WebRequestResult::Success, ""},
      {server_->url("/to-https"), true, WebRequestResult::Success, ""},  // upgrading is fine
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = WebRequest::Get(c.url);
    r->DownloadToBuffer();
    if (c.trust) {
      ASSERT_TRUE(r->SetTrustedCertificates(ReadFile(server_->certificateFile())));
    }
    r->SendWebRequest();
    ASSERT_TRUE(Finish(*r));
    EXPECT_EQ(r->result(), c.result) << r->error();
    EXPECT_NE(r->error().find(c.errorPart), std::string::npos) << r->error();
    if (c.result == WebRequestResult::Success) {
      EXPECT_EQ(r->text(), "hello from nginx");
    }
  }
}

TEST_F(WebRequestTest, AStalledServerEndsByTheLowSpeedAbort) {
  qztest::SilentServer silent;
  ASSERT_TRUE(silent.started());
  auto r = WebRequest::Get(silent.url("/"));
  r->SetLowSpeedAbort(1, 1);
  bool called = false;
  // A timeout completes the operation like any other failure, so the callback has to run.
  r->SendWebRequest()->OnCompleted([&](engine::AsyncOperation&) { called = true; });
  ASSERT_TRUE(Finish(*r));
  EXPECT_TRUE(called);
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  EXPECT_NE(r->error().find("too slow"), std::string::npos) << r->error();
}

// libcurl's own check averages the rate over about 5 s, so a body that started and then stopped
// ended some 6 s after the limit's 1 s; the engine's check ends it by the limit. Real time is the
// point here, so the bound is real time, and generous.
TEST_F(WebRequestTest, ATransferThatStartedAndThenStallsEndsByTheLimit) {
  qztest::StallServer stall(500);
  ASSERT_TRUE(stall.started());
  auto r = WebRequest::Get(stall.url("/big.bin"));
  r->DownloadToBuffer();
  r->SetLowSpeedAbort(1, 1);
  const auto start = std::chrono::steady_clock::now();
  r->SendWebRequest();
  ASSERT_TRUE(Finish(*r));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  EXPECT_NE(r->error().find("too slow"), std::string::npos) << r->error();
  // The 500 bytes that arrived before the stall remain counted after the failure.
  EXPECT_EQ(r->downloadedBytes(), 500u);
  // The lower bound catches an abort before the one-second limit has passed; the upper one lies
  // well below the 6 s or so of libcurl's own check.
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 2.5);
}

TEST_F(WebRequestTest, AbortCallsBackDestroyCancelsSilently) {
  qztest::SilentServer silent;
  auto aborted = WebRequest::Get(silent.url("/a"));
  auto dropped = WebRequest::Get(silent.url("/b"));
  int abortedCalls = 0, droppedCalls = 0;
  aborted->SendWebRequest()->OnCompleted([&](engine::AsyncOperation&) { ++abortedCalls; });
  auto droppedOp = dropped->SendWebRequest();
  droppedOp->OnCompleted([&](engine::AsyncOperation&) { ++droppedCalls; });
  Step(3, 0.001f);
  EXPECT_EQ(WebRequest::activeCount(), 2);
  // Abort() completes the request on the spot: the callback has run before the call returns, with
  // no frame in between. A second Abort() does nothing.
  aborted->Abort();
  EXPECT_EQ(abortedCalls, 1);
  EXPECT_EQ(aborted->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(aborted->error(), "Request aborted");
  aborted->Abort();
  EXPECT_EQ(abortedCalls, 1);
  // Destroying a request drops it without a callback. The operation outlives it through droppedOp,
  // but its request pointer becomes null and it never reports done.
  dropped.reset();
  EXPECT_EQ(droppedOp->webRequest(), nullptr);
  EXPECT_EQ(WebRequest::activeCount(), 0);
  // A few more frames give a late callback the chance to show up.
  Step(3, 0.001f);
  EXPECT_EQ(droppedCalls, 0);
  EXPECT_FALSE(droppedOp->isDone());
}

TEST_F(WebRequestTest, ACompletionCallbackMayDestroyRequests) {
  // Both finish in the same frame; the first callback destroys both requests.
  std::unique_ptr<WebRequest> a = WebRequest::Get(server_->url("/file.txt"));
  std::unique_ptr<WebRequest> b = WebRequest::Get(server_->url("/file.txt"));
  int calls = 0;
  // Whichever request finishes first runs this and destroys both, including the one whose
  // completion is being delivered. The other must then stay silent, so the count ends at 1.
  auto kill = [&](engine::AsyncOperation&) {
    ++calls;
    a.reset();
    b.reset();
  };
  a->SendWebRequest()->OnCompleted(kill);
  b->SendWebRequest()->OnCompleted(kill);
  // Finish() cannot be used here, because it would read a request that the callback has already
  // destroyed.
  ASSERT_TRUE(qztest::StepUntilNetwork([&] { return !a && !b; }, [&] { Step(1, 0.001f); }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(WebRequest::activeCount(), 0);
}

TEST_F(WebRequestTest, DestroyingTheEngineInFlightIsClean) {
  qztest::SilentServer silent;
  auto r = WebRequest::Get(silent.url("/"));
  bool called = false;
  auto op = r->SendWebRequest();
  op->OnCompleted([&](engine::AsyncOperation&) { called = true; });
  Step(2, 0.001f);
  // The request outlives the engine. It is ended with an error that can still be read, but its
  // callback does not run, neither now nor under the next engine.
  engine_.reset();
  EXPECT_FALSE(called);
  EXPECT_EQ(WebRequest::activeCount(), 0);
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(r->error(), "engine stopped");
  // The next engine starts with nothing in flight and requests work again.
  engine_ = std::make_unique<engine::Engine>();
  engine_->LoadFirstScene();
  auto next = WebRequest::Get(server_->url("/file.txt"));
  next->SendWebRequest();
  ASSERT_TRUE(Finish(*next));
  EXPECT_EQ(next->result(), WebRequestResult::Success);
  EXPECT_FALSE(called);
}

TEST_F(WebRequestTest, ATransferSurvivesASceneLoad) {
  auto r = WebRequest::Get(server_->url("/slow"));
  r->DownloadToBuffer();
  r->SendWebRequest();
  // Two frames put the transfer in flight, and at the limited rate it is far from finished when
  // the scene changes.
  Step(2, 0.001f);
  engine::SceneManager::LoadScene("Next");
  ASSERT_TRUE(Finish(*r));
  EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
  EXPECT_EQ(r->text(), big_);
}

TEST_F(WebRequestTest, ARoutineWaitsByYieldingTheOperation) {
  auto r = WebRequest::Get(server_->url("/file.txt"));
  r->DownloadToBuffer();
  std::string seen;
  // The pointers are parameters because a coroutine copies its parameters into its own frame,
  // whereas captures would stay in the lambda object.
  auto routine = [](WebRequest* req, std::string* out) -> engine::Routine {
    // The routine resumes only after the operation is done, so the body is complete when the next
    // statement reads it.
    co_yield req->SendWebRequest();
    *out = req->text();
  };
  auto* go = engine::GameObject::Create("runner");
  struct Runner : engine::Behaviour {};
  go->AddComponent<Runner>()->StartCoroutine(routine(r.get(), &seen));
  // Waits for the routine's output and not for isDone(), as the routine has to be resumed before
  // the text is copied.
  ASSERT_TRUE(qztest::StepUntilNetwork([&] { return !seen.empty(); }, [&] { Step(1, 0.001f); }));
  EXPECT_EQ(seen, "hello from nginx");
}

}  // namespace
