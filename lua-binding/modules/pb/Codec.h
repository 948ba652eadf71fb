// Encoding Lua tables to protocol-buffer bytes and back, walking the schema's MessageInfo tables and
// the Lua values directly (no intermediate message objects).
#pragma once

#include <string>
#include <string_view>

#include <lua.hpp>

#include "lua-binding/modules/pb/LuaSupport.h"

namespace qz::lua::pb {

// - Encode appends the message at stack `index` (a table) to `out`; fields in number order, unknown
//   keys ignored, proto3 scalars packed. Throws Error naming the field path.
// - Decode reads `data` as `info` into the table at stack `tableIndex` (0: a new table) and leaves
//   the message on top of the stack: the table, or what its type's hook returned. Throws Error with
//   the field path and byte position; the stack above the caller's top is then unspecified.
// - Both mark the state busy while they run (hooks run inside decode).
void Encode(lua_State* L, State& state, const MessageInfo& info, int index, std::string& out);
void Decode(lua_State* L, State& state, const MessageInfo& info, std::string_view data,
            int tableIndex);

// Pushes a new table with the default of every singular scalar and enum field outside oneofs.
void PushDefaults(lua_State* L, const Options& options, const MessageInfo& info);
// Pushes a field's declared or zero default; nil for messages and repeated fields.
void PushFieldDefault(lua_State* L, const Options& options, const FieldInfo& field);
// The name scripts see for a field's type: "int32", "string", ".pkg.Msg", ...
std::string FieldTypeName(const FieldInfo& field);

}  // namespace qz::lua::pb
