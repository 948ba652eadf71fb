#pragma once
// DebugConsole: the engine log's newest entries in a ring, an on-screen window over them with copy
// buttons, and one script handler per log type (Lua: QZ.Framework.DebugConsole). Static; main
// thread (entries logged on other threads are not seen).
//
// - Init (the boot's preparation, once): listens to the engine log, copies the default masks
//   (Warning 1, Error 3, Exception 3; Log and Assert 0) and installs the crash report handler in
//   "<writable data folder>/CrashReports" (engine/core/CrashReport.h), which makes the reports
//   earlier runs left there available to the window's first button.
// - Recording: an entry of a type whose mask has Log goes into the ring (message, the stack trace
//   when the mask has StackTrace, else ""); once full, the oldest slot is overwritten. The type's
//   handler, when set, gets the message and the full stack trace whatever the mask says. Stack
//   traces are asked of the engine log only for types whose mask or handler wants them.
// - A handler that logs does not reach the handlers again with its own lines (they are recorded);
//   a handler that throws is logged once ("DebugConsole: the <type> log handler failed: ...").
// - SetCapacity(c): holds at most max(1, c) entries, kept as a number of its own; the oldest
//   min(count, that) entries stay, in order. SetRows(r): the window shows the newest r (0 for r < 0).
// - SetLogEntryMask / SetLogHandler take "Log", "Warning", "Error" or "Exception"; another name
//   logs the error "Invalid log type: <name>".
// - Show / Hide: the window's flag; the first call makes the hidden object "DebugConsole" (not
//   saved) with the window. The window (immediate-mode GUI): a scroll view 0.9 x 0.6 of the screen
//   with the visible entries (Error, Exception red, Warning yellow, Log white; an exception's trace
//   below it; Assert not shown), then "复制上一次崩溃的信息" (disabled without crash reports; copies
//   every report, each followed by "\n") and "复制日志" (every entry, oldest first: message, then
//   "StackTrace: " and the trace when it has one, then "\n"), fonts (screen width x 20) / 720.
// - State belongs to the engine (reset when an engine goes).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

class DebugConsoleWindow;

class DebugConsole {
 public:
  enum class LogType : int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
  static constexpr int kLogTypeCount = 5;
  enum LogEntryMask : int32_t { None = 0, Log = 1, StackTrace = 2 };
  struct LogEntry {
    std::string message;
    std::string stackTrace;
    LogType type = LogType::Log;
  };
  using Handler = engine::Delegate<void(std::string, std::string)>;

  static constexpr int kDefaultCapacity = 500;
  static constexpr int kDefaultRows = 20;

  static void Init();
  static void Show();
  static void Hide();
  static void SetRows(int32_t rows);
  static void SetCapacity(int32_t capacity);
  static void SetLogEntryMask(const std::string& logType, bool isOn, bool needStackTrace);
  static void SetLogHandler(const std::string& logType, Handler handler);

  static void HandleLog(const std::string& message, const std::string& stackTrace, LogType type);

  // Oldest first.
  static std::vector<LogEntry> GetAllLogEntry();
  static std::vector<LogEntry> GetVisibleLogEntry();
  static std::string LogText();
  static std::string CrashReportText();
  static bool hasCrashReports();
  static void CopyLog();
  static void CopyCrashReports();

  static int32_t rows();
  static int32_t capacity();
  static int32_t mask(LogType type);
  static DebugConsoleWindow* window();
  static std::optional<LogType> ToLogType(engine::LogType type);

 private:
  static void OnEngineLog(const engine::LogEntry& entry);
  static void UpdateTraceDemand();
};

class DebugConsoleWindow : public engine::Behaviour {
 public:
  bool isShow = false;
  engine::Vector2 scrollPosition;

  void OnGUI() override;
};

}  // namespace QZ::Framework
