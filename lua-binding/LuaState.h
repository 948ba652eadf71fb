#pragma once
// LuaState: one LuaJIT state with the binding's core, the scripts' per-frame beats and the support
// for scripts that wait across frames.
//
// Lifetime and threads
// - The state owns the lua_State. Closing it (the destructor) makes every LuaFunction / LuaTable
//   into it inert, drops the callback cache and removes the per-frame driver object.
// - Main thread only. Several states may exist; each has its own classes, callbacks and objects.
//
// What a new state has
// - Lua's standard libraries, the binding core: the root class "Object", `isnull(x)` (true for nil
//   and destroyed engine objects), `delegate(fn, self)` (the self form of callbacks), the Vector2
//   and Vector3 value types, the beats `UpdateBeat` and `LateUpdateBeat` (event objects raised every
//   frame by the driver: `UpdateBeat:Add(fn, self)` / `:Remove(fn, self)`), and the coroutine
//   extensions below. The callback signature void() is registered (the beats use it).
// - Not the native modules (OpenNativeModules) nor the exported classes (qz::lua::OpenExports).
//
// Running code (all protected; errors carry a traceback)
// - DoString / DoFile return false on an error; the error goes to *error when given, else to the
//   log (the sink's logError, Sink.h). Chunk names follow Lua: "@path" for files.
// - Errors are reported as Lua's tostring writes them: an error object's __tostring counts.
// - Every call from C++ into the state is watched: one that runs too long fails (Watchdog.h).
// - GetFunction / GetTable look a dotted global name up ("Main", "QZ.Framework.Common"); a missing
//   one is reported in the log unless logMissing is false, and gives an empty reference.
//
// Waiting across frames (driven by Start()'s per-frame driver; without it nothing resumes)
// - coroutine.start(fn, ...) makes a coroutine, runs it at once up to its first wait, and returns
//   it. coroutine.wait(seconds) suspends the running coroutine for that much scaled engine time;
//   coroutine.step([frames]) for that many frames (default 1; an integer in 0..2^31-1, where 0
//   counts as 1; anything else raises an argument error); coroutine.stop(co) ends one for
//   good (it is never resumed). A coroutine suspended at frame n with step(k) resumes at frame n+k;
//   with wait(s) at the first frame whose Time.time reaches its start time + s (wait(0.5) at 60 fps
//   from frame 0 resumes at frame 30). wait/step work in any coroutine, also ones the script
//   created itself; outside a coroutine they raise an error.
// - Coroutines resume in the driver's Update, before UpdateBeat, in the order they began waiting.
//   An error inside one is logged with the coroutine's traceback; the others go on.
// - A coroutine that yields by plain coroutine.yield() is no longer driven (its owner resumes it).
// - Resumes nest at most 200 deep (coroutine.resume, coroutine.wrap's functions, coroutine.start
//   and the driver together): one more raises "coroutine nesting too deep" in the resumer, long
//   before LuaJIT would run out of C stack. coroutine.resume and coroutine.wrap are the binding's
//   own for that (and for the watchdog); otherwise they behave as LuaJIT's.
//
// The driver (Start): a hidden, scene-load-proof object whose Update resumes coroutines and then
// raises UpdateBeat, and whose LateUpdate raises LateUpdateBeat and sweeps the callback cache.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Delegate.h"
#include "lua-binding/Callback.h"
#include "lua-binding/ClassBuilder.h"
#include "lua-binding/LuaRef.h"

namespace qz::lua {

enum class CoroutineState {
  Running,    // running now or waiting for a frame
  Finished,   // returned
  Failed,     // raised an error (see error)
  Stopped,    // coroutine.stop
  Abandoned,  // yielded outside wait/step, or its state closed: nobody drives it any more
};

struct CoroutineStatus {
  CoroutineState state = CoroutineState::Running;
  std::string error;  // message and traceback when Failed
};

class LuaState {
 public:
  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  lua_State* L() const { return L_; }
  // The LuaState that a lua_State (or one of its coroutines) belongs to; null for foreign states.
  static LuaState* From(lua_State* L);

