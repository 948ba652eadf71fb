/*
 * Converts between Lua stack values and std::any in both directions. Reading switches on the Lua
 * type to pick the C++ type to store; pushing asks the std::any for one exact type after another
 * and recurses into arrays and maps. The work for a concrete type is mostly left to that type's
 * own Stack conversion, so this code mainly decides which one applies.
 */
#include "lua-binding/AnyValue.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "lua-binding/Userdata.h"

namespace qz::lua {

std::any Stack<std::any>::get(lua_State* L, int i) {
  switch (lua_type(L, i)) {
    case LUA_TNONE:
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return lua_toboolean(L, i) != 0;
    case LUA_TNUMBER: return static_cast<double>(lua_tonumber(L, i));
    case LUA_TSTRING: return Stack<std::string>::get(L, i);
    case LUA_TTABLE: return LuaTable(L, i);
    case LUA_TFUNCTION: return LuaFunction(L, i);
    default: break;
  }
  if (const detail::Box* box = detail::ToBox(L, i); box && box->kind == detail::BoxKind::Engine)
    return engine::Ref<engine::Object>(Stack<engine::Object*>::get(L, i));
  return LuaRef(L, i);
}

namespace {
template <class T>
bool PushIf(lua_State* L, const std::any& value) {
  // The pointer form of any_cast gives null on a mismatch instead of throwing. It matches the
  // stored type exactly: an int does not answer to double, so each numeric type needs its own
  // PushIf in the chain below.
  const T* v = std::any_cast<T>(&value);
  if (!v) return false;
  Stack<T>::push(L, *v);
  return true;
}
}  // namespace

void Stack<std::any>::push(lua_State* L, const std::any& value) {
  if (!value.has_value()) {
    lua_pushnil(L);
    return;
  }
  if (const auto* ref = std::any_cast<LuaRef>(&value)) {
    ref->Push(L);
    return;
  }
  if (const auto* array = std::any_cast<std::vector<std::any>>(&value)) {
    lua_createtable(L, static_cast<int>(array->size()), 0);
    int k = 0;
    for (const std::any& e : *array) {
      // The recursive push leaves one value on top, which puts the table at -2. An empty element
      // becomes nil, so {1.0, empty, 3.0} sets keys 1 and 3 and leaves 2 a hole.
      push(L, e);
      lua_rawseti(L, -2, ++k);
    }
    return;
  }
  if (const auto* map = std::any_cast<std::map<std::string, std::any>>(&value)) {
    lua_createtable(L, 0, static_cast<int>(map->size()));
    for (const auto& [key, e] : *map) {
      lua_pushlstring(L, key.data(), key.size());
      push(L, e);
      lua_rawset(L, -3);
    }
    return;
  }
  if (PushIf<bool>(L, value) || PushIf<double>(L, value) || PushIf<float>(L, value) ||
      PushIf<int>(L, value) || PushIf<std::int64_t>(L, value) || PushIf<std::uint32_t>(L, value) ||
      PushIf<short>(L, value) || PushIf<std::string>(L, value) ||
      PushIf<std::string_view>(L, value) || PushIf<const char*>(L, value) ||
      PushIf<ByteArray>(L, value) || PushIf<LuaTable>(L, value) || PushIf<LuaFunction>(L, value) ||
      PushIf<engine::Ref<engine::Object>>(L, value) || PushIf<engine::Object*>(L, value))
    return;
  const std::string type = engine::DemangledTypeName(value.type());
  luaL_error(L, "a value of C++ type %s cannot cross into Lua", type.c_str());
}

}  // namespace qz::lua
