#pragma once
// The `struct` Lua module: packs Lua numbers and strings into binary strings and back.
// Format language: lua-binding/modules/struct/StructFormat.h; Lua API: docs/lua-modules.md.

struct lua_State;

// Lua module entry (a lua_CFunction, for `package.preload` or a direct call).
// - Pushes the module table {pack, unpack, size} and returns 1.
// - Follows the Lua 5.1 module convention that scripts rely on: the table is also stored as the
//   global `struct` and in `package.loaded.struct`; opening it again reuses that table.
extern "C" int luaopen_struct(lua_State* L);
