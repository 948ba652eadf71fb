#pragma once
// References to Lua functions and tables held by C++ (the framework's "Lua function reference" and
// "Lua table reference").
//
// - A reference pins its Lua value in the registry until it is released: Dispose() releases it at
//   once for every copy; otherwise the last copy releases it when destroyed. Copies share one
//   registry slot.
// - A reference whose Lua state is gone (closed) is inert: it reads as empty, calls do nothing and
//   return the default value, Dispose does nothing.
// - A function disposed while it runs (a per-frame function removing itself) stays pinned until that
//   call returns.
// - Main thread only, like the Lua state. A last copy destroyed on another thread hands the release
//   to the main thread (the sink's runOnMainThread, Sink.h).
// - Calls are protected: a Lua error is logged through the sink (Sink.h) with the Lua traceback, and
//   the call returns the default value of its result type. A call made off the main thread logs an
//   error and does nothing. Calls are watched (Watchdog.h): one that runs too long fails.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua-binding/Sink.h"
#include "lua-binding/Stack.h"
#include "lua-binding/Watchdog.h"

namespace qz::lua {

namespace detail {
// Shared by the LuaState and every reference into it; `L` becomes null when the state closes.
struct StateHandle {
  lua_State* L = nullptr;
  int traceback = LUA_NOREF;  // registry slot of the message handler
};

struct RefCell {
  std::shared_ptr<StateHandle> state;
  int ref = LUA_NOREF;
  int calls = 0;                // calls of this function running now
  bool releasePending = false;  // disposed during a call: release when the outermost call returns
  ~RefCell();
  void Release();
};

std::shared_ptr<StateHandle> HandleOf(lua_State* L);
// Pushes the traceback message handler; returns its absolute slot.
int PushTraceback(lua_State* L);
// True for the value that a script exit request raises (LuaState::RequestExit).
bool IsExitValue(lua_State* L, int i);
// Logs the error on top of the stack (a message with its traceback) and pops it.
void ReportError(lua_State* L, const char* context);
void ReportOffMainThread(const char* what);
void ReportBadResult(lua_State* L, int slot, const char* expected);
}  // namespace detail

class LuaRef {
 public:
  LuaRef() = default;
  // References the value at slot i of L (nil or none gives an empty reference).
  LuaRef(lua_State* L, int i);

  // True while the reference holds a value and its state is open.
  bool valid() const {
    return cell_ && cell_->ref != LUA_NOREF && !cell_->releasePending && cell_->state->L;
  }
  explicit operator bool() const { return valid(); }
  // Releases the registry slot for every copy (deferred while the function runs).
  void Dispose();
  // Pushes the value (nil when empty or released) onto L, which must belong to the same state.
  void Push(lua_State* L) const;
  // The main Lua state, or null when the reference is empty or its state is gone.
  lua_State* state() const { return cell_ ? cell_->state->L : nullptr; }

  // The same Lua value (raw equality).
  friend bool operator==(const LuaRef& a, const LuaRef& b);

 protected:
  std::shared_ptr<detail::RefCell> cell_;
};

class LuaTable;
template <class R, class... A>
class LuaCallbackAccess;

class LuaFunction : public LuaRef {
 public:
  using LuaRef::LuaRef;

  // Calls the function with the arguments and converts its first result to R (void: none).
  // Errors and a result that does not convert are logged; the call then returns R{}.
  template <class R = void, class... A>
  R Call(const A&... args) const {
    return Invoke<R, true>(nullptr, args...);
  }
  // The same with `self` passed first (the "self" form of callbacks and beats).
  template <class R = void, class... A>
  R CallWithSelf(const LuaTable& self, const A&... args) const {
    return Invoke<R, true>(&self, args...);
  }

 private:
  template <class R, class... A>
  friend class LuaCallbackAccess;
  // kOwned: the call keeps the registry cell alive itself (the LuaFunction may go away during the
  // call); callbacks, which keep their function alive anyway, skip that.
  template <class R, bool kOwned = true, class... A>
  R Invoke(const LuaTable* self, const A&... args) const;
};

class LuaTable : public LuaRef {
 public:
  using LuaRef::LuaRef;

