// qzgame --dev on a copy of the demo content: a running game takes edits of a script and of a
// window template without a restart, keeps the old code where the reload rule says so (a function
// captured in a local) and when an edited script does not compile.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kProbeV1 = R"lua(
local Probe = {}
local calls = 0
function Probe.Value() calls = calls + 1; return "v1" end
function Probe.Calls() return calls end
return Probe
)lua";

// Called every frame from the demo's OnUpdate; logs a line whenever what it sees changes.
constexpr const char* kProbeTick = R"lua(
local Probe = require("Probe")
local captured = Probe.Value
local shown
function ProbeTick()
  local title = "-"
  if helloLoaded and helloWindow then
    title = "Title"
    for _, name in ipairs({ "Banner", "Plate" }) do
      if QZ.Framework.WndManipulator.HasChild(helloWindow, 0, name) then title = name end
    end
  end
  local line = "module=" .. Probe.Value() .. " captured=" .. captured() .. " title=" .. title ..
    " calls>0=" .. tostring(Probe.Calls() > 0)
  if line ~= shown then
    shown = line
    QZ.Framework.Common.Log("[probe] " .. line)
  end
end
)lua";

class DevModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = qztest::ScratchDir("dev");
    src_ = scratch_ / "src";
    fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", src_, fs::copy_options::recursive);
    qztest::WriteFile(src_ / "Lua/Probe.lua", kProbeV1);
    const fs::path main = src_ / "Lua/Main.lua";
    ASSERT_TRUE(qztest::ReplaceInFile(main, "frames = frames + 1",
                                      "frames = frames + 1; if ProbeTick then ProbeTick() end"));
    ASSERT_TRUE(
        qztest::ReplaceInFile(main, "local hello = Greeting.ShowHello(log)",
                              "local hello = Greeting.ShowHello(log); helloWindow = hello"));
    qztest::WriteFile(main, qztest::ReadText(main) + kProbeTick);
    const fs::path greeting = src_ / "Lua/Demo/Greeting.lua";
    ASSERT_TRUE(qztest::ReplaceInFile(greeting, "record(log, \"onInit\")",
                                      "helloLoaded = true; record(log, \"onInit\")"));
    ASSERT_TRUE(qztest::ReplaceInFile(greeting, "record(log, \"onDestroy\")",
                                      "helloLoaded = false; record(log, \"onDestroy\")"));
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    fs::remove_all(scratch_);
  }

  void Start() {
    output_ = scratch_ / "out.log";
    // The scratch folder of --dev goes under TMPDIR: here, inside this test's folder.
    const std::string command = "TMPDIR='" + scratch_.string() + "' exec '" + QZGAME_PATH +
                                "' --dev '" + src_.string() + "' --seconds 300 > '" +
                                output_.string() + "' 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
  }

  std::string Output() const { return qztest::ReadText(output_); }

  // Waits, up to `limit` of real time, for a line of the output that contains `text`.
  bool WaitFor(const std::string& text, std::chrono::duration<double> limit) const {
    const auto deadline = Clock::now() + limit;
    do {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < deadline);
    return Output().find(text) != std::string::npos;
  }

  std::size_t Count(const std::string& text) const {
    const std::string output = Output();
    std::size_t n = 0;
    for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
  }

  std::string LastProbeLine() const {
    std::istringstream in(Output());
    std::string last;
    for (std::string line; std::getline(in, line);)
      if (line.find("[probe] ") != std::string::npos) last = line;
    return last;
  }

  fs::path scratch_, src_, output_;
  pid_t pid_ = -1;
};

// An edit shows within a second on an idle machine (the first one's real time is printed); the bound
// is generous so that a machine busy with other tests does not fail it.
constexpr std::chrono::seconds kReload{20};

