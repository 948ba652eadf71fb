/*
 * Turns each log call into one text line for stderr, the optional log file and the crash report,
 * then into a LogEntry for listeners. The level helpers and both exception overloads end in
 * Debug::Write, which holds the sink lock only while it writes text and raises the event after
 * releasing it. Traces are captured on demand: owners register type masks, and TraceFor checks
 * their union first.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/core/CrashReport.h"
#include "engine/core/Engine.h"
#include "engine/core/StackTrace.h"

namespace engine {

namespace {
// Process-wide rather than EngineOwned, so the log file and console setting outlast an engine,
// unlike the trace demands.
struct Sinks {
  std::mutex mutex;
  std::ofstream file;
  bool console = true;
};
Sinks& sinks() {
  static Sinks s;
  return s;
}
// `combined` is the OR of all masks in `owners`, rebuilt under the mutex, so that readers can test
// it without locking.
struct TraceDemand {
  std::mutex mutex;
  std::map<const void*, unsigned> owners;
  std::atomic<unsigned> combined{0};
};
TraceDemand& traceDemand() { return EngineOwned<TraceDemand>(); }

std::string TraceFor(LogType type, std::string_view message, std::string_view given) {
  std::string trace(given);
  if (!Debug::stackTraceWanted(type)) return trace;
  if (!trace.empty()) trace += '\n';
  // A Lua traceback found in the message wins; the native stack is captured only when there is
  // none.
  const std::string_view lua = StackTrace::LuaTraceback(message);
  if (!lua.empty()) trace += lua;
  else trace += StackTrace::Capture(2);  // from the caller of Debug::Write's caller
  return trace;
}
}  // namespace

void Debug::SetStackTraceDemand(const void* owner, unsigned typeMask) {
  TraceDemand& d = traceDemand();
  std::lock_guard lock(d.mutex);
  if (typeMask == 0) d.owners.erase(owner);
  else d.owners[owner] = typeMask;
  // Rebuilt from nothing because a bit may be cleared only when no other owner wants it: with
  // masks 4 and 12, withdrawing the 12 leaves 4.
  unsigned combined = 0;
  for (const auto& [o, mask] : d.owners) combined |= mask;
  d.combined.store(combined, std::memory_order_relaxed);
}

bool Debug::stackTraceWanted(LogType type) {
  return (traceDemand().combined.load(std::memory_order_relaxed) & StackTraceBit(type)) != 0;
}

std::string_view ToString(LogType type) {
  switch (type) {
    case LogType::Log: return "Info";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Exception: return "Exception";
  }
  return "?";
}

Event<const LogEntry&>& Debug::logMessageReceived() {
  static Event<const LogEntry&> event;
  return event;
}

void Debug::Write(LogType type, std::string_view message, Object* context,
                  std::string_view stackTrace) {
  std::string line;
  line.reserve(message.size() + 32);
  line += '[';
  line += ToString(type);
  line += "] ";
  if (!stackTrace.empty()) {
    line += stackTrace;
    line += ": ";
  }
  line += message;
  if (context) {
    line += " (";
    line += context->name();
    line += ')';
  }
  line += '\n';
  {
    Sinks& s = sinks();
    std::lock_guard lock(s.mutex);
    if (s.console) std::fwrite(line.data(), 1, line.size(), stderr);
    if (s.file.is_open())
      s.file.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
    CrashReport::NoteLogLine(line);
  }
  auto& event = logMessageReceived();
  // Without listeners, neither the message copy nor the trace is made.
  if (!event.empty()) {
    LogEntry entry{type, std::string(message), TraceFor(type, message, stackTrace),
                   Ref<Object>(context)};
    try {
      event.Raise(entry);
    } catch (...) {
      // A failing listener must not take the caller down; it is not logged again to avoid a loop.
    }
  }
}

void Debug::Log(std::string_view m, Object* c) { Write(LogType::Log, m, c); }
void Debug::LogWarning(std::string_view m, Object* c) { Write(LogType::Warning, m, c); }
void Debug::LogError(std::string_view m, Object* c) { Write(LogType::Error, m, c); }

void Debug::LogException(const std::exception& e, Object* c) {
  // typeid on the reference yields the dynamic type, so a std::runtime_error is named as such, not
  // as std::exception.
  Write(LogType::Exception, e.what(), c, DemangledTypeName(typeid(e)));
}

void Debug::LogException(std::exception_ptr e, Object* c) {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    LogException(ex, c);
  } catch (...) {
    Write(LogType::Exception, "unknown exception", c, "unknown");
  }
}

bool Debug::SetLogFile(const std::string& path) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  // An open ofstream refuses a second open, so the old file is closed first; if the new path then
  // fails, file logging stays off.
  if (s.file.is_open()) s.file.close();
  if (path.empty()) return true;
  s.file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  return s.file.is_open();
}

void Debug::SetConsoleOutput(bool enabled) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.console = enabled;
}

}  // namespace engine
