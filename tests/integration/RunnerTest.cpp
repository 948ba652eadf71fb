// Runs the built qzgame program the way users do and checks what it prints and returns.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
struct RunResult {
  int status = -1;
  std::string output;
};

RunResult RunQzgame(const std::string& args) {
  const std::string command = std::string(QZGAME_PATH) + " " + args + " 2>&1";
  RunResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) r.output.append(buf.data(), n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::string TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("qzgame-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}
}  // namespace

TEST(Runner, HelpListsTheOptionsAndExitsZero) {
  RunResult r = RunQzgame("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* flag : {"--frames", "--seconds", "--data", "--save", "--fps", "--log"})
    EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

TEST(Runner, RunsTheFirstSceneForSomeFramesAndWritesTheLogFile) {
  const std::string dir = TempDir("run");
  const std::string logFile = dir + "/run.log";
  RunResult r = RunQzgame("--frames 5 --fps 240 --save " + dir + "/save --log " + logFile);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("boot sequence begins"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("ran 5 frames"), std::string::npos) << r.output;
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
  for (const Case& c : {Case{"--frames", "--frames needs a value"}, Case{"--frames -3", "needs a number"},
                        Case{"--fps 0", "needs a number >= 1"}, Case{"--wat", "unknown option '--wat'"}}) {
    RunResult r = RunQzgame(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
  }
}

TEST(Runner, DataPathThatIsAFileFailsWithExitOne) {
  const std::string dir = TempDir("data");
  std::ofstream(dir + "/file") << "x";
  RunResult r = RunQzgame("--frames 1 --data " + dir + "/file --save " + dir + "/save");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("is not a folder"), std::string::npos) << r.output;
  std::filesystem::remove_all(dir);
}
