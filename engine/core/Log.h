#pragma once
// The engine's log.
// - Four levels; an optional context object (named in the output, handed to listeners).
// - Output goes to stderr ("[Warning] text") and, when set, to a log file; listeners of
//   logMessageReceived (the debug console, tests) see every entry.
// - Meant for the main thread (the framework defers worker threads' lines); a lock keeps the sinks
//   consistent anyway. Listeners run outside the lock, so a listener may log.
// - Stack traces are captured only on demand: SetStackTraceDemand(owner, types) says which types a
//   listener wants traces for (a bit per LogType, StackTraceBit). An entry of a wanted type
//   carries its trace: a script error's Lua traceback (the "stack traceback:" part of its message)
//   or else a native backtrace, after the exception type line on exception entries. Without a
//   demand, stackTrace is the exception type (exception entries) or empty, and nothing is captured.
// - Every line written also goes to the crash report's ring of last lines (CrashReport.h).
#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Delegate.h"

namespace engine {

enum class LogType { Log, Warning, Error, Exception };

struct LogEntry {
  LogType type;
  std::string message;
  // The exception's type for exception entries; then, when a listener asked for traces of this
  // type, the trace (see the top of this file).
  std::string stackTrace;
  Ref<Object> context;
};

std::string_view ToString(LogType type);
constexpr unsigned StackTraceBit(LogType type) { return 1u << static_cast<unsigned>(type); }

class Debug {
 public:
  static void Log(std::string_view message, Object* context = nullptr);
  static void LogWarning(std::string_view message, Object* context = nullptr);
  static void LogError(std::string_view message, Object* context = nullptr);
  static void LogException(const std::exception& e, Object* context = nullptr);
  static void LogException(std::exception_ptr e, Object* context = nullptr);
  static void Write(LogType type, std::string_view message, Object* context = nullptr,
                    std::string_view stackTrace = {});

  static Event<const LogEntry&>& logMessageReceived();

  // Which types `owner` wants stack traces for (StackTraceBit per type; 0 withdraws). The demands
  // of all owners add up; they are dropped when an engine goes.
  static void SetStackTraceDemand(const void* owner, unsigned typeMask);
  static bool stackTraceWanted(LogType type);

  // Sinks. An empty path closes the log file. Returns false when the file cannot be opened.
  static bool SetLogFile(const std::string& path);
  static void SetConsoleOutput(bool enabled);
};

}  // namespace engine
