#include "lua-binding/Watchdog.h"

#include <luajit.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

// How it works
// - Every watched state carries a count hook with a large count, so LuaJIT keeps the count mask set
//   (the profiler restores the hook mask it saw after each of its callbacks; a hook added inside a
//   callback would be dropped). The hook itself raises when it finds the call expired.
// - The profiler runs in line mode on the state being called: compiled code checks for its ticks.
// - The monitor thread samples the call generation. An odd generation that stays the same for the
//   limit has run out: the monitor marks it expired. The next profiler tick sets the hook's count to
//   1, and the hook raises the error at the next instruction, and at every one after it until the
//   outermost call returns (then the hook finds nothing expired and goes back to the large count).

namespace qz::lua {

namespace detail {

namespace {

// Between expiries the hook runs every this many interpreted instructions (about a millisecond),
// so interpreted code is stopped even where the profiler's signal comes late (ThreadSanitizer
// defers signals to its interceptors).
constexpr int kIdleCount = 1 << 20;
constexpr const char* kProfilerMode = "li10";

class Monitor {
 public:
  ~Monitor() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  void SetLimit(double seconds) {
    limitSeconds_.store(seconds, std::memory_order_relaxed);
    wake_.notify_all();
  }
  double limit() const { return limitSeconds_.load(std::memory_order_relaxed); }
  // The generation that ran out (0: none yet).
  std::uint64_t expired() const { return expired_.load(std::memory_order_acquire); }

