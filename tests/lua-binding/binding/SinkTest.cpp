// The binding core's messages go to the injected sink, and nowhere else.
#include "lua-binding/Sink.h"

#include <string>
#include <vector>

#include "fixtures/LuaFixture.h"

namespace {

std::vector<std::string> g_errors;
void Capture(const std::string& message) { g_errors.push_back(message); }

class SinkTest : public qztest::LuaTest {
 protected:
  void TearDown() override {
    qz::lua::OpenExports(*state_);  // puts the framework's sink back
    g_errors.clear();
    LuaTest::TearDown();
  }
};

TEST_F(SinkTest, ErrorsAndMissingGlobalsGoToTheInjectedSink) {
  qz::lua::SetSink({&Capture, nullptr, nullptr});
  log_.Clear();
  EXPECT_FALSE(state_->DoString("error('boom')", "=chunk"));
  EXPECT_FALSE(state_->GetFunction("NoSuchFunction"));
  ASSERT_EQ(g_errors.size(), 2u);
  EXPECT_NE(g_errors[0].find("boom"), std::string::npos);
  EXPECT_EQ(g_errors[1], "Lua function NoSuchFunction not exists");
  EXPECT_TRUE(log_.entries().empty());
}

// The runner fails a run on this tally: every kind of Lua failure counts once, the first keeps its
// traceback, and what is only a lookup miss or a failure the caller reads itself does not count.
TEST_F(SinkTest, TheTallyCountsLuaFailuresOnly) {
  qz::lua::SetSink({&Capture, nullptr, nullptr});
  qz::lua::ResetLuaErrorsLogged();
  ASSERT_EQ(Run("function cb() error('in a callback') end\n"
                "function bad() coroutine.step(); error('in a coroutine') end\n"
                "function quiet() coroutine.step(); error('read by the caller') end"),
            "");
  EXPECT_FALSE(state_->GetFunction("NoSuchFunction"));
  EXPECT_EQ(qz::lua::LuaErrorsLogged().count, 0u);

  EXPECT_FALSE(state_->DoString("error('in a chunk')", "=chunk"));
  state_->GetFunction("cb").Call();
  state_->StartCoroutine(state_->GetFunction("bad"), true);
  auto quiet = state_->StartCoroutine(state_->GetFunction("quiet"), false);
  Step(2);
  EXPECT_EQ(quiet->state, qz::lua::CoroutineState::Failed);
  const qz::lua::LuaErrorTally tally = qz::lua::LuaErrorsLogged();
  EXPECT_EQ(tally.count, 3u);
  EXPECT_NE(tally.first.find("in a chunk"), std::string::npos) << tally.first;
  EXPECT_NE(tally.first.find("stack traceback"), std::string::npos) << tally.first;
  EXPECT_EQ(g_errors.size(), 4u);  // the missing function is logged, not counted

  qz::lua::ResetLuaErrorsLogged();
  EXPECT_EQ(qz::lua::LuaErrorsLogged().count, 0u);
  EXPECT_EQ(qz::lua::LuaErrorsLogged().first, "");
}

}  // namespace
