// The debug console: the shared ring of 500, masks per type, handlers (their own lines, their
// failures), capacity and rows, the copied log, the window and a crash report from a previous run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Clipboard.h"
#include "engine/core/CrashReport.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"
#include "shell/debug/DebugConsole.h"

using QZ::Framework::DebugConsole;
using Type = DebugConsole::LogType;

namespace {

// Starts the console after the base fixture's SetUp, so every case begins with a console that
// already receives what engine::Debug logs.
class DebugConsoleTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    DebugConsole::Init();
  }
  // Reduces entries to their messages, in order, so a whole ring can be compared with one expected
  // vector.
  static std::vector<std::string> Messages(const std::vector<DebugConsole::LogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.message);
    return out;
  }
};

TEST_F(DebugConsoleTest, TheRingOf500KeepsTheNewest) {
  // Warnings are used because they are recorded by default, while plain Log lines are not. The
  // 501st entry pushes out w1.
  for (int i = 1; i <= 501; ++i) engine::Debug::LogWarning("w" + std::to_string(i));
  auto all = DebugConsole::GetAllLogEntry();
  ASSERT_EQ(all.size(), 500u);
  EXPECT_EQ(all.front().message, "w2");
  EXPECT_EQ(all.back().message, "w501");
  const auto visible = DebugConsole::GetVisibleLogEntry();
  ASSERT_EQ(visible.size(), 20u);
  // The 20 newest of w2 to w501 begin at 501 - 19 = 482.
  EXPECT_EQ(visible.front().message, "w482");

  DebugConsole::SetCapacity(10);  // the oldest 10 stay, in order
  EXPECT_EQ(
      Messages(DebugConsole::GetAllLogEntry()),
      (std::vector<std::string>{"w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9", "w10", "w11"}));
  // Ten kept entries plus 95 new ones make 105, so the five oldest, w2 to w6, are dropped and w7
  // becomes the front.
  DebugConsole::SetCapacity(100);  // a capacity of its own: room for 90 more
  for (int i = 0; i < 95; ++i) engine::Debug::LogWarning("more");
  all = DebugConsole::GetAllLogEntry();
  EXPECT_EQ(all.size(), 100u);
  EXPECT_EQ(all.front().message, "w7");

  // A negative row count is clamped to 0, which shows nothing instead of failing.
  DebugConsole::SetRows(-3);
  EXPECT_EQ(DebugConsole::rows(), 0);
  EXPECT_TRUE(DebugConsole::GetVisibleLogEntry().empty());
  DebugConsole::SetRows(3);
  EXPECT_EQ(DebugConsole::GetVisibleLogEntry().size(), 3u);
}

TEST_F(DebugConsoleTest, AnEmptyRingNeverGetsCapacityZero) {
  // Both values are clamped to 1. With a single slot the second warning replaces the first, so
  // only "b" is left.
  for (const int capacity : {0, -5}) {
    DebugConsole::SetCapacity(capacity);
    EXPECT_EQ(DebugConsole::capacity(), 1);
    engine::Debug::LogWarning("a");
    engine::Debug::LogWarning("b");
    EXPECT_EQ(Messages(DebugConsole::GetAllLogEntry()), std::vector<std::string>{"b"});
  }
}

