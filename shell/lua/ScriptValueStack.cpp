/*
 * Converts between Lua stack slots and the framework's ScriptValue variant, in both directions.
 * Reading copies plain values out and wraps tables, functions and other reference types in a
 * handle; pushing visits the variant and sends handles, arrays and lists to the helpers above it.
 * Nested arrays recurse through Stack<ScriptValue>::push. A value that cannot be pushed becomes
 * nil instead of being skipped, so the table-building loops find one value to store per element.
 */
#include "shell/lua/ScriptValueStack.h"

#include <any>
#include <memory>
#include <string>

namespace qz::lua {

using QZ::Framework::ScriptArray;
using QZ::Framework::ScriptArrayPtr;
using QZ::Framework::ScriptBytes;
using QZ::Framework::ScriptHandle;
using QZ::Framework::ScriptList;
using QZ::Framework::ScriptListPtr;
using QZ::Framework::ScriptValue;

namespace {

// The reference inside a handle, when it is one of ours.
const LuaRef* RefOf(const ScriptHandle& handle) {
  // any_cast matches the exact stored type, never a base class, so each reference type needs its
  // own try. Other contents give null.
  if (const auto* t = std::any_cast<LuaTable>(&handle.value)) return t;
  if (const auto* f = std::any_cast<LuaFunction>(&handle.value)) return f;
  return std::any_cast<LuaRef>(&handle.value);
}

void PushHandle(lua_State* L, const ScriptHandle& handle) {
  const LuaRef* ref = RefOf(handle);
  LuaState* state = LuaState::From(L);
  // A reference into another (or a closed) state cannot be pushed here.
  if (!ref || !state || ref->state() != state->L()) {
    lua_pushnil(L);
    return;
  }
  ref->Push(L);
}

void PushArray(lua_State* L, const ScriptArrayPtr& array) {
  // Each nesting level takes two slots; a structure too deep for the stack reads as nil rather
  // than raising outside a protected call.
  if (!array || !lua_checkstack(L, 2)) {
    lua_pushnil(L);
    return;
  }
  lua_createtable(L, static_cast<int>(array->size()), 0);
  // Incremented before each store, so the first element lands at Lua index 1. lua_rawseti pops the
  // element, leaving the table on top; a nil element leaves a hole but does not shift its
  // successors.
  int k = 0;
  for (const ScriptValue& element : *array) {
    Stack<ScriptValue>::push(L, element);
    lua_rawseti(L, -2, ++k);
  }
}

void PushList(lua_State* L, const ScriptListPtr& list) {
  if (!list || !lua_checkstack(L, 2)) {
    lua_pushnil(L);
    return;
  }
  const ScriptList& l = *list;
  lua_createtable(L, static_cast<int>(l.size()), 0);
  for (size_t i = 0; i < l.size(); ++i) {
    switch (l.kind(i)) {
      case ScriptList::Kind::Number: lua_pushnumber(L, l.number(i)); break;
      case ScriptList::Kind::Text: {
        const std::string_view t = l.text(i);
        lua_pushlstring(L, t.data(), t.size());
        break;
      }
      // Any other kind still uses up its index, as nil, so later elements keep their positions.
      default: lua_pushnil(L);
    }
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

}  // namespace

ScriptValue Stack<ScriptValue>::get(lua_State* L, int i) {
  // Switches on the actual type, so the string "12" stays text although Lua could convert it to a
  // number.
  switch (lua_type(L, i)) {
    case LUA_TNONE:
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return ScriptValue(lua_toboolean(L, i) != 0);
    case LUA_TNUMBER: return ScriptValue(static_cast<double>(lua_tonumber(L, i)));
    case LUA_TSTRING: {
      // The explicit length keeps embedded zero bytes.
      size_t n = 0;
      const char* s = lua_tolstring(L, i, &n);
      return ScriptValue(std::string(s, n));
    }
    case LUA_TTABLE: return ScriptValue(ScriptHandle{LuaTable(L, i)});
    default: return ScriptValue(ScriptHandle{LuaRef(L, i)});
  }
}

void Stack<ScriptValue>::push(lua_State* L, const ScriptValue& value) {
  struct Visitor {
    lua_State* L;
    void operator()(std::monostate) const { lua_pushnil(L); }
    void operator()(bool b) const { lua_pushboolean(L, b ? 1 : 0); }
    void operator()(double d) const { lua_pushnumber(L, d); }
    void operator()(const std::string& s) const { lua_pushlstring(L, s.data(), s.size()); }
    // Lua has one string type, so bytes pushed here read back through get as text.
    void operator()(const ScriptBytes& b) const {
      lua_pushlstring(L, reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
    }
    void operator()(const ScriptArrayPtr& a) const { PushArray(L, a); }
    void operator()(const ScriptHandle& h) const { PushHandle(L, h); }
    void operator()(const ScriptListPtr& l) const { PushList(L, l); }
  };
  std::visit(Visitor{L}, value.value);
}

ScriptArrayPtr Stack<ScriptArrayPtr>::get(lua_State* L, int i) {
  // Nil maps to a null pointer and back, which keeps it distinct from an empty table.
  if (detail::IsNil(L, i)) return nullptr;
  return std::make_shared<const ScriptArray>(Stack<ScriptArray>::get(L, i));
}

void Stack<ScriptArrayPtr>::push(lua_State* L, const ScriptArrayPtr& array) { PushArray(L, array); }

}  // namespace qz::lua
