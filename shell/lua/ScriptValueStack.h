#pragma once
// Lua conversions of the framework's script values (QZUtility/net/ILuaSwitchCaller.h).
//
// Include this right after lua-binding/Binding.h, before anything asks whether ScriptValue converts.
//
// From Lua: nil, booleans, numbers and strings become the plain alternatives (a string is always
// text); a table becomes a handle holding a qz::lua::LuaTable, any other value (function,
// userdata, thread) a handle holding a qz::lua::LuaRef.
// To Lua: the plain alternatives as themselves, bytes as a string (binary-safe), an array or a list
// as a new table, a handle as the value it references (nil when it is not a reference into this
// state).
#include "QZUtility/net/ILuaSwitchCaller.h"
#include "lua-binding/Binding.h"

namespace qz::lua {

template <>
struct Stack<QZ::Framework::ScriptValue> {
  static bool check(lua_State*, int) { return true; }
  static QZ::Framework::ScriptValue get(lua_State* L, int i);
  static void push(lua_State* L, const QZ::Framework::ScriptValue& value);
  static const char* TypeName() { return "value"; }
};

// An array parameter or result: a table (its array part, up to the length border) or nil (null).
template <>
struct Stack<QZ::Framework::ScriptArrayPtr> {
  static bool check(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TTABLE || detail::IsNil(L, i);
  }
  static QZ::Framework::ScriptArrayPtr get(lua_State* L, int i);
  static void push(lua_State* L, const QZ::Framework::ScriptArrayPtr& array);
  static const char* TypeName() { return "table"; }
};

}  // namespace qz::lua
