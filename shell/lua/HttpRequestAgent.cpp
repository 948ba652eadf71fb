/*
 * Forwards the scripts' GET and POST calls to HttpRequest. The table form of Post copies the Lua
 * table into a C++ map through ReadStringMap, gives up its table reference, and sends only when
 * every key and value was a string.
 */
#include "shell/lua/HttpRequestAgent.h"

#include <lua.hpp>

#include "QZFramework/update/HttpRequest.h"
#include "QZUtility/log/Common.h"

namespace {
using QZ::Framework::Common;
using QZ::Framework::HttpRequest;
}  // namespace

void HttpRequestAgent::Get(const std::string& url, const ResponseProcess& responseProcess) {
  HttpRequest::Get(url, responseProcess);
}

void HttpRequestAgent::Post(const std::string& url, const ResponseProcess& responseProcess) {
  HttpRequest::Post(url, responseProcess);
}

void HttpRequestAgent::Post(const std::string& url, qz::lua::LuaTable dataTable,
                            const ResponseProcess& responseProcess) {
  auto data = ReadStringMap(dataTable);
  // Released before the check so that the refused path drops the reference too; data already holds
  // its own copies of the strings.
  dataTable.Dispose();
  if (!data) return Common::LogError("参数错误");
  HttpRequest::Post(url, *data, responseProcess);
}

std::optional<std::map<std::string, std::string>> HttpRequestAgent::ReadStringMap(
    const qz::lua::LuaTable& table) {
  lua_State* L = table.valid() ? table.state() : nullptr;
  if (!L) return std::nullopt;
  const int top = lua_gettop(L);
  table.Push(L);
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return std::nullopt;
  }
  std::map<std::string, std::string> out;
  bool ok = true;
  // The nil key starts the walk. Each round pops only the value, because lua_next needs the
  // previous key on top. An empty table gives an empty map, not nullopt.
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    // lua_type, not lua_isstring: numbers are not strings here, and converting a key in place
    // would break lua_next.
    if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TSTRING) {
      ok = false;
      break;
    }
    size_t keyLength = 0, valueLength = 0;
    const char* key = lua_tolstring(L, -2, &keyLength);
    const char* value = lua_tolstring(L, -1, &valueLength);
    out.insert_or_assign(std::string(key, keyLength), std::string(value, valueLength));
    lua_pop(L, 1);
  }
  lua_settop(L, top);
  if (!ok) return std::nullopt;
  return out;
}
