#pragma once
// Lua functions as C++ callbacks (engine::Delegate<Sig>) and C++ events (engine::Event<A...>) in Lua.
//
// The conversion rule, applied wherever Lua passes a value for a Delegate<Sig> parameter or field:
// - Only registered signatures convert (RegisterCallback<Sig>, a registry per state keyed by the
//   signature). A function passed for any other signature raises "Delegate {0} not register" with
//   the delegate type's name.
// - nil converts to the delegate's own no-op (engine::Delegate<Sig>::NoOp()).
// - The same Lua function (with the same self table) converts to the same callback: delegates made
//   from it compare equal, so handler lists find it again. The cache keeps a callback while anything
//   outside the cache holds a copy of it; the per-frame sweep (and RefreshCallbackMap) releases the
//   rest, and their Lua functions with them.
// - The "self" form: `delegate(fn, self)` in Lua makes a pair; its callback calls fn(self, ...).
//   Event objects take it as two arguments: `evt:Add(fn, self)`.
// - Removing a Lua function from an event (`evt:Remove(fn[, self])`, `evt - fn`) removes the entry
//   wrapping that very function; its Lua reference goes with the next sweep once nothing else holds
//   it (a handler that removes itself while it runs finishes first).
// - A callback wrapping Lua runs only on the main thread (the sink's onMainThread, Sink.h). Called
//   on another thread it logs an error and does nothing (non-void callbacks return R{}). Lua errors
//   inside it are logged with the traceback and the caller goes on.
// Pushing a Delegate to Lua gives back the Lua function (or the delegate(fn, self) pair) it was made
// from, nil for an empty or no-op one, and a callable value for a native C++ delegate.
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Delegate.h"
#include "lua-binding/Invoke.h"
#include "lua-binding/LuaRef.h"
#include "lua-binding/Stack.h"

namespace qz::lua {

template <class R, class... A>
class LuaCallbackAccess {
 public:
  template <class State>
  static R Call(const State& state, const A&... args) {
    // The state owns the function for the whole call: no need to pin its cell again.
    return state.function.template Invoke<R, false>(state.hasSelf ? &state.self : nullptr, args...);
  }
};

namespace detail {
struct CallbackKey {
  std::type_index signature;
  const void* function;
  const void* self;
  friend bool operator==(const CallbackKey&, const CallbackKey&) = default;
};

class CallbackEntry {
 public:
  virtual ~CallbackEntry() = default;
  // How many delegates share this callback, the cache's own included.
  virtual long Users() const = 0;
  LuaFunction function;
  LuaTable self;
  bool hasSelf = false;
};

bool IsCallbackRegistered(lua_State* L, std::type_index signature);
void AddCallbackType(lua_State* L, std::type_index signature);
[[noreturn]] void RaiseNotRegistered(lua_State* L, const std::type_info& delegateType);
CallbackEntry* FindCallback(lua_State* L, const CallbackKey& key);
void StoreCallback(lua_State* L, const CallbackKey& key, std::unique_ptr<CallbackEntry> entry);
// Visits the entries of one signature until `visit` returns true; returns that entry or null.
CallbackEntry* FindCallbackIf(lua_State* L, std::type_index signature,
                              bool (*visit)(const CallbackEntry&, const void*),
                              const void* context);

// Where a callback value is: a function at `function` and, for a delegate(fn, self) pair, its self
// table at `self` (0: none). A pair pushes its two parts; `pushed` says how many to pop.
struct CallbackSource {
  int function = 0;
  int self = 0;
  int pushed = 0;
};
bool IsCallbackValue(lua_State* L, int i);
CallbackSource ReadCallbackSource(lua_State* L, int i);
void PushDelegatePair(lua_State* L, const LuaFunction& function, const LuaTable& self);
// A callable Lua value around a native delegate: `object` is moved into a userdata with `destroy`
// as its finaliser, and `call` runs it.
void PushNativeCallable(lua_State* L, void* storage, std::size_t size, void (*destroy)(void*),
                        lua_CFunction call, void (*construct)(void* at, void* from));
void* NativeCallableStorage(lua_State* L);

// The functor inside a delegate made from Lua. Delegate copies share one instance (its holder), so
// the number of owners of that instance is the number of delegates that still use the callback.
// Calls run on the main thread only, so the state needs no atomic counting: a functor destroyed
// while its call runs (the last delegate dropped from inside the callback) leaves the state to the
// call, which frees it on return.
template <class R, class... A>
class LuaCallback : public std::enable_shared_from_this<LuaCallback<R, A...>> {
 public:
  struct State {
    LuaFunction function;
    LuaTable self;
    bool hasSelf = false;
    LuaCallback* current = nullptr;  // the instance that ended up inside the delegate
    int calls = 0;
    bool orphaned = false;
  };

  explicit LuaCallback(State* state) : state_(state) { state_->current = this; }
  // Delegate moves the functor into its holder; the state learns the final address.
  LuaCallback(LuaCallback&& other) noexcept : state_(other.state_) {
    other.state_ = nullptr;
    if (state_) state_->current = this;
  }
  LuaCallback(const LuaCallback&) = delete;
  LuaCallback& operator=(const LuaCallback&) = delete;
  ~LuaCallback() {
    if (!state_) return;
    if (state_->calls > 0) state_->orphaned = true;
    else delete state_;
  }

  R operator()(A... args) const {
    State* state = state_;
    ++state->calls;
    struct Done {
      State* s;
      ~Done() {
        if (--s->calls == 0 && s->orphaned) delete s;
      }
    } done{state};
    return LuaCallbackAccess<R, A...>::Call(*state, args...);
  }

