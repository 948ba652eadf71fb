// The scripts' HTTP calls: HttpRequestAgent (a global class, shell/lua/HttpRequestAgent.h), with
// Post's two forms told apart by their arguments.
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/lua/HttpRequestAgent.h"

namespace qz::lua {
namespace {
using ResponseProcess = HttpRequestAgent::ResponseProcess;

// nil converts to the delegate's no-op, for which the request keeps no body.
ResponseProcess CallbackAt(lua_State* L, int slot) {
  if (!Stack<ResponseProcess>::check(L, slot)) {
    lua_pushfstring(L, "bad argument #%d to 'Post' (function expected, got %s)", slot,
                    luaL_typename(L, slot));
    detail::RaiseMessage(L);
  }
  return Stack<ResponseProcess>::get(L, slot);
}

/*# HttpRequestAgent.Get(url [, responseProcess]) — GET url; responseProcess(ok, text) with (true, body)
    for a 2xx answer, else (false, ""). An empty url logs "参数错误" and calls nothing. */
void Get(lua_State* L, std::string url, VarArgs rest) {
  HttpRequestAgent::Get(url, rest.count >= 1 ? CallbackAt(L, rest.first) : ResponseProcess());
}

/*# HttpRequestAgent.Post(url [, responseProcess]) — POST url without a body.
    HttpRequestAgent.Post(url, dataTable [, responseProcess]) — POST the form encoding of dataTable
    (string keys to string values; anything else, or nil, logs "参数错误" and sends nothing).
    Two arguments are the first form unless the second is a plain table (a delegate pair is a
    callback); three are the second form. */
void Post(lua_State* L, std::string url, VarArgs rest) {
  const int second = rest.first;
  const bool callbackForm =
      rest.count == 0 || (rest.count == 1 && (lua_type(L, second) != LUA_TTABLE ||
                                              detail::IsCallbackValue(L, second)));
  if (callbackForm) {
    HttpRequestAgent::Post(url, rest.count == 1 ? CallbackAt(L, second) : ResponseProcess());
    return;
  }
  ResponseProcess responseProcess = rest.count >= 2 ? CallbackAt(L, second + 1) : ResponseProcess();
  // Not a table (nil, a string, a number): the agent reports it like a dead table reference.
  LuaTable table = lua_type(L, second) == LUA_TTABLE ? LuaTable(L, second) : LuaTable();
  HttpRequestAgent::Post(url, std::move(table), responseProcess);
}
}  // namespace

void OpenFrameworkUpdate(LuaState& state) {
  state.Class<HttpRequestAgent>("HttpRequestAgent").Function<&Get>("Get").Function<&Post>("Post");
}

}  // namespace qz::lua
