// qzgame's watchdog (--watchdog 0.2 here) on runaway scripts, in script mode and in the booted
// demo content; and error objects reported with their tostring in script mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"

namespace fs = std::filesystem;

namespace {

qztest::RunResult RunQzgame(const std::string& args) {
  return qztest::RunProgram(QZGAME_PATH, args);
}

bool Has(const qztest::RunResult& r, const std::string& text) {
  return r.output.find(text) != std::string::npos;
}

// Each test gets its own scratch_ directory, removed with everything in it afterwards. Besides the
// content and the saves, it supplies the script's path, which the tests build again to compare
// with qzgame's messages.
class WatchdogRunTest : public ::testing::Test {
 protected:
  void SetUp() override { scratch_ = qztest::ScratchDir("watchdog"); }
  void TearDown() override { fs::remove_all(scratch_); }

  qztest::RunResult RunScript(const std::string& source) {
    const fs::path file = scratch_ / "script.lua";
    qztest::WriteFile(file, source);
    // The expected messages quote this limit as "0.2 s", so a new value here or in RunGame means
    // new texts in the tests.
    return RunQzgame("--watchdog 0.2 --save " + (scratch_ / "save").string() + " --script " +
                     file.string());
  }
  // The demo content with `main` as its Main.lua, packed, then booted by qzgame.
  qztest::RunResult RunGame(const std::string& main) {
    const fs::path src = scratch_ / "src";
    // The demo is copied because Main.lua and the scene are overwritten next; the files in the
    // source tree stay as they are.
    fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", src, fs::copy_options::recursive);
    qztest::WriteFile(src / "Lua/Main.lua", main);
    // Checked, so that a scene whose text has changed shows up here and not as a boot that goes
    // into the hot update.
    EXPECT_TRUE(qztest::ReplaceInFile(src / "FirstScene.scene", "\"needSkipHotUpdate\": false",
                                      "\"needSkipHotUpdate\": true"));
    const fs::path data = scratch_ / "data";
    const auto built =
        qztest::RunProgram(QZPACK_PATH, "build --quiet " + src.string() + " " + data.string());
    // EXPECT and not ASSERT: the fatal macros return without a value, which a function returning
    // RunResult cannot do.
    EXPECT_EQ(built.status, 0) << built.output;
    return RunQzgame("--watchdog 0.2 --seconds 60 --after-boot 1 --data " + data.string() +
                     " --save " + (scratch_ / "save").string());
  }
  fs::path scratch_;
};

TEST_F(WatchdogRunTest, ARunawayScriptFailsTheRunWithExitOneNamingIt) {
  const auto r = RunScript("local n = 0\nwhile true do n = n + 1 end\n");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r, "watchdog: " + (scratch_ / "script.lua").string() + " ran longer than 0.2 s"))
      << r.output;
  EXPECT_TRUE(Has(r, "stack traceback:")) << r.output;
}

TEST_F(WatchdogRunTest, ARunawayBeatHandlerIsLoggedAndTheScriptGoesOn) {
  // The count goes up before the loop, so only the first call hangs. Beat 1 is stopped by the
  // watchdog, beat 2 calls the same handler again and returns, and step(3) resumes the script in
  // frame 3 ahead of that frame's beat: calls is 2.
  const auto r = RunScript(
      "local calls = 0\n"
      "UpdateBeat:Add(function() calls = calls + 1; if calls == 1 then while true do end end end)\n"
      "coroutine.step(3)\n"
      "assert(calls == 2, calls)  -- frames 1 and 2; the script resumes before the beat\n");
  // In script mode a stopped handler is logged without failing the run; the assert in the script
  // would.
  EXPECT_EQ(r.status, 0) << r.output;
  // The handler has no name, so the message gives the place of its definition. The text is cut
  // after the path to leave the line number open.
  EXPECT_TRUE(Has(r, "watchdog: function <" + (scratch_ / "script.lua").string())) << r.output;
}

TEST_F(WatchdogRunTest, ErrorObjectsFailAScriptWithTheirTostring) {
  const auto r =
      RunScript("error(setmetatable({}, {__tostring = function() return 'custom error' end}))\n");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r, "failed: custom error")) << r.output;
}

TEST_F(WatchdogRunTest, ARunawayMainLuaFailsTheBootWithExitOne) {
  // The loop is in the file's top-level code, so loading Main.lua never ends by itself and the
  // boot cannot go on to call Main().
  const auto r = RunGame("while true do end\n");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r, "watchdog: Main.lua ran longer than 0.2 s")) << r.output;
  EXPECT_TRUE(Has(r, "qzgame: the boot failed")) << r.output;
}

TEST_F(WatchdogRunTest, ARunawayOnUpdateIsLoggedAndTheGameGoesOn) {
  const auto r = RunGame(
      "function Main() end\n"
      "function OnLevelWasLoaded() end\n"
      "local calls = 0\n"
      "function OnUpdate()\n"
      "  calls = calls + 1\n"
      "  if calls == 1 then while true do end end\n"
      "  if calls == 2 then QZ.Framework.Common.Log('OnUpdate goes on') end\n"
      "end\n");
  // The game goes on; the stop is a logged Lua error, so the run fails at its end.
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r, "[Error] watchdog: OnUpdate ran longer than 0.2 s")) << r.output;
  EXPECT_TRUE(Has(r, "OnUpdate goes on")) << r.output;
  // Exactly one error: call 1 hangs and is stopped, call 2 logs its line, and later calls do
  // nothing. The summary repeats the first error's text.
  EXPECT_TRUE(Has(r,
                  "qzgame: 1 Lua error was logged during the run; the first:\nwatchdog: "
                  "OnUpdate ran longer"))
      << r.output;
}

TEST(WatchdogOption, IsInTheHelpAndRefusesBadValues) {
  EXPECT_TRUE(Has(RunQzgame("--help"), "--watchdog S"));
  // A negative number, a word and an infinite one. Status 2 sets a refused option apart from the 1
  // of a run that failed.
  for (const char* bad : {"--watchdog -1", "--watchdog x", "--watchdog inf"}) {
    const auto r = RunQzgame(bad);
    EXPECT_EQ(r.status, 2) << bad << ": " << r.output;
    EXPECT_TRUE(Has(r, "--watchdog needs")) << bad << ": " << r.output;
  }
}

}  // namespace
