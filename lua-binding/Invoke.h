#pragma once
// The generated lua_CFunctions behind every bound function, method, property and constructor.
//
// A parameter of a bound function is read according to its type:
// - `T` or `const T&` with a conversion (Stack<T>): one Lua argument, checked, converted;
// - `T&` with a conversion (not const): an out-parameter. It takes no Lua argument, starts as T{},
//   and its final value is returned after the function's own result, in parameter order
//   (`bool TryGet(int id, float& x, float& y)` is called as `ok, x, y = TryGet(id)`);
// - `C&` / `const C&` of a registered class: one object argument that must be live and non-nil;
// - `lua_State*`: the calling state, takes no argument;
// - `VarArgs`: every remaining argument.
// Arguments are read left to right with a slot counter. A bad argument raises the usual
// "bad argument #n to 'Class.f' (X expected, got Y)" with the function's registered name. A C++
// exception thrown by the function becomes a Lua error carrying its message (raised after the
// catch block is left); a Lua error raised inside it (a conversion, a Lua function it called) goes
// on unchanged. A `std::tuple` result returns several values. Each parameter kind also tells the
// reference its Lua type (Describe, TypeNameOf). In debug builds every generated function checks
// that it leaves exactly its results on the stack.
#include <cxxabi.h>

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Delegate.h"
#include "lua-binding/FunctionTraits.h"
#include "lua-binding/Stack.h"
#include "lua-binding/Userdata.h"

