#pragma once
// The engine's small value types that cross as Lua tables, beside the binding's own Vector2 and
// Vector3 (lua-binding/Stack.h): Quaternion {x, y, z, w}, Color {r, g, b, a} and Rect {x, y, width,
// height}. Pushed tables carry the metatables that engine/Math.cpp installs (Quaternion, Color,
// Rect); any table with those fields reads (a missing field is 0, a missing w or a is 1).
// Include this before Binding.h users that pass these types, so every conversion sees it.
#include "engine/core/Math.h"
#include "lua-binding/Stack.h"

namespace qz::lua {

namespace detail {
extern const char kQuaternionKey;
extern const char kColorKey;
extern const char kRectKey;
}  // namespace detail

template <>
struct Stack<engine::Quaternion> {
  static bool check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static engine::Quaternion get(lua_State* L, int i);
  static void push(lua_State* L, engine::Quaternion q);
  static const char* TypeName() { return "Quaternion"; }
};

template <>
struct Stack<engine::Color> {
  static bool check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static engine::Color get(lua_State* L, int i);
  static void push(lua_State* L, engine::Color c);
  static const char* TypeName() { return "Color"; }
};

template <>
struct Stack<engine::Rect> {
  static bool check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static engine::Rect get(lua_State* L, int i);
  static void push(lua_State* L, engine::Rect r);
  static const char* TypeName() { return "Rect"; }
};

}  // namespace qz::lua
