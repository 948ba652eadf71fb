// Scripts that wait across frames: coroutine.start / wait / step / stop and their scheduler.
//
// A coroutine is known to the scheduler (a record pinning its thread) from coroutine.start, or from
// its first wait/step, until it finishes, fails, is stopped, or yields by itself; nothing else keeps
// records, so a forgotten coroutine costs nothing.
//
// Waits are filed in two heaps, by due time and by due frame, so a frame looks only at what is due.
// Coroutines due on the same frame resume in the order they were filed (a coroutine filed again
// while still filed keeps its place). Entries are not removed when a coroutine stops or waits
// anew: they go stale (their ticket no longer matches the record) and are dropped when they come
// up, or swept out once they outnumber the live ones.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lua-binding/Sink.h"
#include "engine/core/Time.h"
#include "lua-binding/StateData.h"


namespace qz::lua {

namespace detail {

namespace {

// Float frame times summed in double drift by far less than this; without it a wait could slip a
// frame at frame rates whose frame time rounds down in float (50 fps).
constexpr double kTimeTolerance = 1e-6;

// Every nested resume takes C stack (LuaJIT crashes near 100,000 levels on an 8 MiB stack); Lua 5.1
// allowed 200 nested C calls, resumes included. No script needs more.
constexpr int kMaxCoroutineNesting = 200;
constexpr lua_Number kMaxFrames = 2147483647.0;
// Stale heap entries tolerated before a sweep (and never more than the live ones).
constexpr int kStaleSweep = 1024;

// Takes record out of the schedule; its heap entry, if any, goes stale.
void Unfile(LuaState::Data& data, CoroutineRecord& record) {
  if (record.order == 0) return;
  record.order = 0;
  if (record.ticket != 0) ++data.waits.stale;
  record.ticket = 0;
  --data.waits.filed;
}

// Files the record of co for its wait (record.wait); a filed record keeps its place.
void File(LuaState::Data& data, lua_State* co, CoroutineRecord& record) {
  WaitSchedule& w = data.waits;
  if (record.order == 0) {
    record.order = w.nextOrder++;
    ++w.filed;
  } else if (record.ticket != 0) {
    ++w.stale;
  }
  record.ticket = w.nextTicket++;
  if (record.wait == CoroutineRecord::Wait::Frames) {
    w.byFrame.push_back({static_cast<double>(record.resumeFrame), record.ticket, co});
    std::push_heap(w.byFrame.begin(), w.byFrame.end());
  } else {
    // A wait of NaN seconds never comes due, and must not upset the heap's order.
    const double at = std::isnan(record.resumeAt) ? HUGE_VAL : record.resumeAt;
    w.byTime.push_back({at, record.ticket, co});
    std::push_heap(w.byTime.begin(), w.byTime.end());
  }
}

bool IsLive(const LuaState::Data& data, const WaitEntry& e) {
  auto it = data.coroutines.find(e.co);
  return it != data.coroutines.end() && it->second.ticket == e.ticket;
}

void Sweep(LuaState::Data& data) {
  for (std::vector<WaitEntry>* heap : {&data.waits.byTime, &data.waits.byFrame}) {
    std::erase_if(*heap, [&](const WaitEntry& e) { return !IsLive(data, e); });
    std::make_heap(heap->begin(), heap->end());
  }
  data.waits.stale = 0;
}

void Finish(LuaState::Data& data, lua_State* co, CoroutineState state, std::string error = {}) {
  auto it = data.coroutines.find(co);
  if (it == data.coroutines.end()) return;
  Unfile(data, it->second);
  CoroutineRecord record = std::move(it->second);
  data.coroutines.erase(it);
  if (record.status) {
    record.status->state = state;
    record.status->error = error;
  }
  if (state == CoroutineState::Failed && record.reportErrors) detail::LogLuaError(error);
  if (data.handle->L) luaL_unref(data.L, LUA_REGISTRYINDEX, record.threadRef);
}

// Resumes co (nargs values on its stack) and files the outcome; `from` is the thread making the call.
void Resume(LuaState::Data& data, lua_State* co, int nargs, lua_State* from) {
  if (data.resumeDepth >= kMaxCoroutineNesting) {
    Finish(data, co, CoroutineState::Failed, "coroutine nesting too deep");
    return;
  }
  int status;
  {
    WatchedCall watched(data.L, co, LUA_NOREF);
    ++data.resumeDepth;
    status = lua_resume(co, nargs);
    --data.resumeDepth;
  }
  auto it = data.coroutines.find(co);
  if (it == data.coroutines.end()) return;  // stopped while it ran; already filed
  CoroutineRecord& record = it->second;
  if (status == LUA_YIELD) {
    lua_settop(co, 0);  // whatever it yielded has no receiver
    if (record.stopped) Finish(data, co, CoroutineState::Stopped);
    else if (record.wait == CoroutineRecord::Wait::None)
      Finish(data, co, CoroutineState::Abandoned);
    return;
  }
  if (status == 0) {
    Finish(data, co, CoroutineState::Finished);
    return;
  }
  if (IsExitValue(co, -1)) {
    Finish(data, co, CoroutineState::Stopped);
    return;
  }
  std::string error;
  {
    lua_xmove(co, from, 1);
    const std::string message = ErrorText(from, -1);
    lua_pop(from, 1);
    luaL_traceback(from, co, message.c_str(), 0);
    error = lua_tostring(from, -1);
    lua_pop(from, 1);
  }
  Finish(data, co, CoroutineState::Failed, std::move(error));
}

// The record of the running coroutine L, made (and its thread pinned) when missing.
CoroutineRecord& RecordOf(LuaState::Data& data, lua_State* L) {
  auto [it, inserted] = data.coroutines.try_emplace(L);
  if (inserted) {
    lua_pushthread(L);
    lua_xmove(L, data.L, 1);
    it->second.threadRef = luaL_ref(data.L, LUA_REGISTRYINDEX);
    it->second.status = std::make_shared<CoroutineStatus>();
  }
  return it->second;
}

LuaState::Data& CheckInCoroutine(lua_State* L, const char* what) {
  if (lua_pushthread(L) == 1) luaL_error(L, "coroutine.%s must be called inside a coroutine", what);
  lua_pop(L, 1);
  LuaState::Data* data = DataOf(L);
  if (!data) luaL_error(L, "coroutine.%s needs a state made by LuaState", what);
  return *data;
}

int Yield(lua_State* L, CoroutineRecord& record, LuaState::Data& data) {
  if (!record.stopped) File(data, L, record);
  return lua_yield(L, 0);
}

/*# suspends the running coroutine for scaled engine time
 * @name coroutine.wait
 * @param seconds [number] it resumes at the first frame whose Time.time reaches now + seconds
 * @return nothing; outside a coroutine it raises an error
 */
int CoWait(lua_State* L) {
  const double seconds = luaL_checknumber(L, 1);
  LuaState::Data& data = CheckInCoroutine(L, "wait");
  CoroutineRecord& record = RecordOf(data, L);
  record.wait = CoroutineRecord::Wait::Seconds;
  record.resumeAt = engine::Time::timeAsDouble() + seconds;
  return Yield(L, record, data);
}

/*# suspends the running coroutine for frames
 * @name coroutine.step
 * @param frames [number] optional, default 1: an integer in 0..2147483647 (0 counts as 1); anything
 *   else raises "bad argument #1 to 'step' (frame count must be an integer in 0..2147483647, got X)"
 * @return nothing; outside a coroutine it raises an error
 */
int CoStep(lua_State* L) {
  lua_Number count = 1;
  if (!IsNil(L, 1)) {
    count = luaL_checknumber(L, 1);
    if (!(count >= 0 && count <= kMaxFrames && count == std::floor(count))) {
      lua_pushfstring(L, "frame count must be an integer in 0..2147483647, got %s",
                      lua_tostring(L, 1));
      return luaL_argerror(L, 1, lua_tostring(L, -1));
    }
  }
  const auto frames = std::max<std::int64_t>(1, static_cast<std::int64_t>(count));
  LuaState::Data& data = CheckInCoroutine(L, "step");
  CoroutineRecord& record = RecordOf(data, L);
  record.wait = CoroutineRecord::Wait::Frames;
  record.resumeFrame = engine::Time::frameCount() + frames;
  return Yield(L, record, data);
}

/*# runs fn as a coroutine at once, up to its first wait, with the arguments
 * @name coroutine.start
 * @param fn [function] @param ... its arguments
 * @return [thread] the coroutine; an error inside it is logged with its traceback, not raised.
 *   Nested 200 deep it raises "coroutine nesting too deep"
 */
int CoStart(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  LuaState::Data* data = DataOf(L);
  if (!data) return luaL_error(L, "coroutine.start needs a state made by LuaState");
  if (data->resumeDepth >= kMaxCoroutineNesting) return luaL_error(L, "coroutine nesting too deep");
  const int n = lua_gettop(L);
  lua_State* co = lua_newthread(L);
  for (int i = 1; i <= n; ++i) lua_pushvalue(L, i);
  lua_xmove(L, co, n);
  CoroutineRecord& record = data->coroutines[co];
  lua_pushvalue(L, -1);
  record.threadRef = luaL_ref(L, LUA_REGISTRYINDEX);
  record.status = std::make_shared<CoroutineStatus>();
  Resume(*data, co, n - 1, L);
  return 1;  // the coroutine
}

/*# ends a coroutine for good: it is never resumed again
 * @name coroutine.stop
 * @param co [thread] a running one ends when it next waits; anything else does nothing
 */
int CoStop(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  LuaState::Data* data = DataOf(L);
  if (!co || !data) return 0;
  auto it = data->coroutines.find(co);
  if (it == data->coroutines.end()) return 0;
  it->second.stopped = true;
  it->second.wait = CoroutineRecord::Wait::None;
  Unfile(*data, it->second);
  // A suspended coroutine ends here; a running one when it next yields (or returns).
  if (lua_status(co) == LUA_YIELD) Finish(*data, co, CoroutineState::Stopped);
  return 0;
}

// ---- coroutine.resume and coroutine.wrap ------------------------------------------------------------
// Lua's own, plus the nesting bound and the watchdog: an expired call is re-raised, never returned.

// Why co cannot be resumed by L (LuaJIT's words), or null when it can.
const char* CannotResume(lua_State* L, lua_State* co) {
  if (co == L) return "cannot resume non-suspended coroutine";
  const int status = lua_status(co);
  if (status == LUA_YIELD) return nullptr;
  if (status != 0) return "cannot resume dead coroutine";
  lua_Debug ar;
  if (lua_getstack(co, 0, &ar) > 0) return "cannot resume non-suspended coroutine";
  return lua_gettop(co) == 0 ? "cannot resume dead coroutine" : nullptr;
}

// Resumes co with the top `narg` values of L. Returns the number of results moved to L, or -1 with
// the error on top of L.
int AuxResume(lua_State* L, lua_State* co, int narg, LuaState::Data& data) {
  if (const char* why = CannotResume(L, co)) {
    lua_pushstring(L, why);
    return -1;
  }
  if (data.resumeDepth >= kMaxCoroutineNesting) luaL_error(L, "coroutine nesting too deep");
  if (!lua_checkstack(co, narg + LUA_MINSTACK)) {
    lua_pushliteral(L, "too many arguments to resume");
    return -1;
  }
  lua_xmove(L, co, narg);
  ++data.resumeDepth;
  const int status = lua_resume(co, narg);
  --data.resumeDepth;
  if (status == 0 || status == LUA_YIELD) {
    const int results = lua_gettop(co);
    if (!lua_checkstack(L, results + LUA_MINSTACK)) {
      lua_settop(co, 0);
      lua_pushliteral(L, "too many results to resume");
      return -1;
    }
    lua_xmove(co, L, results);
    return results;
  }
  lua_xmove(co, L, 1);
  return -1;
}

LuaState::Data& UpvalueData(lua_State* L, int i) {
  return *static_cast<LuaState::Data*>(lua_touserdata(L, lua_upvalueindex(i)));
}

/*# Lua's coroutine.resume, bounded
 * @name coroutine.resume
 * @param co [thread] @param ... the values passed in
 * @return [boolean] true and what co yielded or returned, or false and its error. Nested 200 deep
 *   it raises "coroutine nesting too deep"; a watchdog expiry is raised again, never returned
 */
int CoResume(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co, 1, "coroutine expected");
  const int results = AuxResume(L, co, lua_gettop(L) - 1, UpvalueData(L, 1));
  if (results < 0) {
    if (WatchdogExpired()) {
      PushWatchdogMessage(L);
      return lua_error(L);
    }
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushboolean(L, 1);
  lua_insert(L, -(results + 1));
  return results + 1;
}

int CoWrapCall(lua_State* L) {
  lua_State* co = lua_tothread(L, lua_upvalueindex(1));
  const int results = AuxResume(L, co, lua_gettop(L), UpvalueData(L, 2));
  if (results >= 0) return results;
  if (WatchdogExpired()) {
    PushWatchdogMessage(L);
  } else if (lua_type(L, -1) == LUA_TSTRING) {
    luaL_where(L, 1);  // as LuaJIT's wrap: the caller's position first
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

/*# Lua's coroutine.wrap, bounded
 * @name coroutine.wrap
 * @param fn [function]
 * @return [function] resumes the coroutine with its arguments and returns what it yields; its
 *   errors are raised (a string with the caller's position first), as is the nesting bound and a
 *   watchdog expiry
 */
int CoWrap(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushcclosure(L, &CoWrapCall, 2);
  return 1;
}

}  // namespace

void OpenCoroutines(lua_State* L) {
  lua_getglobal(L, "coroutine");
  for (auto [name, f] : {std::pair{"start", &CoStart}, std::pair{"wait", &CoWait},
                         std::pair{"step", &CoStep}, std::pair{"stop", &CoStop}}) {
    lua_pushcfunction(L, f);
    lua_setfield(L, -2, name);
  }
  for (auto [name, f] : {std::pair{"resume", &CoResume}, std::pair{"wrap", &CoWrap}}) {
    lua_pushlightuserdata(L, DataOf(L));
    lua_pushcclosure(L, f, 1);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
}

void ResumeDue(LuaState::Data& data) {
  WaitSchedule& w = data.waits;
  if (w.byTime.empty() && w.byFrame.empty()) return;
  if (w.stale > kStaleSweep && w.stale > w.filed) Sweep(data);
  const double now = engine::Time::timeAsDouble();
  const double frame = engine::Time::frameCount();
  // The scratch is taken, not shared: a resume may end in a nested pass.
  std::vector<std::pair<std::uint64_t, lua_State*>> due;
  due.swap(w.due);
  due.clear();
  auto take = [&](std::vector<WaitEntry>& heap, auto reached) {
    while (!heap.empty() && reached(heap.front().due)) {
      std::pop_heap(heap.begin(), heap.end());
      const WaitEntry e = heap.back();
      heap.pop_back();
      auto it = data.coroutines.find(e.co);
      if (it == data.coroutines.end() || it->second.ticket != e.ticket) {
        --w.stale;
        continue;
      }
      CoroutineRecord& r = it->second;
      due.emplace_back(r.order, e.co);
      r.wait = CoroutineRecord::Wait::None;
      r.ticket = 0;
      r.order = 0;
      --w.filed;
    }
  };
  take(w.byTime, [now](double at) { return now >= at - kTimeTolerance; });
  take(w.byFrame, [frame](double at) { return frame >= at; });
  // Coroutines that begin waiting while these resume are filed behind the ones still waiting.
  std::sort(due.begin(), due.end());
  for (const auto& [order, co] : due) {
    auto it = data.coroutines.find(co);
    if (it == data.coroutines.end() || it->second.stopped) continue;
    // A wait that failed to yield (a yield across a C call) left the coroutine running or dead.
    if (lua_status(co) != LUA_YIELD) {
      Finish(data, co, CoroutineState::Abandoned);
      continue;
    }
    Resume(data, co, 0, data.L);
  }
  due.clear();
  w.due.swap(due);
}

void ClearCoroutines(LuaState::Data& data) {
  for (auto& [co, record] : data.coroutines)
    if (record.status && record.status->state == CoroutineState::Running)
      record.status->state = CoroutineState::Abandoned;
  data.coroutines.clear();
  data.waits = {};
}

}  // namespace detail

lua_State* LuaState::NewCoroutine(const LuaFunction& function) {
  if (!function.valid() || function.state() != L_) return nullptr;
  lua_State* co = lua_newthread(L_);
  detail::CoroutineRecord& record = data_->coroutines[co];
  record.threadRef = luaL_ref(L_, LUA_REGISTRYINDEX);  // pops the thread
  record.status = std::make_shared<CoroutineStatus>();
  function.Push(co);
  return co;
}

std::shared_ptr<const CoroutineStatus> LuaState::ResumeNew(lua_State* co, int args,
                                                           bool reportErrors) {
  auto it = data_->coroutines.find(co);
  it->second.reportErrors = reportErrors;
  std::shared_ptr<const CoroutineStatus> status = it->second.status;
  detail::Resume(*data_, co, args, L_);
  return status;
}

std::shared_ptr<const CoroutineStatus> LuaState::Abandoned() {
  auto status = std::make_shared<CoroutineStatus>();
  status->state = CoroutineState::Abandoned;
  return status;
}

int LuaState::waitingCoroutines() const { return data_->waits.filed; }

}  // namespace qz::lua
