// The engine's diagnostics: the clipboard store and its backend, stack traces captured only on
// demand (a Lua traceback taken from the message), and crash reports written by the fatal-signal
// handler of a child that aborts and read by the next start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/core/Clipboard.h"
#include "engine/core/CrashReport.h"
#include "engine/core/Log.h"
#include "fixtures/EngineFixture.h"

namespace {

class DiagnosticsTest : public qztest::EngineTest {};

// With a backend set, reads and writes go to its two functions and leave the built-in store alone.
// That is why the text stored first comes back once the backend is removed.
TEST_F(DiagnosticsTest, ClipboardStoreAndBackend) {
  EXPECT_EQ(engine::Clipboard::systemCopyBuffer(), "");
  engine::Clipboard::set_systemCopyBuffer("复制");
  EXPECT_EQ(engine::Clipboard::systemCopyBuffer(), "复制");
  std::string system = "from the window";
  engine::Clipboard::SetBackend([&] { return system; }, [&](const std::string& s) { system = s; });
  EXPECT_EQ(engine::Clipboard::systemCopyBuffer(), "from the window");
  engine::Clipboard::set_systemCopyBuffer("to the window");
  EXPECT_EQ(system, "to the window");
  engine::Clipboard::SetBackend({}, {});
  EXPECT_EQ(engine::Clipboard::systemCopyBuffer(), "复制") << "the store kept its text";
  // A getter without a setter is refused: a backend has both functions or, as in the call above,
  // neither.
  EXPECT_THROW(engine::Clipboard::SetBackend([] { return std::string(); }, {}),
               std::invalid_argument);
}

TEST_F(DiagnosticsTest, StackTracesOnlyWhenAsked) {
  // Copies the newest entry, so something must have been logged before it is called.
  const auto last = [&] { return log_.entries().back(); };
  engine::Debug::LogWarning("no demand");
  EXPECT_EQ(last().stackTrace, "");
  engine::Debug::LogException(std::out_of_range("x"));
  // The type name of an exception is recorded even when nobody has asked for stack traces.
  EXPECT_EQ(last().stackTrace, "std::out_of_range");

  // Only the address of this variable is used, as the key under which the demand is held. Passing
  // 0 for the same key later withdraws it.
  int owner = 0;
  engine::Debug::SetStackTraceDemand(&owner, engine::StackTraceBit(engine::LogType::Warning) |
                                                 engine::StackTraceBit(engine::LogType::Exception));
  EXPECT_TRUE(engine::Debug::stackTraceWanted(engine::LogType::Warning));
  EXPECT_FALSE(engine::Debug::stackTraceWanted(engine::LogType::Log));
  engine::Debug::Log("plain");
  EXPECT_EQ(last().stackTrace, "");
  engine::Debug::LogWarning("native");
  EXPECT_NE(last().stackTrace.find("#0 "), std::string::npos) << last().stackTrace;
  // The message brings its own Lua traceback, so the trace is cut from the message, starting at
  // "stack traceback:", and no native frames are put in its place.
  engine::Debug::LogWarning("boom\nstack traceback:\n\t[string \"x\"]:1: in main chunk");
  EXPECT_EQ(last().stackTrace, "stack traceback:\n\t[string \"x\"]:1: in main chunk");
  ExpectLogged(engine::LogType::Exception, "y");
  engine::Debug::LogException(std::out_of_range("y"));
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // order: type name first, then the native frames.
  EXPECT_EQ(last().stackTrace.rfind("std::out_of_range\n#0 ", 0), 0u) << last().stackTrace;

  engine::Debug::SetStackTraceDemand(&owner, 0);
  engine::Debug::LogWarning("withdrawn");
  EXPECT_EQ(last().stackTrace, "");
  ExpectLogged(engine::LogType::Exception, "x");
}

TEST_F(DiagnosticsTest, CrashReportOfTheRunBeforeAppearsAtTheNextStart) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("qz-crash-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  // Text still buffered at the fork would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    engine::Debug::SetConsoleOutput(false);
    // Leaves without running exit handlers or the rest of the test in the child. The parent then
    // sees a normal exit instead of a signal, and its WIFSIGNALED check fails.
    if (!engine::CrashReport::Install(dir.string())) std::_Exit(2);
    engine::Debug::Log("the last line before the crash");
    // Raises SIGABRT. The handler writes the report, and the process must still die of that
    // signal, as the parent checks below.
    std::abort();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  ASSERT_TRUE(fs::file_size(dir / engine::CrashReport::kFileName) > 0);

  // The parent now plays the next start: Install loads the child's report into reports() and
  // leaves the file empty for this run.
  ASSERT_TRUE(engine::CrashReport::Install(dir.string()));
  ASSERT_EQ(engine::CrashReport::reports().size(), 1u);
  const std::string& report = engine::CrashReport::reports()[0];
  EXPECT_NE(report.find("Fatal signal 6 (SIGABRT)"), std::string::npos) << report;
  EXPECT_NE(report.find("Backtrace:\n"), std::string::npos) << report;
  EXPECT_NE(report.find("the last line before the crash"), std::string::npos) << report;
  EXPECT_EQ(fs::file_size(dir / engine::CrashReport::kFileName), 0u) << "shown, then removed";
  // Removes the file only; the report already loaded stays in memory, as the last size check
  // shows.
  engine::CrashReport::Uninstall();
  EXPECT_FALSE(fs::exists(dir / engine::CrashReport::kFileName)) << "a clean end leaves no file";
  EXPECT_EQ(engine::CrashReport::reports().size(), 1u);
  fs::remove_all(dir);
}

}  // namespace