TEST_F(DebugConsoleTest, MasksPerType) {
  // One row per log type. isOn and trace are the mask arguments, applied only for the changed
  // table; in the defaults table they just state the mask the console starts with. recorded and
  // withTrace are what the ring must show afterwards.
  struct Case {
    const char* name;
    bool isOn, trace;
    void (*log)(const std::string&);
    Type type;
    bool recorded, withTrace;
  };
  const auto warn = [](const std::string& m) { engine::Debug::LogWarning(m); };
  const auto plain = [](const std::string& m) { engine::Debug::Log(m); };
  const auto error = [](const std::string& m) { engine::Debug::LogError(m); };
  const auto exception = [](const std::string& m) {
    engine::Debug::LogException(std::runtime_error(m));
  };
  // The unary plus turns each captureless lambda into the plain function pointer that Case::log
  // holds.
  const std::vector<Case> defaults = {
      {"Log", false, false, +plain, Type::Log, false, false},
      {"Warning", true, false, +warn, Type::Warning, true, false},
      {"Error", true, true, +error, Type::Error, true, true},
      {"Exception", true, true, +exception, Type::Exception, true, true},
  };
  const std::vector<Case> changed = {
      {"Log", true, true, +plain, Type::Log, true, true},
      {"Warning", true, true, +warn, Type::Warning, true, true},
      {"Error", true, false, +error, Type::Error, true, false},
      {"Exception", false, true, +exception, Type::Exception, false, false},
  };
  // Each message is logged once per table, hence 2. The engine still logs the exception in the
  // second round, where the console's own mask keeps it out of the ring.
  ExpectLogged(engine::LogType::Error, "entry of Error", 2);
  ExpectLogged(engine::LogType::Exception, "entry of Exception", 2);
  // The defaults have to run first, because the masks set for the changed table stay in force
  // afterwards.
  for (const auto* table : {&defaults, &changed}) {
    for (const Case& c : *table) {
      if (table == &changed) DebugConsole::SetLogEntryMask(c.name, c.isOn, c.trace);
      const std::string message = std::string("entry of ") + c.name;
      c.log(message);
      const auto all = DebugConsole::GetAllLogEntry();
      // An entry that was masked out leaves the previous one, or nothing, at the back, so
      // comparing the newest message is enough to tell whether this line was recorded.
      const bool recorded = !all.empty() && all.back().message == message;
      EXPECT_EQ(recorded, c.recorded) << c.name;
      if (recorded) {
        EXPECT_EQ(all.back().type, c.type) << c.name;
        EXPECT_EQ(!all.back().stackTrace.empty(), c.withTrace) << c.name << all.back().stackTrace;
      }
    }
  }
  // Setting a mask and setting a handler both refuse the unknown name with the same error, hence
  // 2.
  ExpectLogged(engine::LogType::Error, "Invalid log type: Assert", 2);
  DebugConsole::SetLogEntryMask("Assert", true, true);
  DebugConsole::SetLogHandler("Assert", {});
}

TEST_F(DebugConsoleTest, HandlersSeeEveryEntryWithItsTraceButNotTheirOwnLines) {
  std::vector<std::string> seen;
  DebugConsole::SetLogHandler("Log", [&](std::string message, std::string trace) {
    seen.push_back(message);
    EXPECT_FALSE(trace.empty()) << "the full trace, whatever the mask says";
    // Logs the same type from inside the handler. If that line came back to the handler it would
    // recurse, and seen would hold more than "plain".
    engine::Debug::Log("logged by the handler");
  });
  engine::Debug::Log("plain");
  EXPECT_EQ(seen, std::vector<std::string>{"plain"});
  // The handler ran although the mask keeps Log out of the ring, so handling and recording are
  // independent of each other.
  EXPECT_TRUE(DebugConsole::GetAllLogEntry().empty()) << "Log is not recorded by default";

  // A Lua error's traceback is what its entry carries.
  std::string trace;
  DebugConsole::SetLogHandler("Warning", [&](std::string, std::string t) { trace = t; });
  // The text from "stack traceback:" onwards is split off the message and handed to the handler as
  // its trace.
  engine::Debug::LogWarning("bad\nstack traceback:\n\tx.lua:3: in main chunk");
  EXPECT_EQ(trace, "stack traceback:\n\tx.lua:3: in main chunk");

  int calls = 0;
  DebugConsole::SetLogHandler("Warning", [&](std::string, std::string) {
    ++calls;
    throw std::runtime_error("handler broke");
  });
  // The exception is caught and reported as an error on each call, and the handler stays
  // registered: the second warning reaches it too.
  ExpectLogged(engine::LogType::Error,
               "DebugConsole: the Warning log handler failed: handler broke", 2);
  engine::Debug::LogWarning("one");
  engine::Debug::LogWarning("two");
  EXPECT_EQ(calls, 2);
  // An empty function removes the handler, so the third warning leaves calls at 2.
  DebugConsole::SetLogHandler("Warning", {});
  engine::Debug::LogWarning("three");
  EXPECT_EQ(calls, 2);
}

