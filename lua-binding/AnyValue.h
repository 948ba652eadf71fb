#pragma once
// "Object" values: std::any as the framework's Lua-free stand-in for any script value (hooks that
// pass script data through C++ untouched: string->object maps, byte array -> object, ...).
//
// Lua to C++: nil -> empty; boolean -> bool; number -> double; string -> std::string; table ->
// LuaTable; function -> LuaFunction; an engine object -> engine::Ref<engine::Object>; anything else
// (framework objects, coroutines, light userdata) -> LuaRef, which pushes back the same value.
// C++ to Lua: the same types back, plus the integer and float types, const char*, std::string_view,
// ByteArray (a string), std::vector<std::any> (an array) and std::map<std::string, std::any> (a
// table). Any other type raises a Lua error naming it: nothing is silently dropped.
#include <any>

#include "lua-binding/LuaRef.h"
#include "lua-binding/Stack.h"

namespace qz::lua {

template <>
struct Stack<std::any> {
  static bool check(lua_State*, int) { return true; }
  static std::any get(lua_State* L, int i);
  static void push(lua_State* L, const std::any& value);
  static const char* TypeName() { return "any"; }
};

}  // namespace qz::lua