namespace qz::lua {

// The arguments from a slot to the end, for functions that take a variable number of them.
struct VarArgs {
  lua_State* L = nullptr;
  int first = 1;  // the first slot
  int count = 0;
};

namespace detail {

// Raises the message on top of the stack as a Lua error, prefixed with the caller's position.
[[noreturn]] void RaiseMessage(lua_State* L);
// Aborts with a clear message: a generated function left the wrong number of values (debug builds).
[[noreturn]] void StackImbalance(lua_State* L, int expected, int actual);

// The stack height a generated function starts with; only debug builds look (and pay for it).
inline int StackBase([[maybe_unused]] lua_State* L) {
#ifndef NDEBUG
  return lua_gettop(L);
#else
  return 0;
#endif
}

inline int Balanced([[maybe_unused]] lua_State* L, [[maybe_unused]] int base, int results) {
#ifndef NDEBUG
  if (lua_gettop(L) != base + results) StackImbalance(L, base + results, lua_gettop(L));
#endif
  return results;
}

template <class V>
std::string TypeNameOf();

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsEvent : std::false_type {};
template <class... A>
struct IsEvent<engine::Event<A...>> : std::true_type {
  using Handler = engine::Delegate<void(A...)>;
};

// Containers show their element type: "{string}", "{[string] = number}".
template <class T>
struct ElementName {
  static constexpr bool value = false;
};
template <class T, class A>
struct ElementName<std::vector<T, A>> {
  static constexpr bool value = true;
  static std::string Get() { return "{" + TypeNameOf<T>() + "}"; }
};
template <class T, class A>
struct ElementName<std::deque<T, A>> : ElementName<std::vector<T>> {};
template <class V, class C, class A>
struct ElementName<std::map<std::string, V, C, A>> {
  static constexpr bool value = true;
  static std::string Get() { return "{[string] = " + TypeNameOf<V>() + "}"; }
};

// Callbacks show their signature: "function(string, number) -> Object".
template <class T>
struct CallbackName {
  static constexpr bool value = false;
};
template <class R, class... A>
struct CallbackName<engine::Delegate<R(A...)>> {
  static constexpr bool value = true;
  static std::string Get() {
    std::string s = "function(";
    bool first = true;
    ((s += first ? "" : ", ", s += TypeNameOf<A>(), first = false), ...);
    s += ')';
    if constexpr (!std::is_void_v<R>) s += " -> " + TypeNameOf<R>();
    return s;
  }
};

// The Lua type of a C++ value as the reference shows it.
template <class V>
std::string TypeNameOf() {
  using U = std::remove_cvref_t<V>;
  if constexpr (std::is_void_v<U>) return "";
  else if constexpr (EngineObject<U>) return ClassInfoOf<U>().name;
  else if constexpr (CallbackName<U>::value) return CallbackName<U>::Get();
  else if constexpr (IsEvent<U>::value)
    return "event of " + TypeNameOf<typename IsEvent<U>::Handler>();
  else if constexpr (ElementName<U>::value && !std::is_same_v<U, ByteArray>)
    return ElementName<U>::Get();
  else if constexpr (IsOptional<U>::value) return TypeNameOf<typename U::value_type>() + "?";
  else if constexpr (Convertible<U>) return Stack<U>::TypeName();
  else return ClassInfoOf<U>().name;
}

// ---- parameters -------------------------------------------------------------------------------------

template <class V>
struct ValueArg {
  static constexpr int kOut = 0;
  V value;
  ValueArg(lua_State* L, int& slot) : value(Read<V>(L, slot)) { ++slot; }
  V&& get() { return std::move(value); }
  void PushOut(lua_State*) const {}
  static void Describe(std::vector<std::string>& params, std::vector<std::string>&) {
    params.push_back(TypeNameOf<V>());
  }
};

// A string parameter keeps a view of the Lua string (it stays on the stack for the call) and is
// made a std::string once, at the call: the argument tuple then moves no string around.
template <>
struct ValueArg<std::string> {
  static constexpr int kOut = 0;
  std::string_view value;
  ValueArg(lua_State* L, int& slot) : value(Read<std::string_view>(L, slot)) { ++slot; }
  std::string get() const { return std::string(value); }
  void PushOut(lua_State*) const {}
  static void Describe(std::vector<std::string>& params, std::vector<std::string>&) {
    params.push_back(TypeNameOf<std::string>());
  }
};

template <class V>
struct OutArg {
  static constexpr int kOut = 1;
  V value{};
  OutArg(lua_State*, int&) {}
  V& get() { return value; }
  void PushOut(lua_State* L) const { Stack<V>::push(L, value); }
  static void Describe(std::vector<std::string>&, std::vector<std::string>& outs) {
    outs.push_back(TypeNameOf<V>());
  }
};

template <class C>
struct ObjectArg {
  static constexpr int kOut = 0;
  C* object;
  ObjectArg(lua_State* L, int& slot) : object(SelfOf<C>(L, slot)) { ++slot; }
  C& get() { return *object; }
  void PushOut(lua_State*) const {}
  static void Describe(std::vector<std::string>& params, std::vector<std::string>&) {
    params.push_back(ClassInfoOf<std::remove_cv_t<C>>().name);
  }
};

struct StateArg {
  static constexpr int kOut = 0;
  lua_State* L;
  StateArg(lua_State* state, int&) : L(state) {}
  lua_State* get() { return L; }
  void PushOut(lua_State*) const {}
  static void Describe(std::vector<std::string>&, std::vector<std::string>&) {}
};

struct VarArgsArg {
  static constexpr int kOut = 0;
  VarArgs args;
  VarArgsArg(lua_State* L, int& slot)
      : args{L, slot, lua_gettop(L) >= slot ? lua_gettop(L) - slot + 1 : 0} {
    slot += args.count;
  }
  VarArgs get() { return args; }
  void PushOut(lua_State*) const {}
  static void Describe(std::vector<std::string>& params, std::vector<std::string>&) {
    params.push_back("...");
  }
};

template <class A>
struct SelectArg {
  using V = std::remove_cvref_t<A>;
  using type = ValueArg<V>;
};
template <class A>
  requires(std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>> &&
           Convertible<std::remove_reference_t<A>>)
struct SelectArg<A> {
  using type = OutArg<std::remove_reference_t<A>>;
};
template <class A>
  requires(std::is_reference_v<A> && BoundClass<std::remove_reference_t<A>>)
struct SelectArg<A> {
  using type = ObjectArg<std::remove_reference_t<A>>;
};
template <>
struct SelectArg<lua_State*> {
  using type = StateArg;
};
template <>
struct SelectArg<VarArgs> {
  using type = VarArgsArg;
};

template <class A>
using ArgOf = typename SelectArg<A>::type;

// ---- results ----------------------------------------------------------------------------------------

template <class R>
constexpr int ResultCount() {
  if constexpr (std::is_void_v<R>) return 0;
  else if constexpr (requires { std::tuple_size<std::remove_cvref_t<R>>::value; })
    return static_cast<int>(std::tuple_size_v<std::remove_cvref_t<R>>);
  else return 1;
}

template <class R>
void PushResult(lua_State* L, R&& value) {
  using V = std::remove_cvref_t<R>;
  if constexpr (requires { std::tuple_size<V>::value; }) {
    std::apply([L](const auto&... v) { (PushResult(L, v), ...); }, value);
  } else if constexpr (EngineObject<V> && std::is_reference_v<R>) {
    PushEngine(L, &value);
  } else {
    Stack<V>::push(L, value);
  }
}

// Holds a result between the call (inside the try block) and the push (after it).
template <class R>
struct Stored {
  std::optional<R> value;
  template <class F>
  void Run(F&& f) {
    value.emplace(f());
  }
  void Push(lua_State* L) { PushResult<R&>(L, *value); }
};
template <class R>
struct Stored<R&> {
  R* value = nullptr;
  template <class F>
  void Run(F&& f) {
    value = &f();
  }
  void Push(lua_State* L) { PushResult<R&>(L, *value); }
};
template <>
struct Stored<void> {
  template <class F>
  void Run(F&& f) {
    f();
  }
  void Push(lua_State*) {}
};

// ---- calls ------------------------------------------------------------------------------------------

// Calls F on `self` (void: a static function) with the converted arguments.
template <auto F, class Self, class... P>
decltype(auto) CallTarget(Self* self, P&&... args) {
  using Fn = decltype(F);
  if constexpr (std::is_void_v<Self>) {
    return F(std::forward<P>(args)...);
  } else if constexpr (std::is_member_function_pointer_v<Fn>) {
    return (self->*F)(std::forward<P>(args)...);
  } else if constexpr (std::is_pointer_v<typename Front<typename FunctionTraits<Fn>::Args>::type>) {
    return F(self, std::forward<P>(args)...);  // an extension function taking the object as C*
  } else {
    return F(*self, std::forward<P>(args)...);  // ... or as C&
  }
}

// The generated function: receiver (Self, slot 1) unless void, then parameters from slot kFirst;
// `call(self, args...)` does the work.
template <class Self, int kFirst, class R, class... A, class Call>
int InvokeWith(lua_State* L, TypeList<A...>, Call&& call) {
  [[maybe_unused]] const int base = StackBase(L);
  Self* self = nullptr;
  if constexpr (!std::is_void_v<Self>) self = SelfOf<Self>(L, 1);
  [[maybe_unused]] int slot = kFirst;
  // Braced initialisation evaluates its elements in order: the arguments are read left to right.
  std::tuple<ArgOf<A>...> args{ArgOf<A>(L, slot)...};
  Stored<R> result;
  bool failed = false;
  try {
    std::apply([&](auto&... a) { result.Run([&]() -> R { return call(self, a.get()...); }); },
               args);
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
    failed = true;
  } catch (...) {
    // LuaJIT raises Lua errors as foreign exceptions (no C++ type): a Lua error from inside the
    // function (a conversion, a callback) goes on unwinding to its handler untouched.
    if (!abi::__cxa_current_exception_type()) throw;
    lua_pushliteral(L, "unknown C++ exception");
    failed = true;
  }
  if (failed) RaiseMessage(L);
  result.Push(L);
  int outs = 0;
  std::apply([&](auto&... a) { ((a.PushOut(L), outs += a.kOut), ...); }, args);
  return Balanced(L, base, ResultCount<R>() + outs);
}

template <auto F, class Self, int kFirst, class R, class... A>
int Invoke(lua_State* L, TypeList<A...> params) {
  return InvokeWith<Self, kFirst, R>(L, params, [](Self* self, auto&&... a) -> R {
    return CallTarget<F, Self>(self, std::forward<decltype(a)>(a)...);
  });
}

// A static function: every Lua argument is a parameter.
template <auto F, int kFirst = 1>
int StaticThunk(lua_State* L) {
  using T = FunctionTraits<decltype(F)>;
  return Invoke<F, void, kFirst, typename T::Return>(L, typename T::Args{});
}

// A method of class C: a member function of C (or of a base), or an extension function whose first
// parameter is the object. The receiver is slot 1, parameters start at kFirst.
template <auto F, class C, int kFirst = 2>
int MethodThunk(lua_State* L) {
  using T = FunctionTraits<decltype(F)>;
  if constexpr (T::isMember) {
    using Self = std::conditional_t<std::is_const_v<typename T::Class>, const C, C>;
    return Invoke<F, Self, kFirst, typename T::Return>(L, typename T::Args{});
  } else {
    using First = typename Front<typename T::Args>::type;
    using Self = std::remove_reference_t<std::remove_pointer_t<First>>;
    static_assert(
        std::is_base_of_v<std::remove_cv_t<Self>, C>,
        "an extension method takes the object (C&, const C& or C*) as its first parameter");
    using SelfAsC = std::conditional_t<std::is_const_v<Self>, const C, C>;
    return Invoke<F, SelfAsC, kFirst, typename T::Return>(L,
                                                          typename Front<typename T::Args>::rest{});
  }
}

// The reference's view of a bound function: parameter types (receiver excluded) and results.
template <class Tuple, std::size_t... I>
void TupleTypeNames(std::vector<std::string>& out, std::index_sequence<I...>) {
  (out.push_back(TypeNameOf<std::tuple_element_t<I, Tuple>>()), ...);
}

template <class R, class... A>
void DescribeWith(TypeList<A...>, std::vector<std::string>& params,
                  std::vector<std::string>& results) {
  if constexpr (requires { std::tuple_size<std::remove_cvref_t<R>>::value; }) {
    using Tuple = std::remove_cvref_t<R>;
    TupleTypeNames<Tuple>(results, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
  } else if constexpr (!std::is_void_v<R>) {
    results.push_back(TypeNameOf<R>());
  }
  std::vector<std::string> outs;
  (ArgOf<A>::Describe(params, outs), ...);
  results.insert(results.end(), outs.begin(), outs.end());
}

// A static function, or a method / extension method (its object is not a parameter).
template <auto F, bool kMethod>
void Describe(std::vector<std::string>& params, std::vector<std::string>& results) {
  using T = FunctionTraits<decltype(F)>;
  if constexpr (kMethod && !T::isMember)
    DescribeWith<typename T::Return>(typename Front<typename T::Args>::rest{}, params, results);
  else DescribeWith<typename T::Return>(typename T::Args{}, params, results);
}

// A value of type V (a field, a variable, a constant) as the result of reading it.
template <class V>
void DescribeValue(std::vector<std::string>&, std::vector<std::string>& results) {
  results.push_back(TypeNameOf<V>());
}

template <class M>
struct MemberTraits;
template <class V, class C>
struct MemberTraits<V C::*> {
  using Value = V;
};

// Data members as properties; the setter reads the value from slot 3 (__newindex's third argument).
template <auto M, class C>
int FieldGetter(lua_State* L) {
  [[maybe_unused]] const int base = StackBase(L);
  const C* self = SelfOf<const C>(L, 1);
  PushResult<decltype(self->*M)>(L, self->*M);
  return Balanced(L, base, 1);
}
template <auto M, class C>
int FieldSetter(lua_State* L) {
  using V = std::remove_cv_t<typename MemberTraits<decltype(M)>::Value>;
  C* self = SelfOf<C>(L, 1);
  self->*M = Read<V>(L, 3);
  return 0;
}

// Static variables as properties.
template <auto P>
int VariableGetter(lua_State* L) {
  PushResult<decltype(*P)>(L, *P);
  return 1;
}
template <auto P>
int VariableSetter(lua_State* L) {
  *P = Read<std::remove_cvref_t<decltype(*P)>>(L, 3);
  return 0;
}

// Constructors of framework classes: the new object is owned by the userdata (shared).
template <class T, int kFirst, class... A>
std::shared_ptr<T> Construct(A... args) {
  return std::make_shared<T>(std::forward<A>(args)...);
}
template <class T, int kFirst, class... A>
int ConstructorThunk(lua_State* L) {
  static_assert(!EngineObject<T>,
                "engine objects are created by their factory: use Factory<&Create>()");
  return Invoke<&Construct<T, kFirst, A...>, void, kFirst, std::shared_ptr<T>>(L, TypeList<A...>{});
}

}  // namespace detail
}  // namespace qz::lua
