/*
 * Sends requests through HttpRequest to a local nginx and checks what the callbacks report for
 * GET, form, text and bodyless POST. A Response hands out a callback that records into itself, and
 * the test steps engine frames until its count moves. Nothing is in flight when a call returns, so
 * frames must run before a result is read. The other tests pin down refused arguments, throwing or
 * empty callbacks and the form encoding.
 */
#include "QZFramework/update/HttpRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "engine/net/WebRequest.h"
#include "fixtures/NginxTest.h"

using QZ::Framework::HttpRequest;

namespace {

// nginx puts the request's own Content-Type header into the /content-type reply, so the text shows
// what the client sent.
constexpr const char* kLocations = R"(
  location = /missing { return 404; }
  location = /content-type { return 200 "$http_content_type"; }
  location = /echo-body { @BODY@ }
)";

// The callback keeps a pointer to this object, so a Response must stay at its address until its
// request has ended.
struct Response {
  int calls = 0;
  bool success = false;
  std::string text;
  HttpRequest::ResponseProcess process() {
    return [this](bool ok, const std::string& t) {
      ++calls;
      success = ok;
      text = t;
    };
  }
};

class HttpRequestTest : public qztest::NginxTest {
 protected:
  HttpRequestTest() : NginxTest({{}, kLocations, false}) {}
  void SetUp() override {
    NginxTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it is checked
    // here before server_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    server_->WriteFile("hello.txt", "你好, nginx");
  }
};

TEST_F(HttpRequestTest, EachRequestCallsBackWithItsOwnOutcome) {
  struct Case {
    std::string name;
    std::function<void(HttpRequest::ResponseProcess)> send;
    bool success;
    std::string text;
  };
  // Expected for a GET, a bodyless POST and a text POST alike.
  const std::string contentType = "application/x-www-form-urlencoded";
  const std::vector<Case> cases = {
      {"404", [&](auto p) { HttpRequest::Get(server_->url("/missing"), p); }, false, ""},
      {"get", [&](auto p) { HttpRequest::Get(server_->url("/hello.txt"), p); }, true,
       "你好, nginx"},
      {"refused", [&](auto p) { HttpRequest::Get("http://127.0.0.1:1/", p); }, false, ""},
      {"form",
       [&](auto p) {
         // The space becomes a plus sign: "a b" arrives as name=a+b.
         HttpRequest::Post(server_->url("/echo-body"), {{"name", "a b"}, {"x", "1"}}, p);
       },
       true, "name=a+b&x=1"},
      {"text",
       [&](auto p) {
         // The text overload sends the body as it is, so quotes, braces and UTF-8 come back
         // unencoded.
         HttpRequest::Post(server_->url("/echo-body"), std::string("{\"k\":\"中\"}"), p);
       },
       true, "{\"k\":\"中\"}"},
      {"no body", [&](auto p) { HttpRequest::Post(server_->url("/content-type"), p); }, true,
       contentType},
      {"405", [&](auto p) { HttpRequest::Post(server_->url("/hello.txt"), p); }, false, ""},
      {"type on get", [&](auto p) { HttpRequest::Get(server_->url("/content-type"), p); }, true,
       contentType},
      {"type on post",
       [&](auto p) { HttpRequest::Post(server_->url("/content-type"), std::string("x"), p); }, true,
       contentType},
  };
  // All in flight together.
  std::vector<Response> responses(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) cases[i].send(responses[i].process());
  ASSERT_TRUE(Until([&] {
    return std::all_of(responses.begin(), responses.end(),
                       [](const Response& r) { return r.calls > 0; });
  }));
  // Extra frames give a second callback the chance to show up as calls == 2.
  Step(3, 0.001f);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(responses[i].calls, 1);
    EXPECT_EQ(responses[i].success, cases[i].success);
    EXPECT_EQ(responses[i].text, cases[i].text);
  }
  // Failed requests reach the callback only; a 404 or a refused connection is not logged as an
  // error.
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

TEST_F(HttpRequestTest, BadArgumentsLogAndNeverCallBack) {
  ExpectLogged(engine::LogType::Error, "参数错误", 5);
  Response r;
  HttpRequest::Get("", r.process());
  HttpRequest::Post("", r.process());
  HttpRequest::Post("", std::string("x"), r.process());
  // The URL is good here and the empty text is the bad argument, whereas the overload without a
  // body accepts the same kind of URL.
  HttpRequest::Post(server_->url("/echo-body"), std::string(), r.process());
  HttpRequest::Post("", std::map<std::string, std::string>{{"a", "b"}}, r.process());
  EXPECT_EQ(log_.CountContaining("参数错误"), 5);
  Step(20, 0.001f);
  EXPECT_EQ(engine::WebRequest::activeCount(), 0);
  EXPECT_EQ(r.calls, 0);
}

TEST_F(HttpRequestTest, SentFromTheRoutineNotInsideTheCall) {
  Response r;
  HttpRequest::Get(server_->url("/hello.txt"), r.process());
  EXPECT_EQ(engine::WebRequest::activeCount(), 0);
  ASSERT_TRUE(Until([&] { return r.calls > 0; }));
  EXPECT_TRUE(r.success);
}

TEST_F(HttpRequestTest, AThrowingCallbackIsLoggedAndOthersStillRun) {
  ExpectLogged(engine::LogType::Exception, "boom");
  Response after;
  HttpRequest::Get(server_->url("/hello.txt"),
                   [](bool, const std::string&) { throw std::runtime_error("boom"); });
  HttpRequest::Get(server_->url("/hello.txt"), after.process());
  ASSERT_TRUE(Until([&] { return after.calls > 0; }));
  // The two requests may end in either order, so the throwing one gets a few more frames.
  Step(3, 0.001f);
  EXPECT_TRUE(log_.Contains("boom"));
  EXPECT_TRUE(after.success);
}

TEST_F(HttpRequestTest, AnEmptyCallbackStillSendsTheRequest) {
  // The echo location turns the body into a request to the sink; a request that is sent leaves a
  // transfer in flight until it ends.
  HttpRequest::Post(server_->url("/echo-body"), std::string("x"), nullptr);
  // Waiting for 1 comes first: the count is also 0 before the request starts, and a wait for 0
  // alone would pass at once.
  ASSERT_TRUE(Until([&] { return engine::WebRequest::activeCount() == 1; }));
  ASSERT_TRUE(Until([&] { return engine::WebRequest::activeCount() == 0; }));
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

TEST_F(HttpRequestTest, FormEncodingFollowsTheMapOrder) {
  EXPECT_EQ(HttpRequest::FormEncode({{"name", "a b"}, {"x", "1"}}), "name=a+b&x=1");
  // Escapes are taken byte by byte, so the one Chinese character gives three; the tilde is escaped
  // as well.
  EXPECT_EQ(HttpRequest::FormEncode({{"k&=", "中 ~"}}), "k%26%3D=%E4%B8%AD+%7E");
  EXPECT_EQ(HttpRequest::FormEncode({}), "");
}

}  // namespace
