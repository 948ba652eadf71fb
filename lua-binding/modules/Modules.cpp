/*
 * Puts the C loaders of the natively linked Lua modules into one table and copies them into
 * `package.preload`, where `require` finds them by name.
 */
#include "lua-binding/modules/Modules.h"

#include <iterator>
#include <lua.hpp>

#include "lua-binding/modules/struct/struct.h"

#include "lua-binding/modules/pb/pb.h"

// Debian's static Lua 5.1 builds; their C API is LuaJIT's.
extern "C" {
// Declared by hand with C linkage, so the linker matches the name alone; the signature must stay
// that of a lua_CFunction.
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace qz::lua {

namespace {

constexpr luaL_Reg kNativeModules[] = {
    {"pb", luaopen_pb},
    {"pb.io", luaopen_pb_io},
    {"pb.conv", luaopen_pb_conv},
    {"pb.buffer", luaopen_pb_buffer},
    {"pb.slice", luaopen_pb_slice},
    {"pb.unsafe", luaopen_pb_unsafe},
    {"struct", luaopen_struct},
    {"lpeg", luaopen_lpeg},
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {"cjson", luaopen_cjson},
    {"cjson.safe", luaopen_cjson_safe},
};

}  // namespace

void OpenNativeModules(lua_State* L) {
  // Non-null: `package` or `preload` is there but not a table.
  if (luaL_findtable(L, LUA_GLOBALSINDEX, "package.preload",
                     static_cast<int>(std::size(kNativeModules))))
    return;
  // luaL_findtable left the preload table on top; each pushed function sits above it, so the table
  // is at -2, and the pop after the loop restores the stack.
  for (const luaL_Reg& module : kNativeModules) {
    lua_pushcfunction(L, module.func);
    lua_setfield(L, -2, module.name);
  }
  lua_pop(L, 1);
}

}  // namespace qz::lua
