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
#include <functional>
#include <string>

namespace qz::lua {

struct Sink {
  void (*logError)(const std::string& message) = nullptr;
  bool (*onMainThread)() = nullptr;
  void (*runOnMainThread)(std::function<void()> work) = nullptr;
};

void SetSink(const Sink& sink);

namespace detail {
void LogError(const std::string& message);
bool OnMainThread();
void RunOnMainThread(std::function<void()> work);
}  // namespace detail

}  // namespace qz::lua