  // Raw field access (no metamethods); a missing or unconvertible field reads as T{}.
  template <class T, class K>
  T Get(const K& key) const;
  template <class K, class V>
  void Set(const K& key, const V& value) const;
  // The length operator's border (the array part).
  int Length() const;
  // The array part as a vector; elements that do not convert are skipped.
  template <class T>
  std::vector<T> ToArray() const;
};

template <>
struct Stack<LuaFunction> {
  static bool check(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TFUNCTION || detail::IsNil(L, i);
  }
  static LuaFunction get(lua_State* L, int i) { return LuaFunction(L, i); }
  static void push(lua_State* L, const LuaFunction& f) { f.Push(L); }
  static const char* TypeName() { return "function"; }
};

template <>
struct Stack<LuaTable> {
  static bool check(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TTABLE || detail::IsNil(L, i);
  }
  static LuaTable get(lua_State* L, int i) { return LuaTable(L, i); }
  static void push(lua_State* L, const LuaTable& t) { t.Push(L); }
  static const char* TypeName() { return "table"; }
};

// ---- implementation ---------------------------------------------------------------------------------

namespace detail {
// Table keys: anything string-like as a string, the rest by its own conversion.
template <class K>
void PushKey(lua_State* L, const K& key) {
  if constexpr (std::is_convertible_v<const K&, std::string_view>) {
    const std::string_view text = key;
    lua_pushlstring(L, text.data(), text.size());
  } else {
    Stack<K>::push(L, key);
  }
}

// Keeps a running function's registry slot alive across a Dispose inside the call; kOwned also
// keeps the cell itself alive.
template <bool kOwned>
class CallScope {
 public:
  explicit CallScope(const std::shared_ptr<RefCell>& cell) : cell_(cell.get()) {
    if constexpr (kOwned) owner_ = cell;
    ++cell_->calls;
  }
  ~CallScope() {
    if (--cell_->calls == 0 && cell_->releasePending) cell_->Release();
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  RefCell* cell_;
  std::conditional_t<kOwned, std::shared_ptr<RefCell>, char> owner_{};
};
}  // namespace detail

template <class R, bool kOwned, class... A>
R LuaFunction::Invoke(const LuaTable* self, const A&... args) const {
  if (!detail::OnMainThread()) {
    detail::ReportOffMainThread("LuaFunction.Call");
    return R();
  }
  if (!valid()) return R();
  lua_State* L = cell_->state->L;
  detail::CallScope<kOwned> scope(cell_);
  // States that LuaState did not make have no message handler. The handler is addressed from the
  // top (below the function and its arguments), so the call needs no lua_gettop.
  const int handlers = cell_->state->traceback != LUA_NOREF ? 1 : 0;
  if (handlers) lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->state->traceback);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
  int n = 0;
  if (self) {
    self->Push(L);
    n = 1;
  }
  (Stack<A>::push(L, args), ...);
  n += static_cast<int>(sizeof...(A));
  constexpr int kResults = std::is_void_v<R> ? 0 : 1;
  int status;
  {
    detail::WatchedCall watched(L, L, cell_->ref);
    status = lua_pcall(L, n, kResults, handlers ? -(n + 2) : 0);
  }
  if (status != 0) {
    detail::ReportError(L, "LuaFunction.Call");  // pops the message
    if (handlers) lua_pop(L, handlers);
    return R();
  }
  if constexpr (std::is_void_v<R>) {
    if (handlers) lua_pop(L, handlers);
  } else {
    using V = std::remove_cvref_t<R>;
    // No result or nil reads as the empty value where the type has one.
    if (!Stack<V>::check(L, -1)) {
      detail::ReportBadResult(L, -1, Stack<V>::TypeName());
      lua_pop(L, kResults + handlers);
      return R();
    }
    V result = Stack<V>::get(L, -1);
    lua_pop(L, kResults + handlers);
    return result;
  }
}

template <class T, class K>
T LuaTable::Get(const K& key) const {
  lua_State* L = state();
  if (!L) return T();
  Push(L);
  detail::PushKey(L, key);
  lua_rawget(L, -2);
  T out{};
  if (Stack<T>::check(L, -1)) out = Stack<T>::get(L, -1);
  lua_pop(L, 2);
  return out;
}

template <class K, class V>
void LuaTable::Set(const K& key, const V& value) const {
  lua_State* L = state();
  if (!L) return;
  Push(L);
  detail::PushKey(L, key);
  Stack<V>::push(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

template <class T>
std::vector<T> LuaTable::ToArray() const {
  std::vector<T> out;
  lua_State* L = state();
  if (!L) return out;
  Push(L);
  const int n = static_cast<int>(lua_objlen(L, -1));
  out.reserve(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    lua_rawgeti(L, -1, k);
    if (Stack<T>::check(L, -1)) out.push_back(Stack<T>::get(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return out;
}

}  // namespace qz::lua