 private:
  State* state_;
};

template <class D>
class TypedCallbackEntry : public CallbackEntry {
 public:
  D delegate;
  std::weak_ptr<const void> holder;
  long Users() const override { return holder.use_count(); }
};

// Converts the function at `function` (with `self`, 0: none) into a Delegate<R(A...)>. With
// create == false only an existing callback is found (an empty delegate otherwise).
template <class R, class... A>
engine::Delegate<R(A...)> ToDelegate(lua_State* L, int function, int self, bool create) {
  using D = engine::Delegate<R(A...)>;
  if (!IsCallbackRegistered(L, typeid(D))) RaiseNotRegistered(L, typeid(D));
  const CallbackKey key{typeid(D), lua_topointer(L, function),
                        self ? lua_topointer(L, self) : nullptr};
  if (CallbackEntry* found = FindCallback(L, key))
    return static_cast<TypedCallbackEntry<D>*>(found)->delegate;
  if (!create) return D();
  auto* state = new typename LuaCallback<R, A...>::State();
  state->function = LuaFunction(L, function);
  if (self) state->self = LuaTable(L, self);
  state->hasSelf = self != 0;
  D delegate{LuaCallback<R, A...>(state)};
  auto entry = std::make_unique<TypedCallbackEntry<D>>();
  entry->delegate = delegate;
  entry->holder = state->current->weak_from_this();
  entry->function = state->function;
  entry->self = state->self;
  entry->hasSelf = state->hasSelf;
  StoreCallback(L, key, std::move(entry));
  return delegate;
}

template <class D>
bool SameDelegate(const CallbackEntry& entry, const void* delegate) {
  return static_cast<const TypedCallbackEntry<D>&>(entry).delegate ==
         *static_cast<const D*>(delegate);
}

template <class R, class... A>
int CallNative(lua_State* L) {
  using D = engine::Delegate<R(A...)>;
  const D& delegate = *static_cast<const D*>(NativeCallableStorage(L));
  return InvokeWith<void, 2, R>(L, TypeList<A...>{}, [&delegate](void*, auto&&... a) -> R {
    return delegate(std::forward<decltype(a)>(a)...);
  });
}
}  // namespace detail

// Adds Sig to the callback signatures of the state that L belongs to.
template <class Sig>
void RegisterCallback(lua_State* L) {
  detail::AddCallbackType(L, typeid(engine::Delegate<Sig>));
}

template <class R, class... A>
struct Stack<engine::Delegate<R(A...)>> {
  using D = engine::Delegate<R(A...)>;
  static bool check(lua_State* L, int i) {
    return detail::IsNil(L, i) || detail::IsCallbackValue(L, i);
  }
  static D get(lua_State* L, int i) {
    if (detail::IsNil(L, i)) return D::NoOp();
    const detail::CallbackSource source = detail::ReadCallbackSource(L, i);
    D delegate = detail::ToDelegate<R, A...>(L, source.function, source.self, true);
    lua_pop(L, source.pushed);
    return delegate;
  }
  static void push(lua_State* L, const D& delegate) {
    if (!delegate || delegate.IsNoOp()) {
      lua_pushnil(L);
      return;
    }
    if (const detail::CallbackEntry* entry =
            detail::FindCallbackIf(L, typeid(D), &detail::SameDelegate<D>, &delegate)) {
      if (entry->hasSelf) detail::PushDelegatePair(L, entry->function, entry->self);
      else entry->function.Push(L);
      return;
    }
    D copy = delegate;
    detail::PushNativeCallable(
        L, &copy, sizeof(D), [](void* p) { static_cast<D*>(p)->~D(); },
        &detail::CallNative<R, A...>,
        [](void* at, void* from) { new (at) D(std::move(*static_cast<D*>(from))); });
  }
  static const char* TypeName() { return "function"; }
};

// ---- events -----------------------------------------------------------------------------------------

namespace detail {
class EventAccess {
 public:
  virtual ~EventAccess() = default;
  virtual void Add(lua_State* L, int function, int self) = 0;
  virtual void Remove(lua_State* L, int function, int self) = 0;
  virtual int Count() const = 0;
};

template <class... A>
class TypedEventAccess final : public EventAccess {
 public:
  explicit TypedEventAccess(engine::Event<A...>* event) : event_(event) {}
  void Add(lua_State* L, int function, int self) override {
    event_->Add(ToDelegate<void, A...>(L, function, self, true));
  }
  void Remove(lua_State* L, int function, int self) override {
    if (auto d = ToDelegate<void, A...>(L, function, self, false)) event_->Remove(d);
  }
  int Count() const override { return static_cast<int>(event_->size()); }

 private:
  engine::Event<A...>* event_;
};

// Event objects: userdata with Add(fn[, self]), Remove(fn[, self]), Count(), `+` and `-`.
void PushEventObject(lua_State* L, std::unique_ptr<EventAccess> access);
bool IsEventObject(lua_State* L, int i);
}  // namespace detail

// An event crosses into Lua as an event object; the event must outlive the Lua state's use of it
// (static events, events of the state itself).
template <class... A>
struct Stack<engine::Event<A...>*> {
  static bool check(lua_State* L, int i) { return detail::IsEventObject(L, i); }
  static void push(lua_State* L, engine::Event<A...>* event) {
    if (!event) lua_pushnil(L);
    else detail::PushEventObject(L, std::make_unique<detail::TypedEventAccess<A...>>(event));
  }
  static const char* TypeName() { return "event"; }
};
template <class... A>
struct Stack<engine::Event<A...>> {
  static void push(lua_State* L, engine::Event<A...>& event) {
    Stack<engine::Event<A...>*>::push(L, &event);
  }
  static const char* TypeName() { return "event"; }
};

}  // namespace qz::lua
