#pragma once
// Stack traces for log entries and crash reports.
//
// - Capture(skip): the calling thread's native backtrace, one frame a line ("#0 function
//   (module+0x12)"), names demangled where the symbol table has them; `skip` leaves out that many
//   innermost frames besides Capture's own. Costs a few microseconds per frame: the log asks for
//   it only when a listener wants traces (Debug::SetStackTraceDemand).
// - LuaTraceback(message): the "stack traceback:" part of a script error's message (the Lua
//   binding logs errors with their traceback appended), or empty when it has none.
#include <string>
#include <string_view>

namespace engine {

class StackTrace {
 public:
  static std::string Capture(int skip = 0);
  static std::string_view LuaTraceback(std::string_view message);
};

}  // namespace engine
