#pragma once
// The engine's log.
// - Four levels; an optional context object (named in the output, handed to listeners).
// - Output goes to stderr ("[Warning] text") and, when set, to a log file; listeners of
//   logMessageReceived (the debug console, tests) see every entry.
// - Meant for the main thread (the framework defers worker threads' lines); a lock keeps the sinks
//   consistent anyway. Listeners run outside the lock, so a listener may log.
#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Delegate.h"

namespace engine {

enum class LogType { Log, Warning, Error, Exception };

struct LogEntry {
  LogType type;
  std::string message;
  std::string stackTrace;  // the exception's type for exception entries; empty otherwise
  Ref<Object> context;
};

std::string_view ToString(LogType type);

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

  // Sinks. An empty path closes the log file. Returns false when the file cannot be opened.
  static bool SetLogFile(const std::string& path);
  static void SetConsoleOutput(bool enabled);
};

}  // namespace engine
