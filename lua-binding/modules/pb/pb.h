// The `pb` Lua module family: protocol buffers for the game scripts (LuaJIT, Lua 5.1 API).
//
// Openers, each returning one module table (the host puts them into package.preload):
// - luaopen_pb        "pb":        schemas (load, loadfile, clear, types, type, fields, field, enum,
//                                   defaults, hook, option), encode/decode of Lua tables, pack/unpack,
//                                   tohex/fromhex/result.
// - luaopen_pb_io     "pb.io":     read([file]), write(...), dump(file, ...): whole-file binary I/O.
// - luaopen_pb_conv   "pb.conv":   32/64-bit integer, zig-zag and float/double bit conversions.
// - luaopen_pb_buffer "pb.buffer": growable byte buffers filled with pack formats.
// - luaopen_pb_slice  "pb.slice":  read cursors over bytes, with nested views for sub-messages.
// - luaopen_pb_unsafe "pb.unsafe": refused: requiring it raises (no decoding from raw pointers).
//
// Contract:
// - Schemas live per lua_State: two states never see each other's types, options or hooks; closing
//   the state frees them. Opening the modules twice in one state shares one schema set.
// - Every error (malformed bytes, wrong value types, unknown types, bad formats) is raised as a Lua
//   error with a message naming the function, the field path and the byte position; no input
//   crashes the process. Errors are raised only after all C++ state of the call is released, so the
//   module is safe with LuaJIT builds that unwind with longjmp.
// - The formats, options and 64-bit integer rules are described in docs/lua-modules.md.
#pragma once

#include <lua.hpp>

extern "C" {
int luaopen_pb(lua_State* L);
int luaopen_pb_io(lua_State* L);
int luaopen_pb_conv(lua_State* L);
int luaopen_pb_buffer(lua_State* L);
int luaopen_pb_slice(lua_State* L);
int luaopen_pb_unsafe(lua_State* L);
}