TEST_F(DevModeTest, EditsReachTheRunningGameAndBrokenScriptsKeepTheOldCode) {
  Start();
  ASSERT_TRUE(WaitFor("[probe] module=v1 captured=v1 title=Title", std::chrono::seconds(60)))
      << Output();

  // A function called through its module table takes the new code; the one captured in a local
  // keeps the old, and the module's state (its upvalue `calls`) carries over.
  std::string probe = kProbeV1;
  probe.replace(probe.find("\"v1\""), 4, "\"v2\"");
  const auto edited = Clock::now();
  qztest::WriteFile(src_ / "Lua/Probe.lua", probe);
  EXPECT_TRUE(WaitFor("[probe] module=v2 captured=v1 title=Title calls>0=true", kReload))
      << Output();
  std::printf("  a module edit showed after %.3f s\n",
              std::chrono::duration<double>(Clock::now() - edited).count());

  // A window template: the open window closes and opens again with the new tree.
  ASSERT_TRUE(qztest::ReplaceInFile(src_ / "UI/Common/WndHello.prefab", "\"name\": \"Title\"",
                                    "\"name\": \"Banner\""));
  EXPECT_TRUE(WaitFor("[probe] module=v2 captured=v1 title=Banner", kReload)) << Output();
  EXPECT_TRUE(WaitFor("[demo] WndHello: onDestroy", kReload)) << Output();

  // A syntax error: logged with the file and line, and the old code goes on.
  qztest::WriteFile(src_ / "Lua/Probe.lua",
                    "local Probe = {}\nfunction Probe.Value( return \"v3\" end\nreturn Probe\n");
  EXPECT_TRUE(WaitFor("dev: Probe keeps its old code: Probe.lua:2:", kReload)) << Output();
  // A few frames later the game still runs the v2 code.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_THAT(LastProbeLine(), testing::HasSubstr("module=v2 captured=v1 title=Banner"));

  // A template edited while the content does not build waits for the next build that succeeds.
  const std::size_t failedBuilds = Count("the content does not build");
  ASSERT_TRUE(qztest::ReplaceInFile(src_ / "UI/Common/WndHello.prefab", "\"name\": \"Banner\"",
                                    "\"name\": \"Plate\""));
  const auto deadline = Clock::now() + kReload;
  while (Count("the content does not build") == failedBuilds && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Count("the content does not build"), failedBuilds + 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_THAT(LastProbeLine(), testing::HasSubstr("title=Banner"));
  probe = kProbeV1;
  probe.replace(probe.find("\"v1\""), 4, "\"v4\"");
  qztest::WriteFile(src_ / "Lua/Probe.lua", probe);
  EXPECT_TRUE(WaitFor("[probe] module=v4 captured=v1 title=Plate", kReload)) << Output();

  const std::string output = Output();
  EXPECT_NE(output.find("[demo] WndHello: onInit"), output.rfind("[demo] WndHello: onInit"))
      << "onInit runs again for the reopened window";
  EXPECT_THAT(qztest::UndeclaredErrorLines(
                  output, {"customConfig.needSkipHotUpdate", "AndroidOstrel", "keeps its old code",
                           "does not build", "does not compile"}),
              testing::IsEmpty())
      << output;
}

TEST_F(DevModeTest, RefusesWhatItCannotRun) {
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  const fs::path broken = scratch_ / "broken";
  fs::copy(src_, broken, fs::copy_options::recursive);
  qztest::WriteFile(broken / "Lua/Main.lua", "function Main(\n");
  const Case cases[] = {
      {"--dev '" + src_.string() + "' --data elsewhere", 2, "drop --data"},
      {"--dev '" + src_.string() + "' --script x.lua", 2, "does not go with --script"},
      {"--dev '" + src_.string() + "' --hot-update-url http://127.0.0.1:1/", 2,
       "skips the update check"},
      {"--dev '" + (scratch_ / "missing").string() + "'", 1, "is not a folder"},
      {"--dev '" + broken.string() + "' --frames 1", 1, "Main.lua:2:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r =
        qztest::RunProgram("TMPDIR='" + scratch_.string() + "' '" + QZGAME_PATH + "'", c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_THAT(r.output, testing::HasSubstr(c.says));
  }
}

}  // namespace
