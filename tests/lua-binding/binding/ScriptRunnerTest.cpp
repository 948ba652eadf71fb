// Scripts run headless from disk, as `qzgame --script` runs them.
#include "lua-binding/ScriptRunner.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/LuaFixture.h"

namespace {

namespace fs = std::filesystem;

class ScriptRunnerTest : public qztest::LuaTest {
 protected:
  // The rate is pinned at 60 so the tests can turn script seconds into exact frame counts, for
  // example 0.5 s into 30 frames.
  void SetUp() override {
    LuaTest::SetUp();
    engine::Application::set_targetFrameRate(60);
    // The running test's name is part of the path, so tests of this fixture do not see one
    // another's scripts.
    dir_ = fs::temp_directory_path() /
           ("qz-script-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    LuaTest::TearDown();
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned and run.
    std::ofstream(path) << text;
    return path.string();
  }
  // Here `seconds` bounds simulated time, not real time; args reach the script as its varargs.
  qz::lua::ScriptOutcome RunFile(const std::string& file, std::vector<std::string> args = {},
                                 double seconds = 60) {
    return qz::lua::RunScript(*engine_, *state_, {file, std::move(args), seconds, -1});
  }
  fs::path dir_;
};

// The wait takes 0.5 * 60 = 30 frames and the step two more, so the run ends on frame 32. The
// script checks its arguments both as varargs and through `arg`.
TEST_F(ScriptRunnerTest, AScriptThatWaitsAndReturnsEndsWithZeroOnTheRightFrame) {
  const auto out = RunFile(
      Write("ok.lua",
            "local a, b = ...\n"
            "assert(a == 'one' and b == 'two' and arg[0]:match('ok.lua$') and arg[2] == 'two')\n"
            "coroutine.wait(0.5)\n"
            "assert(Time.frameCount == 30, Time.frameCount)\n"
            "coroutine.step(2)\n"),
      {"one", "two"});
  EXPECT_EQ(out.exitCode, 0) << out.error;
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.frames, 32);
}

// The script steps once before failing, so the error comes out of a resumed script and must still
// carry its own traceback.
TEST_F(ScriptRunnerTest, AFailingScriptReportsItsErrorWithTraceback) {
  const std::string file = Write(
      "bad.lua", "local function inner() error('broken here') end\ncoroutine.step()\ninner()\n");
  const auto out = RunFile(file);
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_NE(out.error.find("bad.lua:1: broken here"), std::string::npos) << out.error;
  EXPECT_NE(out.error.find("stack traceback:"), std::string::npos) << out.error;
  EXPECT_NE(out.error.find("in function 'inner'"), std::string::npos) << out.error;
}

TEST_F(ScriptRunnerTest, ExitCodesFromOsExitAndApplicationQuit) {
  struct Case {
    const char* script;
    int code;
  };
  // The exit requests come from the script after a step, from an update handler, from inside
  // pcall, which must not swallow it, and from the engine's quit call. os.exit(false) maps to code
  // 1.
  for (const Case& c : {Case{"coroutine.step(); os.exit(7); error('not reached')", 7},
                        Case{"UpdateBeat:Add(function() os.exit(5) end); coroutine.wait(10)", 5},
                        Case{"pcall(os.exit, false); coroutine.wait(10)", 1},
                        Case{"Application.Quit(4); coroutine.wait(10)", 4}}) {
    // Each case gets a fresh Lua state, so a handler or quit request left by the previous case
    // cannot end this one.
    LuaTest::TearDown();
    LuaTest::SetUp();
    engine::Application::set_targetFrameRate(60);
    const auto out = RunFile(Write("exit.lua", c.script));
    EXPECT_EQ(out.exitCode, c.code) << c.script << ": " << out.error;
    EXPECT_EQ(out.error, "") << c.script;
  }
}

// The 3600 s wait is cut off after 2 simulated seconds, which at 60 frames per second is 120
// frames.
TEST_F(ScriptRunnerTest, RunningOutOfSimulatedTimeFailsWithoutSleeping) {
  const auto out = RunFile(Write("slow.lua", "coroutine.wait(3600)"), {}, 2);
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_NE(out.error.find("did not finish within 2"), std::string::npos) << out.error;
  EXPECT_EQ(out.frames, 120);
}

TEST_F(ScriptRunnerTest, LoadErrorsAndPlainYieldsFail) {
  auto out = RunFile((dir_ / "missing.lua").string());
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_NE(out.error.find("cannot open"), std::string::npos) << out.error;
  out = RunFile(Write("syntax.lua", "local = 1"));
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_NE(out.error.find("syntax.lua:1:"), std::string::npos) << out.error;
  // A bare yield names nothing that would resume the script, so the runner reports it as an error.
  out = RunFile(Write("yield.lua", "coroutine.yield()"));
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_NE(out.error.find("yielded outside coroutine.wait"), std::string::npos) << out.error;
}

TEST_F(ScriptRunnerTest, RequireFindsModulesNextToTheScript) {
  Write("helper.lua", "return {answer = 42}");
  const auto out = RunFile(Write("main.lua", "assert(require('helper').answer == 42)"));
  EXPECT_EQ(out.exitCode, 0) << out.error;
}

}  // namespace
