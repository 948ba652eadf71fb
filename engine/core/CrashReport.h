#pragma once
// CrashReport: what a fatal signal leaves behind, and the list the next start reads.
//
// - Install(folder) first reads the report an earlier run left in `folder` ("crash.txt", when not
//   empty) into reports() and removes the file, then opens a fresh empty "crash.txt" and installs
//   the handler for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL (on an alternate stack, so a stack
//   overflow is reported too). False, with the cause logged, when the folder or the file cannot be
//   made; the list is read anyway.
// - The handler is async-signal-safe: it only write()s to the file opened beforehand: the signal,
//   a native backtrace (backtrace_symbols_fd, its library loaded at Install) and the last log
//   lines (a fixed ring of lines the log fills as it writes, NoteLogLine). Then the signal takes
//   its default course (the handler resets itself and raises it again).
// - Uninstall (and an engine going) restores the previous handlers and removes the empty file;
//   reports() is kept until an engine goes. Main thread.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CrashReport {
 public:
  static bool Install(const std::string& folder);
  static void Uninstall();
  static bool installed();
  // Reports of earlier runs, as read at Install.
  static const std::vector<std::string>& reports();

  // The log's copy of every line it writes (kept: the last 32 lines, each cut to 255 bytes).
  static void NoteLogLine(std::string_view line);

  static constexpr const char* kFileName = "crash.txt";
};

}  // namespace engine
