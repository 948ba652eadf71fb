#include "engine/core/Log.h"

#include <cstdio>
#include <fstream>
#include <mutex>

namespace engine {

namespace {
struct Sinks {
  std::mutex mutex;
  std::ofstream file;
  bool console = true;
};
Sinks& sinks() {
  static Sinks s;
  return s;
}
}  // namespace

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
  }
  auto& event = logMessageReceived();
  if (!event.empty()) {
    LogEntry entry{type, std::string(message), std::string(stackTrace), Ref<Object>(context)};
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
