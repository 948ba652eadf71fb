// HttpRequestAgent as scripts call it, against nginx on loopback.
#include "shell/lua/HttpRequestAgent.h"

#include <gtest/gtest.h>

#include "engine/net/WebRequest.h"
#include "fixtures/LuaChunk.h"
#include "fixtures/NginxTest.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace {

constexpr const char* kLocations = R"(
  location = /missing { return 404; }
  location = /echo-body { @BODY@ }
)";

// The agent answers through callbacks in later frames, so the scripts leave their results in the
// global table calls and the tests step until it, or the count of active requests, reaches the
// expected state.
class HttpRequestAgentTest : public qztest::NginxTest {
 protected:
  HttpRequestAgentTest() : NginxTest({{}, kLocations, false}) {}
  void SetUp() override {
    NginxTest::SetUp();
    // A skip or fatal failure inside the base SetUp returns only from that function, so it is
    // checked here before server_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    server_->WriteFile("hello.txt", "hello");
    state_ = std::make_unique<qz::lua::LuaState>();
    qz::lua::OpenExports(*state_);
    state_->SetGlobal("base", server_->url(""));
    // recorder joins the text with '..', which raises an error on nil, so a failed request has to
    // pass a string; the 404 is recorded as "false:" with an empty text.
    Lua("calls = {}\n"
        "function recorder(name) return function(ok, text) calls[name] = tostring(ok) .. ':' .. "
        "text end end");
  }
  void TearDown() override {
    // The Lua state is closed before the base class takes down the server its requests went to.
    state_.reset();
    NginxTest::TearDown();
  }
  std::string Lua(const std::string& chunk) { return qztest::RunLuaChunk(state_->L(), chunk); }

  std::unique_ptr<qz::lua::LuaState> state_;
};

TEST_F(HttpRequestAgentTest, ScriptsGetEachOutcome) {
  // Post accepts the callback in place of the form, which sends an empty body. delegate passes its
  // table as the first argument, so self.n is 7. The space in 'a b' is encoded as '+'.
  EXPECT_EQ(
      Lua("HttpRequestAgent.Get(base .. '/hello.txt', recorder('get'))\n"
          "HttpRequestAgent.Get(base .. '/missing', recorder('404'))\n"
          "HttpRequestAgent.Post(base .. '/echo-body', {name = 'a b', x = '1'}, recorder('form'))\n"
          "HttpRequestAgent.Post(base .. '/echo-body', {}, recorder('empty form'))\n"
          "HttpRequestAgent.Post(base .. '/echo-body', recorder('no body'))\n"
          "HttpRequestAgent.Post(base .. '/echo-body', delegate(function(self, ok) calls.self = "
          "self.n end, {n = 7}))"),
      "");
  // Replies may come in any order, so each is stored under its own name and the wait is for all
  // six entries.
  ASSERT_TRUE(Until(
      [&] { return Lua("local n = 0 for _ in pairs(calls) do n = n + 1 end return n") == "6"; }));
  EXPECT_EQ(Lua("return calls['get'], calls['404'], calls['form'], calls['empty form'], calls['no "
                "body'], calls.self"),
            "true:hello false: true:name=a+b&x=1 true: true: 7");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

TEST_F(HttpRequestAgentTest, BadArgumentsSendNothing) {
  // Six in total over the loop; clearing the log before each call lets the count inside the loop
  // show that each call logs exactly one.
  ExpectLogged(engine::LogType::Error, "参数错误", 6);
  const char* calls[] = {
      "HttpRequestAgent.Post(base .. '/echo-body', nil, recorder('x'))",
      "HttpRequestAgent.Post(base .. '/echo-body', {a = 1}, recorder('x'))",
      "HttpRequestAgent.Post(base .. '/echo-body', {'array'}, recorder('x'))",
      "HttpRequestAgent.Post(base .. '/echo-body', 'text', recorder('x'))",
      "HttpRequestAgent.Get('', recorder('x'))",
      "HttpRequestAgent.Post('', {a = 'b'}, recorder('x'))",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    log_.Clear();
    EXPECT_EQ(Lua(call), "");
    EXPECT_EQ(log_.CountContaining("参数错误"), 1);
  }
  // Gives a request that was queued by mistake some frames to start before the counts are read.
  Step(10, 0.001f);
  EXPECT_EQ(engine::WebRequest::activeCount(), 0);
  // A refused call does not run its callback either, so calls is still empty.
  EXPECT_EQ(Lua("return next(calls)"), "nil");
}

TEST_F(HttpRequestAgentTest, NoCallbackStillSends) {
  Lua("HttpRequestAgent.Get(base .. '/hello.txt')\nHttpRequestAgent.Post(base .. '/hello.txt', "
      "nil)");
  // Waits for both requests to become active first; waiting only for 0 could succeed before either
  // had started.
  ASSERT_TRUE(Until([&] { return engine::WebRequest::activeCount() == 2; }));
  ASSERT_TRUE(Until([&] { return engine::WebRequest::activeCount() == 0; }));
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

// Keys and values both have to be real strings. Lua would convert the number in {a = 1} on
// request, yet it is refused, as is the array key in {[1] = 'x'}.
TEST_F(HttpRequestAgentTest, ReadStringMapRefusesOtherTypes) {
  struct Case {
    const char* table;
    bool ok;
  };
  for (const Case& c :
       {Case{"{}", true}, Case{"{a = 'b', ['c d'] = 'e'}", true}, Case{"{a = 1}", false},
        Case{"{[1] = 'x'}", false}, Case{"{a = {}}", false}, Case{"{a = true}", false}}) {
    SCOPED_TRACE(c.table);
    lua_State* L = state_->L();
    ASSERT_EQ(luaL_dostring(L, (std::string("return ") + c.table).c_str()), 0);
    qz::lua::LuaTable table(L, -1);
    // Popped here, so the later check for an empty stack measures only what ReadStringMap leaves
    // behind.
    lua_pop(L, 1);
    const auto map = HttpRequestAgent::ReadStringMap(table);
    EXPECT_EQ(map.has_value(), c.ok);
    EXPECT_EQ(lua_gettop(L), 0);
  }
  // A LuaTable that refers to no table gives no map at all, unlike '{}', which gives an empty one.
  EXPECT_FALSE(HttpRequestAgent::ReadStringMap(qz::lua::LuaTable()).has_value());
}

}  // namespace
