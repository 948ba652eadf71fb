// The SDK bridge over a real Java VM, against the sample agent (examples/sdk-agent): calls from Lua
// to the agent and back, its callbacks from the agent's own Java thread reaching Lua on the main
// thread, and the failures the game must survive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures/LuaFixture.h"
#include "shell/sdk/AndroidOstrel.h"

namespace {

using engine::LogType;

constexpr const char* kActivity = "com.qz.player.QZPlayerActivity";

class AndroidOstrelJava : public qztest::LuaTest {
 protected:
  void SetUp() override {
    // The VM of the build's JDK (Debian's), whatever other JDK the machine carries.
    setenv("JAVA_HOME", QZ_TEST_JAVA_HOME, 1);
    AndroidOstrel::UseJava(QZ_SDK_AGENT_JAR);
    LuaTest::SetUp();
  }
  void TearDown() override {
    LuaTest::TearDown();
    AndroidOstrel::UseJava("");
  }

  // A bridge for the sample agent as the Lua global `sdk`, and a table `calls` that its
  // OnNativeCall fills with "name json" lines, set with LuaInitialize unless `initialize` is false.
  void Bind(bool initialize = true) {
    ExpectLogged(LogType::Error, "_androidSdkObject 不为 null");
    ASSERT_EQ(Run(std::string("sdk = AndroidOstrel('") + kActivity + "') return sdk.className"),
              kActivity);
    Run(R"(
      calls = {}
      receiver = {}
      function receiver:OnNativeCall(name, json)
        assert(self == receiver, "called as a method")
        calls[#calls + 1] = name .. " " .. tostring(json)
      end)");
    if (initialize) Run("sdk:LuaInitialize(receiver)");
  }

  // Has the agent call back from its thread, waits (real time, bounded) until it has, then lets
  // the main-thread dispatch (every 0.1 s) run.
  void CallBack(const std::string& json) {
    ASSERT_EQ(Run("return sdk:CallSdkMethod('CallBack', [[" + json + "]])"), "pending");
    ASSERT_EQ(Run("return sdk:CallSdkMethod('Await', '{\"timeoutMs\": 20000}')"), "done");
  }
  void Dispatch() {
    StepSeconds(0.15f);
    Step();
  }
};

TEST_F(AndroidOstrelJava, LuaCallsTheAgentByNameAndGetsItsAnswers) {
  Bind();
  EXPECT_EQ(Run("return sdk.sdkType, sdk.subChannelId"), "7 desktop");
  // Each read asks the agent again: the same answers, not a stale copy.
  EXPECT_EQ(Run("return sdk.sdkType + sdk.sdkType"), "14");
  struct Case {
    const char* call;
    const char* result;
  } cases[] = {
      // JSON text becomes the agent's JSON object and comes back as text, UTF-8 kept (outside the
      // basic plane too).
      {"sdk:CallSdkMethod('Echo', '{\"a\": 1, \"name\": \"玩家😀\"}')",
       R"({"a":1,"name":"玩家😀"})"},
      // No JSON text: the agent's method gets null.
      {"sdk:CallSdkMethod('Echo', '')", "null"},
      {"sdk:CallSdkMethod('Echo')", "null"},
      // A null string answer is nil.
      {"sdk:CallSdkMethod('Quiet', '{}') == nil", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(std::string("return ") + c.call), c.result) << c.call;
}

TEST_F(AndroidOstrelJava, TheConstructorLogsWhetherAnAgentCameBackAndAMissingOneIsNeverCalled) {
  Bind(false);
  EXPECT_EQ(Run("return sdk.sdkType"), "7");
  ExpectLogged(LogType::Error, "_androidSdkObject 为 null");
  EXPECT_EQ(Run("none = AndroidOstrel('com.qz.player.NoAgentActivity') "
                "return none.sdkType, none.subChannelId == '', "
                "none:CallSdkMethod('Echo', '{}') == nil, none:CallSdkMethod('Echo', 'not json')"),
            "0 true true nil");
  EXPECT_TRUE(log_.Contains("AndroidOstrel.sdkType: no SDK agent"));
  EXPECT_TRUE(log_.Contains("AndroidOstrel.CallSdkMethod(Echo): no SDK agent"));
}

TEST_F(AndroidOstrelJava, JavaExceptionsRaiseLuaErrorsWithTheJavaMessage) {
  Bind();
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      // Invalid JSON: the agent's CreateJSONObject throws.
      {"sdk:CallSdkMethod('Echo', '{\"a\": ')", "com.qz.player.JsonException: invalid JSON at 6"},
      {"sdk:CallSdkMethod('Fail', '')",
       "java.lang.IllegalStateException: the SDK refused the call"},
      {"sdk:CallSdkMethod('NoSuchCall', '{}')", "SdkAgent has no method NoSuchCall"},
      {"AndroidOstrel('com.qz.player.Missing')", "class com.qz.player.Missing not found"},
  };
  for (const Case& c : cases) {
    const std::string out = Run(std::string("return ") + c.call);
    EXPECT_EQ(out.rfind("error: ", 0), 0u) << c.call << ": " << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.call << ": " << out;
  }
  // The VM goes on: the bridge still answers.
  EXPECT_EQ(Run("return sdk:CallSdkMethod('Echo', '{}')"), "{}");
}

TEST_F(AndroidOstrelJava, EmptyNamesLogParameterErrorOnBothSides) {
  Bind();
  ExpectLogged(LogType::Error, "参数错误", 2);
  EXPECT_EQ(Run("return sdk:CallSdkMethod('', '{}') == nil"), "true");
  // From the agent's Java thread: a callback without a Lua function name.
  CallBack(R"({"function": "", "json": "{}"})");
  Dispatch();
  EXPECT_EQ(Run("return #calls"), "0");
}

TEST_F(AndroidOstrelJava, ACallbackFromAJavaThreadReachesOnNativeCallOnTheMainThread) {
  Bind();
  ASSERT_EQ(Run("return sdk:CallSdkMethod('Login', '{\"user\": \"ann\"}')"), "pending");
  ASSERT_EQ(Run("return sdk:CallSdkMethod('Await', '{\"timeoutMs\": 20000}')"), "done");
  // It has arrived on the agent's thread, but Lua sees it only through the main-thread dispatch.
  EXPECT_EQ(Run("return #calls"), "0");
  Dispatch();
  EXPECT_EQ(Run("return #calls, calls[1]"), R"(1 OnLogin {"user":"ann","token":"token-ann"})");
  // A callback without JSON text hands Lua an empty string.
  CallBack(R"({"function": "OnPlain"})");
  Dispatch();
  EXPECT_EQ(Run("return calls[2]"), "OnPlain ");
}

TEST_F(AndroidOstrelJava, OnNativeCallIsFoundThroughTheClassOfTheTableAndAMissingOneIsLogged) {
  Bind(false);
  Run(R"(
    Receiver = {}
    Receiver.__index = Receiver
    function Receiver:OnNativeCall(name) calls[#calls + 1] = name end
    sdk:LuaInitialize(setmetatable({}, Receiver)))");
  CallBack(R"({"function": "Classy"})");
  Dispatch();
  EXPECT_EQ(Run("return #calls, calls[1]"), "1 Classy");

  ExpectLogged(LogType::Error, "找不到LUA方法：OnNativeCall");
  Run("sdk:LuaInitialize({})");
  CallBack(R"({"function": "Lost"})");
  Dispatch();
  EXPECT_EQ(Run("return #calls"), "1");
}

TEST_F(AndroidOstrelJava, CallbacksBeforeLuaInitializeWaitAndArriveInOrder) {
  Bind(false);
  for (const char* name : {"first", "second", "third"})
    CallBack(std::string(R"({"function": ")") + name + R"(", "json": "{}"})");
  Dispatch();
  EXPECT_EQ(Run("return #calls"), "0");
  Run("sdk:LuaInitialize(receiver)");
  EXPECT_EQ(Run("return #calls, calls[1], calls[2], calls[3]"), "3 first {} second {} third {}");
}

TEST_F(AndroidOstrelJava, AtMost256CallbacksWaitAndTheOldestBeyondThatIsDropped) {
  Bind(false);
  CallBack(R"({"function": "oldest"})");
  CallBack(R"({"function": "later", "times": 256})");
  Dispatch();
  EXPECT_EQ(log_.CountContaining("the oldest (oldest) is dropped"), 1);
  Run("sdk:LuaInitialize(receiver)");
  EXPECT_EQ(Run("return #calls, calls[1], calls[256]"), "256 later  later ");
}

TEST_F(AndroidOstrelJava, ACallbackForABridgeThatHasGoneIsDropped) {
  Bind();
  CallBack(R"({"function": "late"})");
  Run("sdk = nil collectgarbage() collectgarbage()");
  Dispatch();
  EXPECT_EQ(Run("return #calls"), "0");
}

}  // namespace
