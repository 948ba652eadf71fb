#pragma once
// Conversions between C++ values and the Lua stack: one traits class per C++ type.
//
// Stack<T> has three operations and a name:
// - check(L, i): true when the Lua value at slot i converts to T. Nil counts for types that have an
//   empty value (strings: "", arrays and maps: empty, references and pointers: empty/null,
//   callbacks: the shared no-op). Numbers are never read from strings, nor strings from tables.
// - get(L, i): the value; call it only after check(L, i) said true. Containers check their
//   elements while reading and raise a Lua error naming the bad element.
// - push(L, v): pushes exactly one Lua value.
// - TypeName(): what argument errors say was expected ("number", "GameObject", ...).
// A type without a specialisation does not compile: there is no silent fallback.
//
// This header has the plain value types (numbers, bools, enums, strings, byte arrays, arrays, maps,
// 2D/3D vectors). Objects, references and callbacks add theirs in their own headers; include
// "lua-binding/Binding.h" to get every conversion.
#include <lua.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace qz::lua {

template <class T>
struct Stack;

// Bytes that cross as a Lua string, binary-safe in both directions (zero bytes included).
using ByteArray = std::vector<std::uint8_t>;

// A parameter that takes any Lua value as text, the way Lua's tostring writes it (nil -> "nil").
struct AnyText {
  std::string text;
};

// True when Stack<T> is defined, i.e. T crosses the stack by value.
template <class T>
concept Convertible = requires { Stack<T>::check; };

namespace detail {
// Argument errors name the bound function as registered ("QZ.Framework.Common.Log",
// "GameObject.SetActive"; a property as "Class.name"), whatever name the call site used; a function
// the binding did not register keeps Lua's own name. Method calls (obj:F()) count from the first
// argument after the object, as Lua does.
// Raises "bad argument #i to 'f' (message)". Never returns.
[[noreturn]] void ArgError(lua_State* L, int i, const char* message);
// The registered name of the running bound function ("?" when unknown), for other errors.
std::string CurrentFunctionName(lua_State* L);
// Raises "bad argument #i to 'f' (expected expected, got <type>)". Never returns.
[[noreturn]] void TypeError(lua_State* L, int i, const char* expected);
// Raises "bad argument #i to 'f' (<what> expected in element <key>, got <type>)".
[[noreturn]] void ElementError(lua_State* L, int i, const char* expected, int elementIndex,
                               int elementSlot);
// Sets up a fresh table from the registry-held metatable `key` (Vector2, Vector3).
void PushVectorTable(lua_State* L, const void* metatableKey, int fields);
extern const char kVector2Key;
extern const char kVector3Key;

inline bool IsNil(lua_State* L, int i) { return lua_type(L, i) <= LUA_TNIL; }  // none or nil
inline int Absolute(lua_State* L, int i) {
  return i > 0 || i <= LUA_REGISTRYINDEX ? i : lua_gettop(L) + i + 1;
}
}  // namespace detail

// Reads slot i as T or raises the argument error.
template <class T>
T Read(lua_State* L, int i) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    // One API call in the usual case: lua_tolstring gives strings and numbers (as their text) and
    // null for the rest, where the type decides between nil (the empty string) and the error.
    size_t n = 0;
    if (const char* s = lua_tolstring(L, i, &n)) return T(s, n);
    if (!detail::IsNil(L, i)) detail::TypeError(L, i, Stack<T>::TypeName());
    return T();
  } else {
    if (!Stack<T>::check(L, i)) detail::TypeError(L, i, Stack<T>::TypeName());
    return Stack<T>::get(L, i);
  }
}

template <class T>
void Push(lua_State* L, const T& value) {
  Stack<T>::push(L, value);
}

// ---- numbers, bools, enums ------------------------------------------------------------------------

// Integers truncate toward zero (1.9 -> 1); every number is a double on the Lua side, so 64-bit
// values beyond 2^53 lose their low bits.
template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
struct Stack<T> {
  static bool check(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T get(lua_State* L, int i) {
    if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(lua_tointeger(L, i));
    } else {
      return static_cast<T>(lua_tonumber(L, i));
    }
  }
  static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static const char* TypeName() { return "number"; }
};

// Nil reads as false, so an omitted flag is off.
template <>
struct Stack<bool> {
  static bool check(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TBOOLEAN || detail::IsNil(L, i);
  }
  static bool get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
  static void push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
  static const char* TypeName() { return "boolean"; }
};

// Enumerations cross as their underlying number.
template <class T>
  requires std::is_enum_v<T>
struct Stack<T> {
  using U = std::underlying_type_t<T>;
  static bool check(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T get(lua_State* L, int i) { return static_cast<T>(static_cast<U>(lua_tointeger(L, i))); }
  static void push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v)));
  }
  static const char* TypeName() { return "number"; }
};

// An optional parameter: nil (or nothing) reads as empty, anything else as T. Empty pushes nil.
template <class T>
struct Stack<std::optional<T>> {
  static bool check(lua_State* L, int i) { return detail::IsNil(L, i) || Stack<T>::check(L, i); }
  static std::optional<T> get(lua_State* L, int i) {
    if (detail::IsNil(L, i)) return std::nullopt;
    return Stack<T>::get(L, i);
  }
  static void push(lua_State* L, const std::optional<T>& v) {
    if (v) Stack<T>::push(L, *v);
    else lua_pushnil(L);
  }
  static const char* TypeName() { return Stack<T>::TypeName(); }
};

// ---- strings ----------------------------------------------------------------------------------------

