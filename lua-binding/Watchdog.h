#pragma once
// Watchdog: stops a call from C++ into Lua that runs longer than a real-time limit.
//
// What it watches
// - Every call the binding makes from C++ into Lua: LuaFunction calls (entry functions, OnUpdate,
//   callbacks and beat handlers made from Lua functions), DoString / DoFile chunks, and coroutine
//   resumes started from C++ (coroutine.start, the frame scheduler, the script runner's chunk).
//   Calls nested inside a watched call belong to it: the clock runs from the outermost one.
// - A call that runs longer than limit() seconds of real time fails with the Lua error
//   "watchdog: <entry function> ran longer than <limit> s" and its traceback; the caller goes on
//   as after any other Lua error (the error is logged, the call returns its default value).
// - The expiry stays armed until the outermost call returns: pcall, xpcall, coroutine.resume and
//   coroutine.wrap re-raise it, so a script that catches errors in a loop cannot swallow it. With no
//   expiry they behave as Lua's own (pcall(error, x) returns false and x).
// - The entry function is named as scripts know it: a global function ("OnUpdate") or a function
//   field of a global table ("Game.Tick"), a chunk by its file ("Main.lua"), else
//   "function <file:line>".
//
// Limits
// - A long C or C++ function called from Lua is not interrupted: the error comes at the first Lua
//   instruction after it returns. Neither is C++ code between Lua calls.
// - Interpreted code meets the watchdog's count hook about every million instructions. LuaJIT runs
//   no hooks inside compiled code, so the watchdog keeps LuaJIT's profiler running on the state
//   being called (line mode, every 10 ms of process CPU time): compiled loops check for its ticks.
//   The profiler is process-wide; the watchdog owns it, and scripts must not start it. A script's
//   own debug.sethook replaces the watchdog's hook for that state. Under ThreadSanitizer the
//   profiler's signal never reaches compiled code: compiled loops are not stopped there.
// - A thread waits for the limit (no clock read per call); it wakes every limit / 100 (1 to 20 ms),
//   so a call is stopped within that plus one profiler tick after the limit.
//
// Cost per call: a few plain stores on the main thread; no clock read, no allocation, no lock.
// Main thread only (SetLimit included).
#include <lua.hpp>

#include <atomic>
#include <cstdint>

namespace qz::lua {

class Watchdog {
 public:
  static constexpr double kDefaultLimit = 10;  // seconds
  // The limit in seconds for every state of the process; 0 switches the watchdog off.
  // Negative or not finite values are refused (std::invalid_argument).
  static void SetLimit(double seconds);
  static double limit();
};

namespace detail {

class WatchedCall;

// The main thread's side of the watchdog.
struct WatchdogCalls {
  // Odd while a watched call runs; the monitor thread reads it. Written by the main thread only.
  std::atomic<std::uint64_t> generation{0};
  int depth = 0;
  const WatchedCall* outermost = nullptr;
  lua_State* profiled = nullptr;  // the state the profiler runs on
  bool enabled = true;
};
inline WatchdogCalls g_watchdogCalls;

// One watched call, on the C++ stack around the lua_pcall / lua_resume.
// - L: the main state of the call; thread: the thread the call runs on.
// - The entry function: the registry reference `ref` of the called function, else the chunk named
//   `chunk` (a chunk name, "@file" or "=name"), else (both empty) the bottom frame of `thread`, a
//   coroutine being resumed. Only read when the call runs out of time.
class WatchedCall {
 public:
  WatchedCall(lua_State* L, lua_State* thread, int ref, const char* chunk = nullptr) noexcept
      : thread_(thread), ref_(ref), chunk_(chunk) {
    WatchdogCalls& c = g_watchdogCalls;
    if (c.depth++ == 0) {
      c.outermost = this;
      c.generation.store(c.generation.load(std::memory_order_relaxed) + 1,
                         std::memory_order_release);
    }
    if (L != c.profiled && c.enabled) [[unlikely]]
      Enter(L);
  }
  ~WatchedCall() {
    WatchdogCalls& c = g_watchdogCalls;
    if (previous_) [[unlikely]]
      Leave();
    if (--c.depth == 0) {
      c.outermost = nullptr;
      c.generation.store(c.generation.load(std::memory_order_relaxed) + 1,
                         std::memory_order_release);
    }
  }
  WatchedCall(const WatchedCall&) = delete;
  WatchedCall& operator=(const WatchedCall&) = delete;

  lua_State* thread() const { return thread_; }
  int ref() const { return ref_; }
  const char* chunk() const { return chunk_; }

 private:
  void Enter(lua_State* L);
  void Leave();

  lua_State* thread_;
  int ref_;
  const char* chunk_;
  lua_State* previous_ = nullptr;  // a nested call into another state: the state to return to
};

// True while the running outermost call has run out of time (main thread).
bool WatchdogExpired();
// Pushes the watchdog's error message for the running call.
void PushWatchdogMessage(lua_State* L);
// The state's part: the pcall / xpcall wrappers (coroutine.resume / wrap: Coroutines.cpp).
void OpenWatchdog(lua_State* L);
// A state that closes: the profiler leaves it.
void ForgetWatchdogState(lua_State* L);

}  // namespace detail
}  // namespace qz::lua
