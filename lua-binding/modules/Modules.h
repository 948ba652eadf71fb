#pragma once
// The native Lua modules the host opens into every Lua state.

struct lua_State;

namespace qz::lua {

// Registers the native modules as loaders in `package.preload`, so scripts get them with `require`
// and only what a script requires gets loaded:
//   "pb", "pb.io", "pb.conv", "pb.buffer", "pb.slice", "struct", "lpeg", "socket.core",
//   "mime.core", "cjson", "cjson.safe".
// - Call after the standard libraries are open (luaL_openlibs); registering replaces any earlier
//   loader under the same name and loads nothing yet. Without the package library the loaders go
//   into a `package.preload` made for them (nothing can require them); a `package` or `preload`
//   that is not a table gets nothing. Never raises, short of running out of memory.
// - "cjson.safe" is lua-cjson's safe variant: its decode returns nil and a message for bad JSON
//   where "cjson" raises.
// - No remote debugger is opened.
void OpenNativeModules(lua_State* L);

}  // namespace qz::lua