 private:
  void Run() {
    using Clock = std::chrono::steady_clock;
    std::uint64_t seen = 0;
    Clock::time_point seenAt;
    std::unique_lock lock(mutex_);
    while (!stop_) {
      const double limit = limitSeconds_.load(std::memory_order_relaxed);
      const double poll = limit > 0 ? std::clamp(limit / 100, 0.001, 0.02) : 0.1;
      wake_.wait_for(lock, std::chrono::duration<double>(poll));
      if (stop_ || limit <= 0) continue;
      const std::uint64_t generation = g_watchdogCalls.generation.load(std::memory_order_acquire);
      const Clock::time_point now = Clock::now();
      if (generation != seen) {
        seen = generation;
        seenAt = now;
        continue;
      }
      if ((generation & 1) && expired_.load(std::memory_order_relaxed) != generation &&
          std::chrono::duration<double>(now - seenAt).count() >= limit)
        expired_.store(generation, std::memory_order_release);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::atomic<double> limitSeconds_{Watchdog::kDefaultLimit};
  std::atomic<std::uint64_t> expired_{0};
  std::thread thread_;
};

Monitor& TheMonitor() {
  static Monitor monitor;
  return monitor;
}

void Hook(lua_State* L, lua_Debug*) {
  if (!WatchdogExpired()) {
    lua_sethook(L, &Hook, LUA_MASKCOUNT, kIdleCount);
    return;
  }
  PushWatchdogMessage(L);
  lua_error(L);
}

// Runs in the VM at a profiler tick (not in the signal handler).
void Profile(void*, lua_State* L, int, int) {
  if (WatchdogExpired()) lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);
}

void SwitchProfiler(lua_State* L) {
  WatchdogCalls& c = g_watchdogCalls;
  if (c.profiled) luaJIT_profile_stop(c.profiled);
  c.profiled = L;
  if (!L) return;
  lua_sethook(L, &Hook, LUA_MASKCOUNT, kIdleCount);
  luaJIT_profile_start(L, kProfilerMode, &Profile, nullptr);
  TheMonitor().Start();
}

// The function at the top of T as scripts name it: a global, or a field of a global table.
std::string GlobalName(lua_State* T) {
  const int f = lua_gettop(T);
  std::string name;
  for (int pass = 0; pass < 2 && name.empty(); ++pass) {
    lua_pushnil(T);
    while (lua_next(T, LUA_GLOBALSINDEX)) {
      if (lua_type(T, -2) == LUA_TSTRING) {
        if (pass == 0 && lua_rawequal(T, -1, f)) {
          name = lua_tostring(T, -2);
        } else if (pass == 1 && lua_istable(T, -1)) {
          lua_pushnil(T);
          while (lua_next(T, -2)) {
            if (lua_type(T, -2) == LUA_TSTRING && lua_rawequal(T, -1, f)) {
              name = std::string(lua_tostring(T, -4)) + "." + lua_tostring(T, -2);
              lua_pop(T, 2);
              break;
            }
            lua_pop(T, 1);
          }
        }
      }
      if (!name.empty()) {
        lua_pop(T, 2);
        break;
      }
      lua_pop(T, 1);
    }
  }
  return name;
}

std::string ChunkFile(const char* source) {
  if (source[0] == '@' || source[0] == '=') return source + 1;
  return "a chunk";
}

std::string EntryName(const WatchedCall* call) {
  if (!call) return "a Lua call";
  if (call->chunk()) return ChunkFile(call->chunk());
  lua_State* T = call->thread();
  const int top = lua_gettop(T);
  lua_Debug ar;
  if (call->ref() != LUA_NOREF) {
    lua_rawgeti(T, LUA_REGISTRYINDEX, call->ref());
  } else {
    int level = 0;
    while (lua_getstack(T, level + 1, &ar)) ++level;
    if (!lua_getstack(T, level, &ar)) return "a coroutine";
    lua_getinfo(T, "f", &ar);
  }
  std::string name = GlobalName(T);
  if (name.empty()) {
    lua_getinfo(T, ">S", &ar);
    if (std::string_view(ar.what) == "main") name = ChunkFile(ar.source);
    else if (std::string_view(ar.what) == "C") name = "a C function";
    else
      name = "function <" + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ">";
  }
  lua_settop(T, top);
  return name;
}

int ExpiredMessage(lua_State* L) {
  if (!WatchdogExpired()) return 0;
  PushWatchdogMessage(L);
  return 1;
}

// pcall and xpcall re-raise a watchdog expiry instead of returning it.
constexpr const char* kWrappers = R"lua(
local pcall0, xpcall0, error, expired = pcall, xpcall, error, ...
local function pass(ok, ...)
  if not ok then
    local message = expired()
    if message then error(message, 0) end
  end
  return ok, ...
end
pcall = function(f, ...) return pass(pcall0(f, ...)) end
xpcall = function(f, handler, ...) return pass(xpcall0(f, handler, ...)) end
)lua";

}  // namespace

void WatchedCall::Enter(lua_State* L) {
  if (g_watchdogCalls.depth > 1) previous_ = g_watchdogCalls.profiled;
  SwitchProfiler(L);
}

void WatchedCall::Leave() {
  if (g_watchdogCalls.enabled) SwitchProfiler(previous_);
}

bool WatchdogExpired() {
  const std::uint64_t generation = g_watchdogCalls.generation.load(std::memory_order_relaxed);
  return (generation & 1) && g_watchdogCalls.enabled && TheMonitor().expired() == generation;
}

void PushWatchdogMessage(lua_State* L) {
  {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", TheMonitor().limit());
    const std::string message =
        "watchdog: " + EntryName(g_watchdogCalls.outermost) + " ran longer than " + limit + " s";
    lua_pushlstring(L, message.data(), message.size());
  }
}

void OpenWatchdog(lua_State* L) {
  if (luaL_loadbuffer(L, kWrappers, std::char_traits<char>::length(kWrappers), "=watchdog") != 0)
    throw std::logic_error(std::string("lua-binding: watchdog wrappers: ") + lua_tostring(L, -1));
  lua_pushcfunction(L, &ExpiredMessage);
  if (lua_pcall(L, 1, 0, 0) != 0)
    throw std::logic_error(std::string("lua-binding: watchdog wrappers: ") + lua_tostring(L, -1));
}

void ForgetWatchdogState(lua_State* L) {
  if (g_watchdogCalls.profiled == L) SwitchProfiler(nullptr);
}

}  // namespace detail

void Watchdog::SetLimit(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0)
    throw std::invalid_argument(
        "the watchdog limit must be 0 (off) or a positive number of seconds");
  detail::WatchdogCalls& c = detail::g_watchdogCalls;
  detail::TheMonitor().SetLimit(seconds);
  c.enabled = seconds > 0;
  if (!c.enabled) detail::SwitchProfiler(nullptr);
}

double Watchdog::limit() {
  return detail::g_watchdogCalls.enabled ? detail::TheMonitor().limit() : 0;
}

}  // namespace qz::lua