  // The native modules (qz::lua::OpenNativeModules): pb, struct, lpeg, socket.core, mime.core, cjson.
  void OpenNativeModules();

  template <class T, class Base = void>
  ClassBuilder<T, Base> Class(std::string_view name, const Where& where = Where::Here()) {
    return ClassBuilder<T, Base>(L_, name, where);
  }
  template <class Sig>
  void RegisterCallback() {
    qz::lua::RegisterCallback<Sig>(L_);
  }

  bool DoString(std::string_view chunk, std::string_view chunkName = "=chunk",
                std::string* error = nullptr);
  bool DoFile(const std::string& path, std::string* error = nullptr);
  // Loads without running; an empty function and *error (or a log entry) on failure.
  LuaFunction LoadFile(const std::string& path, std::string* error = nullptr);
  LuaFunction GetFunction(std::string_view name, bool logMissing = true) const;
  LuaTable GetTable(std::string_view name, bool logMissing = true) const;

  template <class T>
  void SetGlobal(std::string_view name, const T& value) {
    Push(L_, value);
    SetGlobalFromTop(name);
  }
  // Calls a global function; a missing function is logged and the call returns R{}.
  template <class R = void, class... A>
  R Call(std::string_view function, const A&... args) {
    LuaFunction f = GetFunction(function);
    return f.template Call<R>(args...);
  }

  // Starts the per-frame driver (needs an engine with its first scene loaded). Idempotent.
  void Start();
  // What Start's driver does each frame, for hosts that drive the state themselves.
  void Update();
  void LateUpdate();

  // Starts `function` as a coroutine with the arguments (see above). Errors are logged when
  // reportErrors, and always kept in the status.
  template <class... A>
  std::shared_ptr<const CoroutineStatus> StartCoroutine(const LuaFunction& function,
                                                        bool reportErrors, const A&... args) {
    lua_State* co = NewCoroutine(function);
    if (!co) return Abandoned();
    (Stack<A>::push(co, args), ...);
    return ResumeNew(co, static_cast<int>(sizeof...(A)), reportErrors);
  }
  // The same with string arguments known only at run time (a script's command line).
  std::shared_ptr<const CoroutineStatus> StartCoroutineWithArgs(
      const LuaFunction& function, bool reportErrors, const std::vector<std::string>& args) {
    lua_State* co = NewCoroutine(function);
    if (!co) return Abandoned();
    for (const std::string& a : args) Stack<std::string>::push(co, a);
    return ResumeNew(co, static_cast<int>(args.size()), reportErrors);
  }
  // How many coroutines wait for a frame now.
  int waitingCoroutines() const;

  engine::Event<>& updateBeat();
  engine::Event<>& lateUpdateBeat();

  // Drops the cached callbacks that nothing outside the cache uses any more (and releases their
  // Lua functions). Runs every frame in LateUpdate; hosts call it after a scene load too.
  void RefreshCallbackMap();
  int cachedCallbacks() const;

  // Script exit requests (the runner's os.exit): the code, and the value raised to unwind the
  // script; message handlers pass it through untouched and callbacks do not report it.
  void RequestExit(int code);
  std::optional<int> exitRequest() const;

 private:
  void SetGlobalFromTop(std::string_view name);
  lua_State* NewCoroutine(const LuaFunction& function);
  std::shared_ptr<const CoroutineStatus> ResumeNew(lua_State* co, int args, bool reportErrors);
  static std::shared_ptr<const CoroutineStatus> Abandoned();

  lua_State* L_ = nullptr;

 public:
  struct Data;  // the binding's per-state bookkeeping (lua-binding/StateData.h, internal)

 private:
  std::unique_ptr<Data> data_;
};

}  // namespace qz::lua
