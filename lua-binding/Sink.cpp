/*
 * Holds the process-wide hooks that SetSink swaps, and the tally of Lua errors. The hooks start at
 * defaults, so messages can be logged before SetSink is called. A Lua error is counted under the
 * mutex first and then takes the same hook as a plain message.
 */
#include "lua-binding/Sink.h"

#include <atomic>
#include <mutex>

#include "engine/core/Log.h"

namespace qz::lua {

namespace {
void DefaultLogError(const std::string& message) { engine::Debug::LogError(message); }
void DefaultRunOnMainThread(std::function<void()> work) { work(); }

// Atomic: worker threads read them (a reference released off the main thread).
std::atomic<void (*)(const std::string&)> g_logError{&DefaultLogError};
std::atomic<void (*)(std::function<void()>)> g_runOnMainThread{&DefaultRunOnMainThread};

std::mutex g_tallyMutex;
LuaErrorTally g_tally;
}  // namespace

LuaErrorTally LuaErrorsLogged() {
  std::lock_guard lock(g_tallyMutex);
  return g_tally;
}

void ResetLuaErrorsLogged() {
  std::lock_guard lock(g_tallyMutex);
  g_tally = {};
}

void SetSink(const Sink& sink) {
  // A null member stores the default again, so a later call drops earlier hooks it does not name.
  g_logError.store(sink.logError ? sink.logError : &DefaultLogError);
  detail::g_onMainThread.store(sink.onMainThread ? sink.onMainThread
                                                 : &detail::DefaultOnMainThread);
  g_runOnMainThread.store(sink.runOnMainThread ? sink.runOnMainThread : &DefaultRunOnMainThread);
}

namespace detail {
void LogError(const std::string& message) { g_logError.load()(message); }
void LogLuaError(const std::string& message) {
  {
    // The lock ends before the hook runs, so a hook may itself call LuaErrorsLogged.
    std::lock_guard lock(g_tallyMutex);
    if (g_tally.count++ == 0) g_tally.first = message;
  }
  LogError(message);
}
bool DefaultOnMainThread() { return true; }
void RunOnMainThread(std::function<void()> work) { g_runOnMainThread.load()(std::move(work)); }
}  // namespace detail

}  // namespace qz::lua