TEST_F(DebugConsoleTest, CopyAndTheWindow) {
  ExpectLogged(engine::LogType::Error, "an error");
  engine::Debug::LogWarning("a warning");
  engine::Debug::LogError("an error");
  const auto all = DebugConsole::GetAllLogEntry();
  ASSERT_EQ(all.size(), 2u);
  DebugConsole::CopyLog();
  // Each entry ends with a newline, and "StackTrace: " follows the message without a separator.
  // The warning has no such part because its type records no trace by default.
  EXPECT_EQ(engine::Clipboard::systemCopyBuffer(),
            "a warning\nan errorStackTrace: " + all[1].stackTrace + "\n");

  engine::Screen::SetResolution(1080, 1920);
  DebugConsole::Show();
  engine::GameObject* go = DebugConsole::window()->gameObject();
  EXPECT_EQ(go->name(), "DebugConsole");
  // The window draws during a frame, so a step is needed before the draw list can be read.
  Step();
  const auto list = engine::GUI::drawList();
  // These pointers refer to elements of the local list above, so they are valid only as long as it
  // lives and is not changed.
  std::vector<const engine::GUIDrawCommand*> labels, buttons;
  for (const auto& c : list)
    (c.kind == engine::GUIDrawKind::Button ? buttons : labels).push_back(&c);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->text, "a warning");
  EXPECT_EQ(labels[0]->color, (engine::Color{1, 0.92f, 0.016f, 1}));
  EXPECT_EQ(labels[1]->text, "an error") << "an error shows its message only";
  EXPECT_EQ(labels[1]->color, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(labels[1]->fontSize, 30);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->text, "复制上一次崩溃的信息");
  EXPECT_FALSE(buttons[0]->enabled) << "no crash reports";
  EXPECT_EQ(buttons[1]->text, "复制日志");
  EXPECT_TRUE(buttons[1]->enabled);
  // One button was drawn disabled, so this also shows that the window restores the global enabled
  // flag after drawing.
  EXPECT_TRUE(engine::GUI::enabled);
  EXPECT_EQ(engine::GUI::skin().label.fontSize, 0) << "the GUI's settings are put back";

  DebugConsole::Hide();
  Step();
  EXPECT_TRUE(engine::GUI::drawList().empty());
  EXPECT_EQ(DebugConsole::window()->gameObject(), go) << "one window object, kept";
}

TEST_F(DebugConsoleTest, ACrashReportFromAPreviousRunAppears) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  const fs::path writable =
      fs::temp_directory_path() / ("qz-console-" + std::to_string(::getpid()));
  fs::remove_all(writable);
  const std::string packaged = engine::Application::streamingAssetsPath();
  const std::string oldWritable = engine::Application::persistentDataPath();
  engine::Application::SetDataPaths(packaged, writable.string());
  // Flushes stdio before the fork, because the child would otherwise inherit a copy of any
  // unwritten output and could print it a second time.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child plays the previous run. It inherits the new data path, starts the console again
  // under it, logs one warning and dies by SIGABRT.
  if (child == 0) {
    engine::Debug::SetConsoleOutput(false);
    DebugConsole::Init();
    engine::Debug::LogWarning("the child's last words");
    std::abort();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must end by a signal; a normal exit would mean that the abort never took effect.
  ASSERT_TRUE(WIFSIGNALED(status));

  engine::CrashReport::Uninstall();  // this run's own handler, installed by SetUp
  // Has to run while the writable path still points at the child's directory, since this is where
  // the console picks up the report. The old path is put back before the next assertion, which may
  // leave the test early.
  DebugConsole::Init();
  engine::Application::SetDataPaths(packaged, oldWritable);
  ASSERT_TRUE(DebugConsole::hasCrashReports());
  DebugConsole::CopyCrashReports();
  const std::string copied = engine::Clipboard::systemCopyBuffer();
  EXPECT_NE(copied.find("SIGABRT"), std::string::npos) << copied;
  EXPECT_NE(copied.find("the child's last words"), std::string::npos) << copied;
  EXPECT_EQ(copied.back(), '\n');

  DebugConsole::Show();
  Step();
  // Stays false if no button with that text is drawn, so a missing button fails the check just
  // like a disabled one.
  bool enabled = false;
  for (const auto& c : engine::GUI::drawList())
    if (c.text == "复制上一次崩溃的信息") enabled = c.enabled;
  EXPECT_TRUE(enabled);
  // Removes the handler that the second Init set up under the temporary path before that directory
  // is deleted.
  engine::CrashReport::Uninstall();
  fs::remove_all(writable);
}

}  // namespace
