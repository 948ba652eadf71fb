/*
 * Builds printable native backtraces by rewriting the symbol strings of the C library, and finds
 * the Lua traceback inside an error message.
 */
#include "engine/core/StackTrace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace engine {

namespace {
// "module(mangled+0x12) [0xaddr]" -> "demangled (module+0x12)"; other shapes stay as they are.
std::string Readable(const char* symbol) {
  const std::string_view s(symbol);
  const auto open = s.find('(');
  const auto plus = s.find('+', open == std::string_view::npos ? 0 : open);
  const auto close = s.find(')', plus == std::string_view::npos ? 0 : plus);
  // "module(+0x12)" has no name before the plus, so it is returned whole.
  if (open == std::string_view::npos || plus == std::string_view::npos ||
      close == std::string_view::npos || plus == open + 1)
    return std::string(s);
  // "lib.so(_Z3foov+0x12) [0x1]" yields "_Z3foov" here and ends as "foo() (lib.so+0x12)"; a plain
  // C name such as "main" fails to demangle and is kept.
  const std::string mangled(s.substr(open + 1, plus - open - 1));
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
  std::string out = status == 0 && name ? std::string(name.get()) : mangled;
  out += " (";
  out += s.substr(0, open);
  out += s.substr(plus, close - plus);
  out += ')';
  return out;
}
}  // namespace

std::string StackTrace::Capture(int skip) {
  constexpr int kMaxFrames = 64;
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // One malloc block holds the array and its strings, so a single free releases both.
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), &std::free);
  std::string out;
  const int first = 1 + (skip < 0 ? 0 : skip);  // frame 0 is Capture itself
  // With skip = 2 this starts at frame 3, yet the printed numbers still begin at #0.
  for (int i = first, n = 0; i < count; ++i, ++n) {
    out += '#';
    out += std::to_string(n);
    out += ' ';
    out += symbols ? Readable(symbols.get()[i]) : std::string("?");
    out += '\n';
  }
  return out;
}

std::string_view StackTrace::LuaTraceback(std::string_view message) {
  const auto at = message.find("stack traceback:");
  // The result points into the caller's text and is valid only as long as that is.
  return at == std::string_view::npos ? std::string_view() : message.substr(at);
}

}  // namespace engine
