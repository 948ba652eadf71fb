// The `pb` module itself (schemas, encode/decode, pack/unpack, hex) and the small `pb.io` and
// `pb.conv` modules.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "lua-binding/modules/pb/Codec.h"
#include "lua-binding/modules/pb/LuaSupport.h"
#include "lua-binding/modules/pb/pb.h"

namespace qz::lua::pb {

namespace {

// The current state (pb.state swaps it): every pb.* function carries the CurrentState as upvalue 1.
State& Self(lua_State* L) {
  return *static_cast<CurrentState*>(lua_touserdata(L, lua_upvalueindex(1)))->state;
}

std::string_view TypeKey(std::string_view name) {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  return name;
}

const MessageInfo& CheckMessage(lua_State* L, int arg) {
  const std::string_view name = CheckString(L, arg);
  const MessageInfo* info = Self(L).schema.FindMessage(name);
  if (info == nullptr) throw Error("type '" + std::string(name) + "' does not exist");
  return *info;
}

void RequireIdle(lua_State* L) {
  if (Self(L).busy > 0)
    throw Error("schemas cannot change while encode or decode runs (in a hook)");
}

// Default metatables depend on options, defaults tables and schemas: dropped whenever one changes.
void DropMetatables(lua_State* L) {
  PushEnv(L);
  lua_newtable(L);
  lua_rawseti(L, -2, static_cast<int>(EnvSlot::Metatables));
  lua_pop(L, 1);
}

// Bytes that a hook cannot change or free while decode reads them: buffers and slices are copied
// into a string that replaces the argument.
std::string_view StableBytes(lua_State* L, int arg) {
  const std::string_view bytes = CheckBytes(L, arg);
  if (lua_type(L, arg) == LUA_TSTRING) return bytes;
  lua_pushlstring(L, bytes.data(), bytes.size());
  lua_replace(L, arg);
  return CheckString(L, arg);
}

int LoadBytes(lua_State* L, std::string_view data) {
  RequireIdle(L);
  const Schema::LoadResult result = Self(L).schema.Load(data);
  if (result.ok) DropMetatables(L);
  lua_pushboolean(L, result.ok);
  lua_pushnumber(L, static_cast<lua_Number>(result.position));
  if (result.ok) return 2;
  lua_pushlstring(L, result.message.data(), result.message.size());
  return 3;
}

/*# load a serialized FileDescriptorSet
 * @name pb.load
 * @param data [string|pb.Buffer|pb.Slice] the set, as protoc --descriptor_set_out writes it
 * @return [boolean] true when every file built; [number] #data + 1, or the 1-based position of the
 * file entry that failed; [string] on failure, why
 * Loads accumulate; a file replaces a loaded one of the same name; a failed load changes nothing.
 * Raises inside a hook (schemas must not change while a decode runs).
 */
int Load(lua_State* L) { return LoadBytes(L, CheckBytes(L, 1)); }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads a whole file (stdin when path is empty); false with `error` set when it cannot.
bool ReadAll(const std::string& path, std::string& bytes, std::string& error) {
  File owned(path.empty() ? nullptr : std::fopen(path.c_str(), "rb"));
  std::FILE* file = path.empty() ? stdin : owned.get();
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::array<char, 16384> chunk{};
  for (;;) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
    bytes.append(chunk.data(), n);
    if (n < chunk.size()) break;
  }
  if (std::ferror(file)) {
    error = (path.empty() ? std::string("stdin") : path) + ": read error";
    return false;
  }
  return true;
}

/*# load a FileDescriptorSet from a file
 * @name pb.loadfile
 * @param path [string]
 * @return as pb.load; an unreadable file gives false, 0 and the reason
 */
int LoadFile(lua_State* L) {
  const std::string path(CheckString(L, 1));
  std::string bytes;
  std::string error;
  if (!ReadAll(path, bytes, error)) {
    lua_pushboolean(L, false);
    lua_pushnumber(L, 0);
    lua_pushlstring(L, error.data(), error.size());
    return 3;
  }
  return LoadBytes(L, bytes);
}

/*# encode a table as a message
 * @name pb.encode
 * @param type [string] message type name, with or without the leading dot
 * @param table [table]
 * @param [buffer] [pb.Buffer] when given: the bytes are appended to it
 * @return [string|pb.Buffer] the bytes, fields in number order; or the buffer given
 * Raises on unknown types and on values that do not fit their fields, naming the field path (a
 * buffer is then left as it was).
 */
int EncodeFn(lua_State* L) {
  const MessageInfo& info = CheckMessage(L, 1);
  CheckTable(L, 2);
  if (!lua_isnoneornil(L, 3)) {
    auto* buffer = static_cast<LuaBuffer*>(luaL_testudata(L, 3, kBufferType));
    if (buffer == nullptr) TypeError(L, 3, kBufferType);
    std::string out;
    Encode(L, Self(L), info, 2, out);  // a hook may touch the buffer: appended only at the end
    buffer->bytes += out;
    lua_settop(L, 3);
    return 1;
  }
  std::string out;
  Encode(L, Self(L), info, 2, out);
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

/*# decode a message into a table
 * @name pb.decode
 * @param type [string] message type name
 * @param [data] [string|pb.Buffer|pb.Slice] the bytes (nil: an empty message)
 * @param [table] [table] filled instead of a new table (repeated fields append)
 * @return [table] the message, or what the type's hook returned
 * Raises on malformed bytes with the field path and byte position.
 */
int DecodeFn(lua_State* L) {
  const MessageInfo& info = CheckMessage(L, 1);
  const std::string_view data = lua_isnoneornil(L, 2) ? std::string_view() : StableBytes(L, 2);
  int table = 0;
  if (!lua_isnoneornil(L, 3)) {
    CheckTable(L, 3);
    table = 3;
  }
  Decode(L, Self(L), info, data, table);
  return 1;
}

/*# forget schemas, one type or one field
 * @name pb.clear
 * @param [type] [string] without it: every schema, hook and defaults table goes
 * @param [field] [string|number] with it: only this field (or extension) of `type` goes, by name or
 * number; without it `type` is hidden from lookups (and loses its hook and defaults)
 * Unknown types and fields are ignored. Raises inside a hook.
 */
int ClearFn(lua_State* L) {
  RequireIdle(L);
  State& state = Self(L);
  if (lua_isnoneornil(L, 1)) {
    state.schema.Clear();
    state.mapMetatable = state.arrayMetatable = false;
    PushEnv(L);
    for (int slot = 1; slot <= kEnvTables; ++slot) {
      lua_newtable(L);
      lua_rawseti(L, -2, slot);
    }
    for (const EnvSlot slot : {EnvSlot::MapMetatable, EnvSlot::ArrayMetatable}) {
      lua_pushnil(L);
      lua_rawseti(L, -2, static_cast<int>(slot));
    }
    return 0;
  }
  const std::string_view name = TypeKey(CheckString(L, 1));
  if (!lua_isnoneornil(L, 2)) {
    const bool byNumber = lua_type(L, 2) == LUA_TNUMBER;
    const std::string_view field = byNumber ? std::string_view() : CheckString(L, 2);
    if (state.schema.RemoveField(name, field, byNumber ? CheckInteger(L, 2) : 0)) DropMetatables(L);
    return 0;
  }
  state.schema.Hide(name);
  state.schema.SetEncodeHooked(std::string(name), false);
  for (const EnvSlot slot : {EnvSlot::Hooks, EnvSlot::UserDefaults, EnvSlot::EncodeHooks}) {
    PushEnvTable(L, slot);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  DropMetatables(L);
  return 0;
}

/*# save, swap or restore the whole module state (schemas, options, hooks, defaults)
 * @name pb.state
 * @param [state] [pb.State|nil] when given: becomes the current state (nil: a new, empty one)
 * @return [pb.State] without an argument the current state; with one, the state it replaced
 * Raises inside a hook and for a value that is not a state.
 */
int StateFn(lua_State* L) {
  if (lua_gettop(L) == 0) {
    PushStateObject(L);
    return 1;
  }
  RequireIdle(L);
  lua_settop(L, 1);
  if (lua_isnil(L, 1)) {
    PushNewState(L);
    lua_replace(L, 1);
  } else if (luaL_testudata(L, 1, kStateType) == nullptr) {
    TypeError(L, 1, "pb.State or nil");
  }
  PushStateObject(L);
  SetStateObject(L, 1);
  return 1;
}

// The stateless step: the type after `previous` (nil: the first).
int TypesNext(lua_State* L) {
  Schema& schema = Self(L).schema;
  const std::vector<Schema::TypeEntry>& types = schema.Types();
  std::size_t next = 0;
  if (!lua_isnoneornil(L, 2)) {
    const int at = schema.TypeIndex(CheckString(L, 2));
    if (at < 0) return 0;
    next = static_cast<std::size_t>(at) + 1;
  }
  if (next >= types.size()) return 0;
  const Schema::TypeEntry& type = types[next];
  lua_pushlstring(L, type.name.data(), type.name.size());
  lua_pushlstring(L, type.basename.data(), type.basename.size());
  lua_pushstring(L, type.kind);
  return 3;
}

/*# iterate over the loaded types
 * @name pb.types
 * @return [function] a stateless iterator (with nil, nil) giving name (with leading dot), basename,
 * kind ("message", "enum", "map"); it goes on from the name it is given
 */
int TypesFn(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushcclosure(L, (Guarded<"pb.types", TypesNext>), 1);
  lua_pushnil(L);
  lua_pushnil(L);
  return 3;
}

/*# look a type up
 * @name pb.type
 * @param name [string]
 * @return [string] full name, [string] basename, [string] kind; nil when unknown
 */
int TypeFn(lua_State* L) {
  State& state = Self(L);
  const std::string_view name = CheckString(L, 1);
  if (const MessageInfo* info = state.schema.FindMessage(name)) {
    lua_pushlstring(L, info->name.data(), info->name.size());
    lua_pushstring(L, info->desc->name().c_str());
    lua_pushstring(L, info->mapEntry ? "map" : "message");
    return 3;
  }
  if (const gpb::EnumDescriptor* e = state.schema.FindEnum(name)) {
    lua_pushstring(L, ("." + e->full_name()).c_str());
    lua_pushstring(L, e->name().c_str());
    lua_pushliteral(L, "enum");
    return 3;
  }
  lua_pushnil(L);
  return 1;
}

// name, number, type, default, label[, oneof name, oneof index]
int PushField(lua_State* L, const Options& options, const MessageInfo& info, const FieldInfo& f) {
  lua_pushlstring(L, f.name.data(), f.name.size());
  lua_pushnumber(L, f.number);
  const std::string type = FieldTypeName(f);
  lua_pushlstring(L, type.data(), type.size());
  if (f.desc->has_default_value()) {
    PushFieldDefault(L, options, f);
  } else {
    lua_pushnil(L);
  }
  const char* label = "optional";
  if (f.desc->is_required()) {
    label = "required";
  } else if (f.packed) {
    label = "packed";
  } else if (f.repeated) {
    label = "repeated";
  }
  lua_pushstring(L, label);
  if (f.oneof < 0) return 5;
  const std::string& oneof = info.oneofs[static_cast<std::size_t>(f.oneof)].name;
  lua_pushlstring(L, oneof.data(), oneof.size());
  lua_pushnumber(L, f.oneof + 1);
  return 7;
}

int FieldsNext(lua_State* L) {
  State& state = *static_cast<State*>(lua_touserdata(L, lua_upvalueindex(1)));
  const auto index = static_cast<int>(lua_tonumber(L, lua_upvalueindex(3)));
  std::size_t length = 0;
  const char* name = lua_tolstring(L, lua_upvalueindex(2), &length);
  lua_pushnumber(L, index + 1);
  lua_replace(L, lua_upvalueindex(3));
  if (const MessageInfo* info = state.schema.FindMessage({name, length})) {
    if (index >= static_cast<int>(info->declared.size())) return 0;
    return PushField(L, state.options, *info,
                     info->fields[info->declared[static_cast<std::size_t>(index)]]);
  }
  const gpb::EnumDescriptor* type = state.schema.FindEnum({name, length});
  if (type == nullptr || index >= type->value_count()) return 0;
  lua_pushstring(L, type->value(index)->name().c_str());
  lua_pushnumber(L, type->value(index)->number());
  return 2;
}

// A message or enum type's full name; raises when it is neither.
std::string CheckMessageOrEnum(lua_State* L, int arg) {
  const std::string_view name = CheckString(L, arg);
  State& state = Self(L);
  if (const MessageInfo* info = state.schema.FindMessage(name)) return info->name;
  if (const gpb::EnumDescriptor* type = state.schema.FindEnum(name)) return "." + type->full_name();
  throw Error("type '" + std::string(name) + "' does not exist");
}

/*# iterate over a message's fields, or an enum's values, in declaration order
 * @name pb.fields
 * @param type [string] a message or enum type
 * @return [function] an iterator giving what pb.field gives (for enums: name, number)
 */
int FieldsFn(lua_State* L) {
  const std::string name = CheckMessageOrEnum(L, 1);
  PushStateObject(L);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushnumber(L, 0);
  lua_pushcclosure(L, Guarded<"pb.fields", FieldsNext>, 3);
  return 1;
}

const gpb::EnumValueDescriptor* FindEnumValue(lua_State* L, const gpb::EnumDescriptor* type,
                                              int arg) {
  if (lua_type(L, arg) == LUA_TNUMBER) {
    const std::int64_t number = CheckInteger(L, arg);
    return number >= std::numeric_limits<std::int32_t>::min() &&
                   number <= std::numeric_limits<std::int32_t>::max()
               ? EnumValueByNumber(type, static_cast<int>(number))
               : nullptr;
  }
  return type->FindValueByName(std::string(CheckString(L, arg)));
}

/*# describe one field (or enum value)
 * @name pb.field
 * @param type [string] a message or enum type
 * @param field [string|number] name or number
 * @return name, number, type name, declared default (or nil), label ("optional", "required",
 * "repeated", "packed") and, in a oneof, its name and 1-based index; for enums name and number;
 * nil when there is no such field
 */
int FieldFn(lua_State* L) {
  const std::string name = CheckMessageOrEnum(L, 1);
  State& state = Self(L);
  const MessageInfo* info = state.schema.FindMessage(name);
  if (info == nullptr) {
    const gpb::EnumValueDescriptor* value = FindEnumValue(L, state.schema.FindEnum(name), 2);
    if (value == nullptr) {
      lua_pushnil(L);
      return 1;
    }
    lua_pushstring(L, value->name().c_str());
    lua_pushnumber(L, value->number());
    return 2;
  }
  const FieldInfo* f = nullptr;
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const std::int64_t number = CheckInteger(L, 2);
    if (number > 0 && number <= kMaxFieldNumber) f = info->Find(static_cast<std::uint32_t>(number));
  } else {
    f = info->Find(CheckString(L, 2));
  }
  if (f == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  return PushField(L, state.options, *info, *f);
}

/*# translate between an enum's names and numbers
 * @name pb.enum
 * @param type [string] enum type name
 * @param value [string|number]
 * @return [number|string] the other one, or nothing when the value is not in the enum
 */
int EnumFn(lua_State* L) {
  const std::string_view name = CheckString(L, 1);
  const gpb::EnumDescriptor* type = Self(L).schema.FindEnum(name);
  if (type == nullptr) throw Error("enum '" + std::string(name) + "' does not exist");
  const gpb::EnumValueDescriptor* value = FindEnumValue(L, type, 2);
  if (value == nullptr) return 0;
  if (lua_type(L, 2) == LUA_TNUMBER) {
    lua_pushstring(L, value->name().c_str());
  } else {
    lua_pushnumber(L, value->number());
  }
  return 1;
}

/*# the defaults table decode fills absent fields from
 * @name pb.defaults
 * @param type [string] a message type; or "*map" / "*arr": the metatable decode gives every map /
 * repeated-field table it makes (none at first)
 * @param [table] [table|nil] when given: replaces the table (nil: back to the generated one, or none)
 * @return [table|nil] the table in force; for "*map" / "*arr" the one before the call
 */
int DefaultsFn(lua_State* L) {
  State& state = Self(L);
  const std::string_view special = CheckString(L, 1);
  if (special == "*map" || special == "*arr") {
    const auto slot =
        static_cast<int>(special == "*map" ? EnvSlot::MapMetatable : EnvSlot::ArrayMetatable);
    const bool set = lua_gettop(L) >= 2;
    if (set && !lua_isnil(L, 2)) CheckTable(L, 2);
    lua_settop(L, 2);
    PushEnv(L);
    lua_rawgeti(L, 3, slot);  // the previous one, returned
    if (set) {
      lua_pushvalue(L, 2);
      lua_rawseti(L, 3, slot);
      (special == "*map" ? state.mapMetatable : state.arrayMetatable) = !lua_isnil(L, 2);
    }
    return 1;
  }
  const MessageInfo& info = CheckMessage(L, 1);
  const std::string_view key = TypeKey(info.name);
  const bool set = lua_gettop(L) >= 2;
  if (set && !lua_isnil(L, 2)) CheckTable(L, 2);
  lua_settop(L, 2);
  PushEnvTable(L, EnvSlot::UserDefaults);
  const int store = lua_gettop(L);
  if (!set) {
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, store);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    PushDefaults(L, state.options, info);  // kept: later decodes fill from it, edits included
    lua_replace(L, 2);
  }
  lua_pushlstring(L, key.data(), key.size());
  lua_pushvalue(L, 2);
  lua_rawset(L, store);
  state.schema.SetUserDefaults(std::string(key), !lua_isnil(L, 2));
  DropMetatables(L);
  lua_pushvalue(L, 2);
  return 1;
}

int SetHook(lua_State* L, EnvSlot slot) {
  State& state = Self(L);
  const std::string name = CheckMessageOrEnum(L, 1);
  const std::string_view key = TypeKey(name);
  const bool set = lua_gettop(L) >= 2;
  if (set && !lua_isnil(L, 2) && !lua_isfunction(L, 2)) TypeError(L, 2, "function or nil");
  lua_settop(L, 2);
  PushEnvTable(L, slot);
  lua_pushlstring(L, key.data(), key.size());
  lua_rawget(L, 3);  // the previous hook, returned
  if (set) {
    lua_pushlstring(L, key.data(), key.size());
    lua_pushvalue(L, 2);
    lua_rawset(L, 3);
    if (slot == EnvSlot::Hooks) {
      state.schema.SetHooked(std::string(key), !lua_isnil(L, 2));
    } else {
      state.schema.SetEncodeHooked(std::string(key), !lua_isnil(L, 2));
    }
  }
  return 1;
}

/*# get or set the function applied to every decoded message (or enum value) of a type
 * @name pb.hook
 * @param type [string] a message or enum type
 * @param [fn] [function|nil] when given: the new hook (nil removes it); it is called with the
 * decoded table (enums: the name or number decode gives)
 * @return [function|nil] the hook before the call
 * Hooks run only with pb.option("enable_hooks"); a non-nil result replaces the value.
 */
int HookFn(lua_State* L) { return SetHook(L, EnvSlot::Hooks); }

/*# get or set the function applied to every message (or enum value) of a type before it is encoded
 * @name pb.encode_hook
 * @param type [string] a message or enum type
 * @param [fn] [function|nil] when given: the new hook (nil removes it); it is called with the value
 * about to be encoded
 * @return [function|nil] the hook before the call
 * Encode hooks run only with pb.option("enable_enchooks"); a non-nil result is encoded instead.
 */
int EncodeHookFn(lua_State* L) { return SetHook(L, EnvSlot::EncodeHooks); }

/*# set an option
 * @name pb.option
 * @param name [string] see docs/lua-modules.md; unknown names raise
 */
int OptionFn(lua_State* L) {
  Options& o = Self(L).options;
  const std::string_view name = CheckString(L, 1);
  if (name == "enum_as_name") {
    o.enums = EnumMode::Name;
  } else if (name == "enum_as_value") {
    o.enums = EnumMode::Value;
  } else if (name == "int64_as_number") {
    o.int64 = Int64Mode::Number;
  } else if (name == "int64_as_string") {
    o.int64 = Int64Mode::String;
  } else if (name == "int64_as_hexstring") {
    o.int64 = Int64Mode::HexString;
  } else if (name == "enable_enchooks") {
    o.encodeHooks = true;
  } else if (name == "disable_enchooks") {
    o.encodeHooks = false;
  } else if (name == "decode_default_message") {
    o.decodeDefaultMessage = true;
  } else if (name == "no_decode_default_message") {
    o.decodeDefaultMessage = false;
  } else if (name == "auto_default_values") {
    o.defaults = DefaultsMode::Auto;
  } else if (name == "use_default_values") {
    o.defaults = DefaultsMode::Use;
  } else if (name == "no_default_values") {
    o.defaults = DefaultsMode::None;
  } else if (name == "use_default_metatable") {
    o.defaults = DefaultsMode::Metatable;
  } else if (name == "enable_hooks") {
    o.hooks = true;
  } else if (name == "disable_hooks") {
    o.hooks = false;
  } else if (name == "encode_default_values") {
    o.encodeDefaults = true;
  } else if (name == "no_encode_default_values") {
    o.encodeDefaults = false;
  } else if (name == "decode_default_array") {
    o.decodeDefaultArray = true;
  } else if (name == "no_decode_default_array") {
    o.decodeDefaultArray = false;
  } else if (name != "encode_order" &&
             name != "no_encode_order") {  // fields are always written in order
    throw Error("unknown option '" + std::string(name) + "'");
  }
  DropMetatables(L);
  return 0;
}

/*# pack values in wire formats, or a message from its field values
 * @name pb.pack
 * @param fmt [string] format characters (docs/lua-modules.md); or a message type name
 * @param ... one value per format character; for a type, its fields' values in declaration order
 * @return [string]
 */
int PackFn(lua_State* L) {
  const std::string_view first = CheckString(L, 1);
  State& state = Self(L);
  if (const MessageInfo* info = state.schema.FindMessage(first)) {
    const int top = lua_gettop(L);
    CheckStack(L, 4);
    lua_createtable(L, 0, static_cast<int>(info->declared.size()));
    const int table = lua_gettop(L);
    for (std::size_t k = 0; k < info->declared.size() && static_cast<int>(k) + 2 <= top; ++k) {
      const std::string& name = info->fields[info->declared[k]].name;
      lua_pushlstring(L, name.data(), name.size());
      lua_pushvalue(L, static_cast<int>(k) + 2);
      lua_rawset(L, table);
    }
    std::string out;
    Encode(L, state, *info, table, out);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
  }
  std::string out;
  PackFormat(L, out, first, 2);
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

/*# read values in wire formats, or a message as its field values
 * @name pb.unpack
 * @param data [string|pb.Buffer|pb.Slice] @param fmt [string] @param ... arguments of c, * and +
 * @return ... the values read; reading past the end raises
 * The message form is pb.unpack(type, data): the decoded fields in declaration order (nil where
 * absent and not defaulted).
 */
int UnpackFn(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING && !lua_isnoneornil(L, 2)) {
    State& state = Self(L);
    if (const MessageInfo* info = state.schema.FindMessage(CheckString(L, 1))) {
      const std::string_view data = StableBytes(L, 2);
      lua_settop(L, 2);
      Decode(L, state, *info, data, 0);
      if (!lua_istable(L, -1)) return 1;  // a hook replaced the message
      const int table = lua_gettop(L);
      CheckStack(L, static_cast<int>(info->declared.size()) + 2);
      for (const std::size_t index : info->declared) {
        const std::string& name = info->fields[index].name;
        lua_pushlstring(L, name.data(), name.size());
        lua_gettable(L, table);  // honours a default metatable
      }
      return static_cast<int>(info->declared.size());
    }
  }
  return UnpackBytes(L);
}

/*# the pack format of a field type, or the type of a format
 * @name pb.typefmt
 * @param type [string] "int32", "sint64", ..., a wire type ("varint", "64bit", "bytes", "32bit"), a
 * message or enum name; or one format character
 * @return [string|nil] the format character ("sint64" gives "J", messages "s"); for a character the
 * field type it packs ("J" gives "sint64"; "v", "q", "d" their wire types, "s" "bytes")
 */
int TypeFormatFn(lua_State* L) {
  const std::string_view name = CheckString(L, 1);
  struct Entry {
    std::string_view type;
    const char* format;
  };
  // The first entry of a format character is what the character gives back.
  static constexpr Entry kFormats[] = {
      {"int32", "i"},  {"int64", "I"},   {"uint32", "u"},  {"uint64", "U"},   {"sint32", "j"},
      {"sint64", "J"}, {"fixed32", "x"}, {"fixed64", "X"}, {"sfixed32", "y"}, {"sfixed64", "Y"},
      {"float", "f"},  {"double", "F"},  {"bool", "b"},    {"bytes", "s"},    {"string", "s"},
      {"varint", "v"}, {"64bit", "q"},   {"32bit", "d"},   {"enum", "i"},     {"message", "s"},
      {"group", "s"},
  };
  for (const Entry& entry : kFormats) {
    if (name.size() == 1 && name == entry.format) {
      lua_pushlstring(L, entry.type.data(), entry.type.size());
      return 1;
    }
    if (entry.type == name) {
      lua_pushstring(L, entry.format);
      return 1;
    }
  }
  State& state = Self(L);
  if (state.schema.FindMessage(name) != nullptr) {
    lua_pushliteral(L, "s");
    return 1;
  }
  if (state.schema.FindEnum(name) != nullptr) {
    lua_pushliteral(L, "i");
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

/*# bytes as hex
 * @name pb.tohex
 * @param data [string|pb.Buffer|pb.Slice]
 * @param [i] [number] @param [j] [number] a string.sub range
 * @return [string] "0A 1B FF"
 */
int ToHexFn(lua_State* L) {
  const std::string_view bytes = CheckBytes(L, 1);
  const Range range = SubRange(OptInteger(L, 2, 1), OptInteger(L, 3, -1), bytes.size());
  const std::string hex = ToHex(bytes.substr(range.begin, range.end - range.begin));
  lua_pushlstring(L, hex.data(), hex.size());
  return 1;
}

/*# hex to bytes
 * @name pb.fromhex
 * @param hex [string] digit pairs, whitespace ignored; anything else raises
 * @return [string]
 */
int FromHexFn(lua_State* L) {
  const auto bytes = FromHex(CheckString(L, 1));
  if (!bytes) throw Error("malformed hex string (expected pairs of hex digits)");
  lua_pushlstring(L, bytes->data(), bytes->size());
  return 1;
}

/*# the bytes of a buffer (or string, or slice view)
 * @name pb.result
 * @param data [pb.Buffer|string|pb.Slice]
 * @param [i] [number] @param [j] [number] a string.sub range
 * @return [string]
 */
int ResultFn(lua_State* L) {
  const std::string_view bytes = CheckBytes(L, 1);
  const Range range = SubRange(OptInteger(L, 2, 1), OptInteger(L, 3, -1), bytes.size());
  lua_pushlstring(L, bytes.data() + range.begin, range.end - range.begin);
  return 1;
}

constexpr luaL_Reg kPbFunctions[] = {
    {"load", Guarded<"pb.load", Load>},
    {"loadfile", Guarded<"pb.loadfile", LoadFile>},
    {"encode", Guarded<"pb.encode", EncodeFn>},
    {"decode", Guarded<"pb.decode", DecodeFn>},
    {"clear", Guarded<"pb.clear", ClearFn>},
    {"types", Guarded<"pb.types", TypesFn>},
    {"type", Guarded<"pb.type", TypeFn>},
    {"fields", Guarded<"pb.fields", FieldsFn>},
    {"field", Guarded<"pb.field", FieldFn>},
    {"typefmt", Guarded<"pb.typefmt", TypeFormatFn>},
    {"enum", Guarded<"pb.enum", EnumFn>},
    {"defaults", Guarded<"pb.defaults", DefaultsFn>},
    {"hook", Guarded<"pb.hook", HookFn>},
    {"encode_hook", Guarded<"pb.encode_hook", EncodeHookFn>},
    {"option", Guarded<"pb.option", OptionFn>},
    {"pack", Guarded<"pb.pack", PackFn>},
    {"unpack", Guarded<"pb.unpack", UnpackFn>},
    {"tohex", Guarded<"pb.tohex", ToHexFn>},
    {"fromhex", Guarded<"pb.fromhex", FromHexFn>},
    {"result", Guarded<"pb.result", ResultFn>},
    {"state", Guarded<"pb.state", StateFn>},
    {nullptr, nullptr},
};

// --- pb.io ---

/*# read a whole file
 * @name pb.io.read
 * @param [path] [string] (stdin without it)
 * @return [string], or nil and the reason
 */
int IoRead(lua_State* L) {
  const std::string path(OptString(L, 1, ""));
  std::string bytes;
  std::string error;
  if (!ReadAll(path, bytes, error)) {
    lua_pushnil(L);
    lua_pushlstring(L, error.data(), error.size());
    return 2;
  }
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

bool WriteArguments(lua_State* L, std::FILE* file, int from) {
  for (int arg = from; arg <= lua_gettop(L); ++arg) {
    const std::string_view bytes = CheckBytes(L, arg);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
  }
  return std::fflush(file) == 0;
}

/*# write bytes to stdout
 * @name pb.io.write
 * @param ... [string|pb.Buffer|pb.Slice]
 * @return true, or nil and the reason
 */
int IoWrite(lua_State* L) {
  if (!WriteArguments(L, stdout, 1)) {
    lua_pushnil(L);
    lua_pushstring(L, std::strerror(errno));
    return 2;
  }
  lua_pushboolean(L, true);
  return 1;
}

/*# write bytes to a file, replacing it
 * @name pb.io.dump
 * @param path [string]
 * @param ... [string|pb.Buffer|pb.Slice]
 * @return true, or nil and the reason
 */
int IoDump(lua_State* L) {
  const std::string path(CheckString(L, 1));
  for (int arg = 2; arg <= lua_gettop(L); ++arg)
    CheckBytes(L, arg);  // before the file is truncated
  File file(std::fopen(path.c_str(), "wb"));
  if (!file || !WriteArguments(L, file.get(), 2)) {
    const std::string error = path + ": " + std::strerror(errno);
    lua_pushnil(L);
    lua_pushlstring(L, error.data(), error.size());
    return 2;
  }
  lua_pushboolean(L, true);
  return 1;
}

constexpr luaL_Reg kIoFunctions[] = {
    {"read", Guarded<"pb.io.read", IoRead>},
    {"write", Guarded<"pb.io.write", IoWrite>},
    {"dump", Guarded<"pb.io.dump", IoDump>},
    {nullptr, nullptr},
};

// --- pb.conv: Lua values to the raw integers the wire carries, and back. Raw 64-bit values are
// signed, as LuaJIT's int64_t would hold them. ---

std::uint64_t Raw64(lua_State* L, int arg) {
  ParsedInteger parsed;
  if (ReadInteger(L, arg, parsed) != IntegerRead::Ok) TypeError(L, arg, "integer");
  if (parsed.negative && parsed.magnitude > (1ull << 63)) ArgError(L, arg, "integer out of range");
  return parsed.negative ? 0ull - parsed.magnitude : parsed.magnitude;
}

int ConvTruncateInt32(lua_State* L) {
  lua_pushnumber(L, static_cast<std::int32_t>(Raw64(L, 1)));
  return 1;
}

int ConvTruncateUInt32(lua_State* L) {
  lua_pushnumber(L, static_cast<std::uint32_t>(Raw64(L, 1)));
  return 1;
}

int ConvEncodeSint32(lua_State* L) {
  lua_pushnumber(L, ZigZag32(static_cast<std::int32_t>(Raw64(L, 1))));
  return 1;
}

int ConvDecodeSint32(lua_State* L) {
  lua_pushnumber(L, UnZigZag32(static_cast<std::uint32_t>(Raw64(L, 1))));
  return 1;
}

Int64Mode Mode(lua_State* L) { return GetState(L).options.int64; }

int ConvEncodeSint64(lua_State* L) {
  PushInt64(L, static_cast<std::int64_t>(ZigZag64(static_cast<std::int64_t>(Raw64(L, 1)))),
            Mode(L));
  return 1;
}

int ConvDecodeSint64(lua_State* L) {
  PushInt64(L, UnZigZag64(Raw64(L, 1)), Mode(L));
  return 1;
}

int ConvEncodeFloat(lua_State* L) {
  const auto value = NarrowToFloat(CheckNumber(L, 1));
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  lua_pushnumber(L, bits);
  return 1;
}

int ConvDecodeFloat(lua_State* L) {
  const auto bits = static_cast<std::uint32_t>(Raw64(L, 1));
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  lua_pushnumber(L, value);
  return 1;
}

int ConvEncodeDouble(lua_State* L) {
  const double value = CheckNumber(L, 1);
  std::int64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PushInt64(L, bits, Mode(L));
  return 1;
}

int ConvDecodeDouble(lua_State* L) {
  const std::uint64_t bits = Raw64(L, 1);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  lua_pushnumber(L, value);
  return 1;
}

constexpr luaL_Reg kConvFunctions[] = {
    {"encode_int32", Guarded<"pb.conv.encode_int32", ConvTruncateInt32>},
    {"decode_int32", Guarded<"pb.conv.decode_int32", ConvTruncateInt32>},
    {"encode_uint32", Guarded<"pb.conv.encode_uint32", ConvTruncateUInt32>},
    {"decode_uint32", Guarded<"pb.conv.decode_uint32", ConvTruncateUInt32>},
    {"encode_sint32", Guarded<"pb.conv.encode_sint32", ConvEncodeSint32>},
    {"decode_sint32", Guarded<"pb.conv.decode_sint32", ConvDecodeSint32>},
    {"encode_sint64", Guarded<"pb.conv.encode_sint64", ConvEncodeSint64>},
    {"decode_sint64", Guarded<"pb.conv.decode_sint64", ConvDecodeSint64>},
    {"encode_float", Guarded<"pb.conv.encode_float", ConvEncodeFloat>},
    {"decode_float", Guarded<"pb.conv.decode_float", ConvDecodeFloat>},
    {"encode_double", Guarded<"pb.conv.encode_double", ConvEncodeDouble>},
    {"decode_double", Guarded<"pb.conv.decode_double", ConvDecodeDouble>},
    {nullptr, nullptr},
};

int NewModule(lua_State* L, const luaL_Reg* functions) {
  lua_newtable(L);
  luaL_setfuncs(L, functions, 0);
  return 1;
}

}  // namespace

}  // namespace qz::lua::pb

using namespace qz::lua::pb;

extern "C" int luaopen_pb(lua_State* L) {
  EnsureBufferTypes(L);
  GetState(L);
  lua_newtable(L);
  PushCurrentState(L);
  luaL_setfuncs(L, kPbFunctions, 1);
  return 1;
}

extern "C" int luaopen_pb_io(lua_State* L) { return NewModule(L, kIoFunctions); }

// Raw-pointer decoding cannot be checked: a wrong pointer or length reads foreign memory.
extern "C" int luaopen_pb_unsafe(lua_State* L) {
  return luaL_error(L,
                    "pb.unsafe is not provided: decoding from raw pointers cannot be checked; "
                    "pass a string, pb.Buffer or pb.Slice to pb.decode");
}
extern "C" int luaopen_pb_conv(lua_State* L) { return NewModule(L, kConvFunctions); }
