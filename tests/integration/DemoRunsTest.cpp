// Runs over the packed demo content. Local loads in simulated time take a fixed number of frames:
// the worker's reads settle between frames, so a script over packed content and the demo's boot
// see the same frame numbers on every run, whatever the machine's speed. --dump-ui prints the
// windows after the last frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "shell/ComponentTypes.h"
#include "shell/boot/Game.h"
#include "tests/fixtures/EngineFixture.h"

namespace fs = std::filesystem;

namespace {

class DemoRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = qztest::ScratchDir("demo-runs");
    const fs::path src = scratch_ / "src";
    fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", src, fs::copy_options::recursive);
    // Without a server the check is a network round trip, which keeps real time: skip it.
    ASSERT_TRUE(qztest::ReplaceInFile(src / "FirstScene.scene", "\"needSkipHotUpdate\": false",
                                      "\"needSkipHotUpdate\": true"));
    const auto built = qztest::RunProgram(
        QZPACK_PATH, "build --quiet " + src.string() + " " + (scratch_ / "data").string());
    ASSERT_EQ(built.status, 0) << built.output;
  }
  static void TearDownTestSuite() { fs::remove_all(scratch_); }

  // The number in "<what>: N frames" printed by the script, or -1.
  static int FramesOf(const std::string& output, const std::string& what) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex(what + ": ([0-9]+) frames"))) return -1;
    return std::stoi(m[1]);
  }
  static qztest::RunResult RunScript(const std::string& options, const std::string& scriptArgs,
                                     const std::string& script = "load_frames_test.lua") {
    const fs::path dir = fs::path(QZ_SOURCE_DIR) / "tests/lua/content";
    return qztest::RunProgram("cd " + dir.string() + " && " QZGAME_PATH,
                              options + " --data " + (scratch_ / "data").string() + " --save " +
                                  (scratch_ / "save").string() + " --script " + script + " " +
                                  scriptArgs);
  }

  static fs::path scratch_;
};
fs::path DemoRuns::scratch_;

}  // namespace

TEST_F(DemoRuns, ResourceManagerInitializeFromAScriptTakesTheSameFramesOnEveryRun) {
  std::vector<int> counts;
  for (int run = 0; run < 5; ++run) {
    const auto r = RunScript("", "");
    ASSERT_EQ(r.status, 0) << r.output;
    counts.push_back(FramesOf(r.output, "ResourceManager.Initialize"));
    ASSERT_GT(counts.back(), 0) << r.output;
    EXPECT_EQ(counts.back(), counts.front()) << r.output;
  }
  // At ten frames a second each frame reaches the awaiters' 0.1 s poll: within 10 frames.
  const auto r = RunScript("--fps 10", "10");
  EXPECT_EQ(r.status, 0) << r.output;
  const int atTen = FramesOf(r.output, "ResourceManager.Initialize");
  EXPECT_GT(atTen, 0) << r.output;
  EXPECT_LE(atTen, 10) << r.output;
}

TEST_F(DemoRuns, TheDemoBootReachesMainInTheSameFramesOnEveryRun) {
  std::vector<int64_t> frames;
  for (int run = 0; run < 5; ++run) {
    qztest::LogCapture log;
    log.ExpectLogged(engine::LogType::Error, "customConfig.needSkipHotUpdate:");
    log.ExpectLogged(engine::LogType::Exception, "no Android platform SDK",
                     qztest::LogCapture::kAtLeastOnce);
    int64_t mainAt = -1;
    {
      engine::Engine engine;
      engine::Application::SetDataPaths((scratch_ / "data").string(), (scratch_ / "save").string());
      QZ::Shell::RegisterAllComponentTypes();
      std::string error;
      bool loaded = false;
      engine.LoadFirstScene([&] {
        loaded = engine::LoadSceneFile((scratch_ / "data/FirstScene.scene").string(), error);
      });
      ASSERT_TRUE(loaded) << error;
      for (int frame = 0; frame < 1000 && !Game::bootFinished() && Game::bootError().empty();
           ++frame)
        engine.Tick(1.0f / 60.0f);
      ASSERT_TRUE(Game::bootFinished()) << Game::bootError();
      mainAt = engine::Time::frameCount();
    }
    frames.push_back(mainAt);
    EXPECT_EQ(frames.back(), frames.front()) << "run " << run;
  }
}

TEST_F(DemoRuns, DumpUiPrintsTheWindowsAfterTheLastFrameAsTheScriptsSeeThem) {
  const auto r = RunScript("--dump-ui", "", "ui_dump_test.lua");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::size_t begin = r.output.find("-- dump --\n");
  const std::size_t end = r.output.find("-- end --\n");
  ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << r.output;
  const std::string fromScript = r.output.substr(begin + 11, end - begin - 11);
  ASSERT_NE(fromScript.find("BtnClose #"), std::string::npos) << fromScript;
  // The runner's dump comes after the script ended: the same windows, nothing changed since.
  EXPECT_NE(r.output.find(fromScript, end), std::string::npos) << r.output;
}
