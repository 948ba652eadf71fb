// Runs the built qzgame program the way users do and checks what it prints and returns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "integration/ProcessRun.h"

namespace {
using qztest::RunResult;
RunResult RunQzgame(const std::string& args) { return qztest::RunProgram(QZGAME_PATH, args); }
std::string TempDir(const std::string& name) {
  return qztest::ScratchDir("qzgame-" + name).string();
}
}  // namespace

TEST(Runner, HelpListsTheOptionsAndExitsZero) {
  RunResult r = RunQzgame("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* flag : {"--frames", "--seconds", "--data", "--save", "--fps", "--log",
                           "--screen", "--hot-update-url", "--after-boot", "--dump-api"})
    EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

// A first scene without the entry component: the runner steps it without booting anything.
std::string SceneWithoutEntry(const std::string& dir) {
  std::ofstream(dir + "/FirstScene.scene") << R"({"objects":[{"name":"UICamera"}]})";
  return " --data " + dir;
}

TEST(Runner, RunsTheFirstSceneForSomeFramesAndWritesTheLogFile) {
  const std::string dir = TempDir("run");
  const std::string logFile = dir + "/run.log";
  RunResult r = RunQzgame("--frames 5 --fps 240 --save " + dir + "/save --log " + logFile +
                          SceneWithoutEntry(dir));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("ran 5 frames"), std::string::npos) << r.output;
  EXPECT_TRUE(qztest::UndeclaredErrorLines(r.output, {}).empty()) << r.output;
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/save"));
  std::ifstream in(logFile);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(file.str().find("ran 5 frames"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(Runner, BadArgumentsExitTwoWithAClearMessage) {
  struct Case {
    const char* args;
    const char* message;
  };
  for (const Case& c :
       {Case{"--frames", "--frames needs a value"}, Case{"--frames -3", "needs a number"},
        Case{"--fps 0", "needs a number >= 1"}, Case{"--wat", "unknown option '--wat'"}}) {
    RunResult r = RunQzgame(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
  }
}

TEST(Runner, BadScreenSizeExitsTwo) {
  for (const char* value : {"1080", "0x1920", "1080x", "x1920", "1080x-5", "1080x1920x2", "wide"}) {
    RunResult r = RunQzgame(std::string("--frames 1 --screen ") + value);
    EXPECT_EQ(r.status, 2) << value << ": " << r.output;
    EXPECT_NE(r.output.find("--screen"), std::string::npos) << value << ": " << r.output;
  }
  const std::string dir = TempDir("screen");
  RunResult r =
      RunQzgame("--frames 1 --screen 720x1280 --save " + dir + "/save" + SceneWithoutEntry(dir));
  EXPECT_EQ(r.status, 0) << r.output;
  std::filesystem::remove_all(dir);
}

TEST(Runner, DataPathThatIsAFileFailsWithExitOne) {
  const std::string dir = TempDir("data");
  std::ofstream(dir + "/file") << "x";
  RunResult r = RunQzgame("--frames 1 --data " + dir + "/file --save " + dir + "/save");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("is not a folder"), std::string::npos) << r.output;
  std::filesystem::remove_all(dir);
}

TEST(Runner, ReadsTheFirstSceneFromTheDataFolder) {
  const std::string dir = TempDir("scene");
  // The entry component of this scene boots, and fails at once: the folder holds no containers.
  std::ofstream(dir + "/FirstScene.scene")
      << R"({"objects":[{"name":"Game","components":[{"type":"Game","customConfig":{"needSkipHotUpdate":true}}]},)"
         R"({"name":"UICamera"}]})";
  RunResult boot = RunQzgame("--seconds 30 --fps 240 --data " + dir + " --save " + dir + "/save");
  EXPECT_EQ(boot.status, 1) << boot.output;
  EXPECT_NE(boot.output.find("qzgame: the boot failed: cannot open the container"),
            std::string::npos)
      << boot.output;

  std::ofstream(dir + "/FirstScene.scene")
      << R"({"objects":[{"components":[{"type":"NoSuchComponent"}]}]})";
  RunResult bad = RunQzgame("--frames 2 --data " + dir + " --save " + dir + "/save");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("unknown component type 'NoSuchComponent'"), std::string::npos)
      << bad.output;
  std::filesystem::remove_all(dir);
}

TEST(Runner, PrintInAScriptReachesTheConsoleAndTheLogFile) {
  const std::string dir = TempDir("print");
  const std::string logFile = dir + "/run.log";
  std::ofstream(dir + "/hello.lua") << "print('hello', 42, nil)\n";
  RunResult r =
      RunQzgame("--save " + dir + "/save --log " + logFile + " --script " + dir + "/hello.lua");
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string line = "[Info] hello\t42\tnil (lua)";
  EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
  std::ifstream in(logFile);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(file.str().find(line), std::string::npos) << file.str();
  std::filesystem::remove_all(dir);
}

TEST(Runner, DumpApiPrintsEveryExportAsJson) {
  RunResult r = RunQzgame("--dump-api");
  EXPECT_EQ(r.status, 0) << r.output;
  for (const char* part :
       {"\"name\": \"QZ.Framework.Version\"", "\"name\": \"editorLoadAssetFunction\"",
        "\"name\": \"AndroidOstrel\"", "\"signature\": \"function(string, number) -> Object\""})
    EXPECT_NE(r.output.find(part), std::string::npos) << part;
}