// Strings accept Lua strings and numbers (as Lua writes them) and nil (the empty string: the
// framework's "null or empty" argument checks then apply).
template <>
struct Stack<std::string> {
  static bool check(lua_State* L, int i) {
    const int t = lua_type(L, i);
    return t == LUA_TSTRING || t == LUA_TNUMBER || t <= LUA_TNIL;
  }
  static std::string get(lua_State* L, int i) {
    size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    return s ? std::string(s, n) : std::string();
  }
  static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static const char* TypeName() { return "string"; }
};

// A view into the Lua string itself: valid while the value stays on the stack (for an argument,
// until the bound function returns).
template <>
struct Stack<std::string_view> {
  static bool check(lua_State* L, int i) { return Stack<std::string>::check(L, i); }
  static std::string_view get(lua_State* L, int i) {
    size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    return s ? std::string_view(s, n) : std::string_view();
  }
  static void push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static const char* TypeName() { return "string"; }
};

// Nil reads as a null pointer; pushing a null pointer pushes nil.
template <>
struct Stack<const char*> {
  static bool check(lua_State* L, int i) { return Stack<std::string>::check(L, i); }
  static const char* get(lua_State* L, int i) { return lua_tostring(L, i); }
  static void push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v);
    else lua_pushnil(L);
  }
  static const char* TypeName() { return "string"; }
};

template <>
struct Stack<AnyText> {
  static bool check(lua_State*, int) { return true; }
  static AnyText get(lua_State* L, int i);
  static void push(lua_State* L, const AnyText& v) {
    lua_pushlstring(L, v.text.data(), v.text.size());
  }
  static const char* TypeName() { return "value"; }
};

template <>
struct Stack<ByteArray> {
  static bool check(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TSTRING || detail::IsNil(L, i);
  }
  static ByteArray get(lua_State* L, int i) {
    size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    if (!s) return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s);
    return ByteArray(bytes, bytes + n);
  }
  static void push(lua_State* L, const ByteArray& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
  static const char* TypeName() { return "string"; }
};

// ---- arrays and maps --------------------------------------------------------------------------------

// Sequences cross as Lua arrays (1-based, up to the length operator's border). Nil reads as empty.
template <class Seq>
struct SequenceStack {
  using Element = typename Seq::value_type;
  static bool check(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TTABLE || detail::IsNil(L, i);
  }
  static Seq get(lua_State* L, int i) {
    Seq out;
    if (detail::IsNil(L, i)) return out;
    i = detail::Absolute(L, i);
    const int n = static_cast<int>(lua_objlen(L, i));
    if constexpr (requires { out.reserve(n); }) out.reserve(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      if (!Stack<Element>::check(L, -1))
        detail::ElementError(L, i, Stack<Element>::TypeName(), k, -1);
      out.push_back(Stack<Element>::get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void push(lua_State* L, const Seq& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    int k = 0;
    for (const auto& e : v) {
      Stack<Element>::push(L, e);
      lua_rawseti(L, -2, ++k);
    }
  }
  static const char* TypeName() { return "table"; }
};

template <class T, class A>
struct Stack<std::vector<T, A>> : SequenceStack<std::vector<T, A>> {};
template <class T, class A>
struct Stack<std::deque<T, A>> : SequenceStack<std::deque<T, A>> {};

// String-keyed maps cross as Lua tables with string keys. Reading skips nothing: a key that is not
// a string, or a value that does not convert, raises an error.
template <class Map>
struct StringMapStack {
  using Value = typename Map::mapped_type;
  static bool check(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TTABLE || detail::IsNil(L, i);
  }
  static Map get(lua_State* L, int i) {
    Map out;
    if (detail::IsNil(L, i)) return out;
    i = detail::Absolute(L, i);
    lua_pushnil(L);
    while (lua_next(L, i) != 0) {
      // lua_tolstring on a number key would turn it into a string in place and break lua_next.
      if (lua_type(L, -2) != LUA_TSTRING) detail::TypeError(L, i, "table with string keys");
      if (!Stack<Value>::check(L, -1)) detail::TypeError(L, i, Stack<Value>::TypeName());
      size_t n = 0;
      const char* key = lua_tolstring(L, -2, &n);
      out.insert_or_assign(std::string(key, n), Stack<Value>::get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void push(lua_State* L, const Map& v) {
    lua_createtable(L, 0, static_cast<int>(v.size()));
    for (const auto& [key, value] : v) {
      lua_pushlstring(L, key.data(), key.size());
      Stack<Value>::push(L, value);
      lua_rawset(L, -3);
    }
  }
  static const char* TypeName() { return "table"; }
};

template <class V, class C, class A>
struct Stack<std::map<std::string, V, C, A>> : StringMapStack<std::map<std::string, V, C, A>> {};
template <class V, class H, class E, class A>
struct Stack<std::unordered_map<std::string, V, H, E, A>>
    : StringMapStack<std::unordered_map<std::string, V, H, E, A>> {};

// ---- 2D / 3D vectors --------------------------------------------------------------------------------

// Vectors cross as tables {x=, y=[, z=]} with the Vector2 / Vector3 metatables of the start-up
// script; any table with those fields reads (a missing field is 0).
template <>
struct Stack<engine::Vector2> {
  static bool check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static engine::Vector2 get(lua_State* L, int i);
  static void push(lua_State* L, engine::Vector2 v);
  static const char* TypeName() { return "Vector2"; }
};

template <>
struct Stack<engine::Vector3> {
  static bool check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static engine::Vector3 get(lua_State* L, int i);
  static void push(lua_State* L, engine::Vector3 v);
  static const char* TypeName() { return "Vector3"; }
};

}  // namespace qz::lua
