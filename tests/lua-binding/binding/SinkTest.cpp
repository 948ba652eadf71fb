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

}  // namespace
