#pragma once
// Sink: where the binding core sends its messages and how it tells the main thread, injected by the
// host so the binding depends on no framework library.
//
// - logError(message): Lua errors (with their traceback), missing globals, callbacks called off the
//   main thread, bad callback results. Default: engine::Debug::LogError.
// - onMainThread(): whether the calling thread may touch the Lua state. Default: always true (the
//   framework counts every thread as the main one until it starts, too).
// - runOnMainThread(work): hands a registry release from another thread to the main thread.
//   Default: runs it at once.
// SetSink replaces the members it is given (a null member keeps the default); call it at start-up,
// before a second thread can use a Lua reference. The shell installs the framework's Common
// (shell/exports/Exports.cpp).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qz::lua {

struct Sink {
  void (*logError)(const std::string& message) = nullptr;
  bool (*onMainThread)() = nullptr;
  void (*runOnMainThread)(std::function<void()> work) = nullptr;
};

void SetSink(const Sink& sink);

// The Lua errors reported so far: a protected call, callback or engine-resumed coroutine that
// failed (watchdog stops included), counted as they go to logError. Missing globals and bad
// callback results are logged but not counted. Per process, any thread; Reset starts over.
// The runner fails a run that logged any (qzgame --keep-going turns that off).
struct LuaErrorTally {
  uint64_t count = 0;
  std::string first;  // the first error with its traceback, empty while none
};
LuaErrorTally LuaErrorsLogged();
void ResetLuaErrorsLogged();

namespace detail {
void LogError(const std::string& message);
// LogError for a Lua error, counted in the tally.
void LogLuaError(const std::string& message);
// Inline: every call into Lua asks it first.
bool DefaultOnMainThread();
inline std::atomic<bool (*)()> g_onMainThread{&DefaultOnMainThread};
inline bool OnMainThread() { return g_onMainThread.load(std::memory_order_acquire)(); }
void RunOnMainThread(std::function<void()> work);
}  // namespace detail

}  // namespace qz::lua
