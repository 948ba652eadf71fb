/*
 * Raises the argument errors for values that do not convert, and reads and pushes arbitrary text
 * and the two vector types. Vector reads take one named field at a time; vector pushes first
 * create the table with its metatable, then fill it while it stays on top of the stack.
 */
#include "lua-binding/Stack.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lua-binding/Invoke.h"

namespace qz::lua {

namespace detail {

const char kVector2Key = 0;
const char kVector3Key = 0;

void TypeError(lua_State* L, int i, const char* expected) {
  // The message stays on the stack so its text remains alive while ArgError formats it.
  lua_pushfstring(L, "%s expected, got %s", expected, luaL_typename(L, i));
  ArgError(L, i, lua_tostring(L, -1));
}

void ElementError(lua_State* L, int i, const char* expected, int elementIndex, int elementSlot) {
  // The type name is taken before the message is pushed, so a slot of -1 still means the element.
  lua_pushfstring(L, "%s expected in element %d, got %s", expected, elementIndex,
                  luaL_typename(L, elementSlot));
  ArgError(L, i, lua_tostring(L, -1));
}

void PushVectorTable(lua_State* L, const void* metatableKey, int fields) {
  lua_createtable(L, 0, fields);
  lua_pushlightuserdata(L, const_cast<void*>(metatableKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_setmetatable(L, -2);
}

void RaiseMessage(lua_State* L) {
  luaL_where(L, 1);
  // Puts the position below the message, so the concat gives position, then message.
  lua_insert(L, -2);
  lua_concat(L, 2);
  lua_error(L);
  std::abort();
}

void StackImbalance(lua_State* L, int expected, int actual) {
  (void)L;
  std::fprintf(stderr,
               "lua-binding: a bound function left %d values on the Lua stack instead of %d\n",
               actual, expected);
  std::abort();
}

namespace {
float FieldOf(lua_State* L, int table, const char* name) {
  lua_getfield(L, table, name);
  // Only real numbers count: a string "3" reads as 0.
  const float v = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
  lua_pop(L, 1);
  return v;
}
void SetField(lua_State* L, const char* name, float v) {
  lua_pushnumber(L, v);
  lua_setfield(L, -2, name);
}
}  // namespace
}  // namespace detail

AnyText Stack<AnyText>::get(lua_State* L, int i) {
  // Needed because the next push shifts relative slots: -1 would then name the tostring function.
  i = detail::Absolute(L, i);
  lua_getglobal(L, "tostring");
  lua_pushvalue(L, i);
  lua_call(L, 1, 1);
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  // Copied with its length before the pop, after which Lua may collect the string.
  AnyText out{s ? std::string(s, n) : std::string()};
  lua_pop(L, 1);
  return out;
}

engine::Vector2 Stack<engine::Vector2>::get(lua_State* L, int i) {
  i = detail::Absolute(L, i);
  return {detail::FieldOf(L, i, "x"), detail::FieldOf(L, i, "y")};
}

void Stack<engine::Vector2>::push(lua_State* L, engine::Vector2 v) {
  detail::PushVectorTable(L, &detail::kVector2Key, 2);
  detail::SetField(L, "x", v.x);
  detail::SetField(L, "y", v.y);
}

engine::Vector3 Stack<engine::Vector3>::get(lua_State* L, int i) {
  i = detail::Absolute(L, i);
  // For example, {x=1, z=3} gives (1, 0, 3).
  return {detail::FieldOf(L, i, "x"), detail::FieldOf(L, i, "y"), detail::FieldOf(L, i, "z")};
}

void Stack<engine::Vector3>::push(lua_State* L, engine::Vector3 v) {
  detail::PushVectorTable(L, &detail::kVector3Key, 3);
  detail::SetField(L, "x", v.x);
  detail::SetField(L, "y", v.y);
  detail::SetField(L, "z", v.z);
}

}  // namespace qz::lua
