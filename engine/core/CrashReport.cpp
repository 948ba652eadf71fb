/*
 * Prepares what a fatal signal handler needs ahead of time, so that the handler itself only has to
 * write to an open descriptor. Logging fills a fixed ring of lines, Install opens the file and
 * points the signals at the handler, and the handler dumps the signal, the backtrace and the ring.
 * Globals carry what the handler reads, while the engine-owned state holds the path and the
 * earlier reports. A descriptor in g_fd marks the handler as installed; Release restores the
 * previous handlers and closes it.
 */
#include "engine/core/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// The ring of last log lines. Written under the log's lock; the handler reads it as it stands.
constexpr int kLines = 32;
constexpr int kLineBytes = 256;
char g_lines[kLines][kLineBytes];
volatile sig_atomic_t g_next = 0;  // slot of the next line
volatile sig_atomic_t g_count = 0;

volatile sig_atomic_t g_fd = -1;
struct sigaction g_previous[kSignalCount];
std::array<char, 64 * 1024> g_altStack;

void Put(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}
void Put(int fd, const char* text) { Put(fd, text, std::strlen(text)); }
// Builds the digits from the end of the buffer, because the lowest digit comes out first: 11 fills
// the last two bytes and is written from there. The do loop makes 0 come out as one digit.
void PutInt(int fd, int value) {
  char digits[16];
  int i = sizeof(digits);
  unsigned v = value < 0 ? static_cast<unsigned>(-value) : static_cast<unsigned>(value);
  do {
    digits[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && i > 1);
  if (value < 0) digits[--i] = '-';
  Put(fd, digits + i, sizeof(digits) - static_cast<size_t>(i));
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "?";
  }
}

void OnFatalSignal(int sig) {
  const int savedErrno = errno;  // write() may change it; the interrupted code must not see that
  const int fd = g_fd;
  if (fd >= 0) {
    Put(fd, "Fatal signal ");
    PutInt(fd, sig);
    Put(fd, " (");
    Put(fd, SignalName(sig));
    Put(fd, ")\nBacktrace:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    Put(fd, "Last log lines:\n");
    const int lines = g_count;
    // Slot of the oldest line: after 3 lines g_next is 3 and this gives 0; with a full ring and
    // g_next at 5 it gives 5, the slot due to be overwritten next. Adding kLines keeps the left
    // operand from going negative.
    const int first = (g_next - lines + kLines) % kLines;
    for (int i = 0; i < lines; ++i) {
      const char* line = g_lines[(first + i) % kLines];
      Put(fd, line, strnlen(line, kLineBytes));
    }
    fsync(fd);
  }
  errno = savedErrno;
  // SA_RESETHAND put the default action back: take it.
  raise(sig);
}

struct State {
  std::vector<std::string> reports;
  std::string path;  // of the open report file
  ~State() { Release(); }
  void Release() {
    // Makes a repeated call harmless, as when Uninstall is followed by the destructor. Below, the
    // handlers go back before the descriptor closes, so a signal in between does not write to a
    // closed one.
    if (g_fd < 0) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    ::close(g_fd);
    g_fd = -1;
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == 0 && !ec) std::filesystem::remove(path, ec);
    path.clear();
  }
};
State& state() { return EngineOwned<State>(); }

}  // namespace

void CrashReport::NoteLogLine(std::string_view line) {
  const int slot = g_next;
  // Leaves room for the terminator: a 300-byte line keeps 255 bytes, and the last of them then
  // becomes the newline.
  const size_t n = std::min(line.size(), static_cast<size_t>(kLineBytes - 1));
  std::memcpy(g_lines[slot], line.data(), n);
  g_lines[slot][n] = '\0';
  if (n > 0 && line.size() > n) g_lines[slot][n - 1] = '\n';  // a cut line still ends
  g_next = (slot + 1) % kLines;
  if (g_count < kLines) g_count = g_count + 1;
}

bool CrashReport::Install(const std::string& folder) {
  State& s = state();
  namespace fs = std::filesystem;
  const fs::path file = fs::path(folder) / kFileName;
  // Already installed for this file: going on would read and remove the report file now in use.
  if (s.path == file.string()) return true;
  s.Release();

  std::error_code ec;
  // On error file_size returns the largest value, so for a missing file the size test alone would
  // pass.
  if (fs::file_size(file, ec) > 0 && !ec) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    s.reports.push_back(text.str());
  }
  fs::remove(file, ec);

  fs::create_directories(folder, ec);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Debug::LogError("CrashReport: cannot open " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  // Loads the unwinder now: its first use may allocate, which a signal handler must not.
  void* frames[2];
  backtrace(frames, 2);

  stack_t alt{};
  alt.ss_sp = g_altStack.data();
  alt.ss_size = g_altStack.size();
  sigaltstack(&alt, nullptr);
  struct sigaction action{};
  action.sa_handler = &OnFatalSignal;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // Set before the handlers are installed, so a signal arriving right after sigaction finds the
  // file open.
  g_fd = fd;
  s.path = file.string();
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  return true;
}

void CrashReport::Uninstall() { state().Release(); }

bool CrashReport::installed() { return g_fd >= 0; }

const std::vector<std::string>& CrashReport::reports() { return state().reports; }

}  // namespace engine
