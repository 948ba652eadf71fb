// Fuzzes the pb Lua module: no input may crash, hang or trip a sanitizer, every failure must be a
// clean Lua error from pb, and these invariants must hold (a broken one aborts, which the fuzzer
// reports like a crash):
// - whatever pb.decode accepts, pb.encode writes back, and decoding that gives the same table;
// - what pb.encode writes, libprotobuf parses as the same message type;
// - a table built from the bytes either fails to encode with a clean error or encodes to bytes
//   that decode again and that libprotobuf parses.
// The first byte picks the mode (mostly decode; also encode of generated tables, schema loading,
// unpack formats, slice walks), the second the message type and options; the rest is the data.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/text_format.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "lua-binding/modules/pb/pb.h"

namespace {

namespace gpb = google::protobuf;

// The schema: proto2 (required, declared defaults, closed enum, group, packed double, recursion)
// and proto3 (every scalar, open enum, maps, oneof, optional, recursion, the largest field number).
constexpr const char* kProto2 = R"pb(
  name: "fuzz2.proto"
  package: "fz2"
  syntax: "proto2"
  enum_type {
    name: "Kind"
    value { name: "A" number: 1 }
    value { name: "B" number: 2 }
  }
  message_type {
    name: "Legacy"
    field { name: "id" number: 1 label: LABEL_REQUIRED type: TYPE_INT32 }
    field { name: "name" number: 2 label: LABEL_OPTIONAL type: TYPE_STRING default_value: "none" }
    field {
      name: "kind"
      number: 3
      label: LABEL_OPTIONAL
      type: TYPE_ENUM
      type_name: ".fz2.Kind"
      default_value: "B"
    }
    field {
      name: "big"
      number: 4
      label: LABEL_OPTIONAL
      type: TYPE_FIXED64
      default_value: "18446744073709551615"
    }
    field { name: "list" number: 5 label: LABEL_REPEATED type: TYPE_SINT32 }
    field {
      name: "packed"
      number: 6
      label: LABEL_REPEATED
      type: TYPE_DOUBLE
      options { packed: true }
    }
    field {
      name: "grp"
      number: 7
      label: LABEL_OPTIONAL
      type: TYPE_GROUP
      type_name: ".fz2.Legacy.Grp"
    }
    field {
      name: "child"
      number: 8
      label: LABEL_OPTIONAL
      type: TYPE_MESSAGE
      type_name: ".fz2.Legacy"
    }
    field { name: "raw" number: 9 label: LABEL_OPTIONAL type: TYPE_BYTES }
    nested_type {
      name: "Grp"
      field { name: "v" number: 10 label: LABEL_OPTIONAL type: TYPE_UINT64 }
      field {
        name: "inner"
        number: 11
        label: LABEL_OPTIONAL
        type: TYPE_MESSAGE
        type_name: ".fz2.Legacy"
      }
    }
  }
)pb";

constexpr const char* kProto3 = R"pb(
  name: "fuzz3.proto"
  package: "fz3"
  syntax: "proto3"
  dependency: "fuzz2.proto"
  enum_type {
    name: "Color"
    value { name: "RED" number: 0 }
    value { name: "GREEN" number: 1 }
  }
  message_type {
    name: "Node"
    field { name: "i32" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "i64" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "u32" number: 3 label: LABEL_OPTIONAL type: TYPE_UINT32 }
    field { name: "u64" number: 4 label: LABEL_OPTIONAL type: TYPE_UINT64 }
    field { name: "s64" number: 5 label: LABEL_OPTIONAL type: TYPE_SINT64 }
    field { name: "f32" number: 6 label: LABEL_OPTIONAL type: TYPE_FIXED32 }
    field { name: "sf64" number: 7 label: LABEL_OPTIONAL type: TYPE_SFIXED64 }
    field { name: "fl" number: 8 label: LABEL_OPTIONAL type: TYPE_FLOAT }
    field { name: "db" number: 9 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
    field { name: "flag" number: 10 label: LABEL_OPTIONAL type: TYPE_BOOL }
    field { name: "text" number: 11 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "data" number: 12 label: LABEL_OPTIONAL type: TYPE_BYTES }
    field { name: "color" number: 13 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".fz3.Color" }
    field { name: "nums" number: 14 label: LABEL_REPEATED type: TYPE_INT64 }
    field {
      name: "colors"
      number: 15
      label: LABEL_REPEATED
      type: TYPE_ENUM
      type_name: ".fz3.Color"
    }
    field {
      name: "kids"
      number: 16
      label: LABEL_REPEATED
      type: TYPE_MESSAGE
      type_name: ".fz3.Node"
    }
    field {
      name: "by_name"
      number: 17
      label: LABEL_REPEATED
      type: TYPE_MESSAGE
      type_name: ".fz3.Node.ByNameEntry"
    }
    field {
      name: "by_id"
      number: 18
      label: LABEL_REPEATED
      type: TYPE_MESSAGE
      type_name: ".fz3.Node.ByIdEntry"
    }
    field { name: "say" number: 19 label: LABEL_OPTIONAL type: TYPE_STRING oneof_index: 0 }
    field {
      name: "next"
      number: 20
      label: LABEL_OPTIONAL
      type: TYPE_MESSAGE
      type_name: ".fz3.Node"
      oneof_index: 0
    }
    field {
      name: "maybe"
      number: 21
      label: LABEL_OPTIONAL
      type: TYPE_SINT32
      oneof_index: 1
      proto3_optional: true
    }
    field {
      name: "legacy"
      number: 22
      label: LABEL_OPTIONAL
      type: TYPE_MESSAGE
      type_name: ".fz2.Legacy"
    }
    field { name: "flags" number: 536870911 label: LABEL_REPEATED type: TYPE_BOOL }
    nested_type {
      name: "ByNameEntry"
      options { map_entry: true }
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field {
        name: "value"
        number: 2
        label: LABEL_OPTIONAL
        type: TYPE_MESSAGE
        type_name: ".fz3.Node"
      }
    }
    nested_type {
      name: "ByIdEntry"
      options { map_entry: true }
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_SINT64 }
      field {
        name: "value"
        number: 2
        label: LABEL_OPTIONAL
        type: TYPE_ENUM
        type_name: ".fz3.Color"
      }
    }
    oneof_decl { name: "pick" }
    oneof_decl { name: "_maybe" }
  }
)pb";

constexpr const char* kTypes[] = {"fz3.Node", "fz2.Legacy", "fz2.Legacy.Grp",
                                  "fz3.Node.ByNameEntry"};

// Lua side of the checks; each function raises when an invariant breaks.
constexpr const char* kScript = R"lua(
local pb, slice = ...
-- nil when equal (NaN equals NaN), else the path and both values of the first difference.
local function differ(a, b, path)
  if type(a) == 'number' and type(b) == 'number' then
    if a == b or (a ~= a and b ~= b) then return nil end
  elseif type(a) == 'table' and type(b) == 'table' then
    for k, v in pairs(a) do
      local d = differ(v, rawget(b, k), path .. '.' .. tostring(k))
      if d then return d end
    end
    for k, v in pairs(b) do
      if rawget(a, k) == nil then return path .. '.' .. tostring(k) .. ': nil vs ' .. tostring(v) end
    end
    return nil
  elseif a == b then
    return nil
  end
  return path .. ': ' .. tostring(a) .. ' vs ' .. tostring(b)
end
-- Failures must be pb's own errors, never a crash or a foreign message.
local function clean(what, ok, err)
  if not ok and not (type(err) == 'string' and err:find(what, 1, true)) then
    error('unexpected error from ' .. what .. ': ' .. tostring(err))
  end
  return ok
end
local M = {}
function M.decode(name, data)
  local ok, d1 = pcall(pb.decode, name, data)
  if not clean('pb.decode: ', ok, d1) then return nil end
  local e1 = pb.encode(name, d1)
  local d2 = pb.decode(name, e1)
  local d = differ(d1, d2, name)
  if d then error('decode(encode(t)) differs from t at ' .. d) end
  return e1
end
-- Encodes a table built from the bytes (field names, wrong types, odd numbers, nesting): it must
-- either fail cleanly or write bytes that decode again.
local names = {'i32', 'i64', 'u32', 'u64', 's64', 'f32', 'sf64', 'fl', 'db', 'flag', 'text', 'data',
  'color', 'nums', 'colors', 'kids', 'by_name', 'by_id', 'say', 'next', 'maybe', 'legacy', 'flags',
  'pick', 'id', 'name', 'kind', 'big', 'list', 'packed', 'grp', 'child', 'raw', 'v', 'inner', 'key', 'value'}
local words = {'RED', 'GREEN', 'A', 'B', '#123', '#-9223372036854775808', '0x10', '1.5', '', '\255', 'next'}
function M.encode(name, data)
  local pos = 0
  local function byte() pos = pos + 1; return data:byte(pos) or 0 end
  local function value(depth)
    local kind = byte() % 9
    if kind == 0 then return byte() - 128
    elseif kind == 1 then return byte() * 2 ^ (byte() % 70) * (byte() % 2 == 0 and 1 or -1)
    elseif kind == 2 then local n = byte() % 8; local s = data:sub(pos + 1, pos + n); pos = pos + n; return s
    elseif kind == 3 then return byte() % 2 == 0
    elseif kind == 4 and depth < 6 then
      local t = {}
      for _ = 1, byte() % 5 do t[names[byte() % #names + 1]] = value(depth + 1) end
      return t
    elseif kind == 5 and depth < 6 then
      local t = {}
      for i = 1, byte() % 5 do t[i] = value(depth + 1) end
      return t
    elseif kind == 6 then return words[byte() % #words + 1]
    elseif kind == 7 then return ({0 / 0, math.huge, -math.huge, 0.5, -0.0, 2 ^ 63, 2 ^ 64})[byte() % 7 + 1]
    end
    return nil
  end
  local t = {}
  for _ = 1, 1 + byte() % 8 do t[names[byte() % #names + 1]] = value(0) end
  local ok, bytes = pcall(pb.encode, name, t)
  if not clean('pb.encode: ', ok, bytes) then return nil end
  pb.decode(name, bytes)
  return bytes
end
function M.load(data)
  local ok, loaded = pcall(pb.load, data)
  clean('pb.load: ', ok, loaded)
  -- Loaded again: named files replace themselves, unnamed ones define their types again.
  clean('pb.load: ', pcall(pb.load, data))
  local n = 0
  for name, _, kind in pb.types() do
    if kind ~= 'enum' and n < 4 then
      n = n + 1
      clean('pb.', pcall(pb.decode, name, data))
      clean('pb.', pcall(pb.encode, name, {}))
      clean('pb.', pcall(pb.defaults, name))
      if n == 1 then
        pb.clear(name, 1)  -- the pool is rebuilt without that field
        clean('pb.', pcall(pb.decode, name, data))
      end
    end
  end
end
function M.unpack(data, format, a, b)
  clean('pb.unpack: ', pcall(pb.unpack, data, format, a, b))
end
function M.walk(data, ops)
  local s = slice.new(data)
  for i = 1, #ops do
    local op = ops:byte(i) % 7
    if op == 0 then clean('pb.slice.enter: ', pcall(s.enter, s))
    elseif op == 1 then s:leave()
    elseif op == 2 then clean('pb.slice.unpack: ', pcall(s.unpack, s, 'v'))
    elseif op == 3 then clean('pb.slice.unpack: ', pcall(s.unpack, s, 's'))
    elseif op == 4 then clean('pb.decode: ', pcall(pb.decode, 'fz3.Node', s))
    elseif op == 5 then clean('pb.slice.enter: ', pcall(s.enter, s, i, i + 3))
    else local _, _ = s:level(i), s:len() end
  end
end
return M
)lua";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "pb_decode_fuzz: %s\n", what.c_str());
  std::abort();
}

// The built-in schema, serialized, and libprotobuf's view of it for the interop check.
class Schema {
 public:
  static Schema& Get() {
    static Schema schema;
    return schema;
  }

  const std::string& bytes() const { return bytes_; }

  // True when libprotobuf parses `data` as `type` (required fields aside; its depth limit raised,
  // since the two nesting bounds count map entries differently).
  bool Parses(const char* type, std::string_view data) {
    std::unique_ptr<gpb::Message> message(
        factory_.GetPrototype(pool_.FindMessageTypeByName(type))->New());
    gpb::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(data.data()),
                                    static_cast<int>(data.size()));
    input.SetRecursionLimit(100000);
    return message->MergePartialFromCodedStream(&input) && input.ConsumedEntireMessage();
  }

 private:
  Schema() {
    gpb::FileDescriptorSet set;
    for (const char* text : {kProto2, kProto3}) {
      gpb::FileDescriptorProto* file = set.add_file();
      if (!gpb::TextFormat::ParseFromString(text, file)) Fail("bad built-in schema text");
      if (pool_.BuildFile(*file) == nullptr) Fail("built-in schema does not build");
    }
    bytes_ = set.SerializeAsString();
  }

  gpb::DescriptorPool pool_;
  gpb::DynamicMessageFactory factory_{&pool_};
  std::string bytes_;
};

// One Lua state per input, closed after it: inputs stay independent, and every C++ object pb
// keeps in a userdata must be gone once the state is closed (the leak checker sees the rest; it
// cannot see into LuaJIT's own memory, so a long-lived state would look like a leak).
class Session {
 public:
  explicit Session(bool withSchema) {
    luaL_openlibs(L_);
    lua_pushcfunction(L_, luaopen_pb);
    lua_call(L_, 0, 1);
    if (withSchema) {
      const std::string& schema = Schema::Get().bytes();
      lua_getfield(L_, -1, "load");
      lua_pushlstring(L_, schema.data(), schema.size());
      lua_call(L_, 1, 1);
      if (!lua_toboolean(L_, -1)) Fail("pb.load refused the built-in schema");
      lua_pop(L_, 1);
      // A hook that leaves the message as it is, so round trips hold with hooks on.
      lua_getfield(L_, -1, "hook");
      lua_pushliteral(L_, "fz3.Node");
      luaL_loadstring(L_, "local t = ...; t = nil");
      lua_call(L_, 2, 0);
    }
    if (luaL_loadstring(L_, kScript) != 0) Fail(lua_tostring(L_, -1));
    lua_pushvalue(L_, 1);
    lua_pushcfunction(L_, luaopen_pb_slice);
    lua_call(L_, 0, 1);
    lua_call(L_, 2, 1);  // stack: pb, checks
  }
  ~Session() { lua_close(L_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Decode(std::uint8_t selector, std::string_view data) {
    const char* type = kTypes[selector % std::size(kTypes)];
    SetOptions(selector >> 2);
    Push("decode");
    lua_pushstring(L_, type);
    lua_pushlstring(L_, data.data(), data.size());
    Call(2, 1);
    CheckParses(type);
  }

  void Encode(std::uint8_t selector, std::string_view data) {
    const char* type = kTypes[selector % std::size(kTypes)];
    SetOptions(selector >> 2);
    Push("encode");
    lua_pushstring(L_, type);
    lua_pushlstring(L_, data.data(), data.size());
    Call(2, 1);
    CheckParses(type);
  }

  void Load(std::string_view data) {
    Push("load");
    lua_pushlstring(L_, data.data(), data.size());
    Call(1, 0);
  }

  void Unpack(std::uint8_t selector, std::string_view data) {
    constexpr std::string_view kAlphabet = "vdqsbfFijuxyIJUXY@*+c";
    const std::size_t formatLength = std::min<std::size_t>(selector % 16, data.size());
    std::string format;
    for (std::size_t i = 0; i < formatLength; ++i) {
      format.push_back(kAlphabet[static_cast<unsigned char>(data[i]) % kAlphabet.size()]);
    }
    data.remove_prefix(formatLength);
    Push("unpack");
    lua_pushlstring(L_, data.data(), data.size());
    lua_pushlstring(L_, format.data(), format.size());
    lua_pushnumber(L_, static_cast<int>(selector >> 4) - 4);
    lua_pushnumber(L_, static_cast<lua_Number>(data.size() % 7));
    Call(4, 0);
  }

  void Walk(std::uint8_t selector, std::string_view data) {
    const std::size_t opsLength = std::min<std::size_t>(selector % 32, data.size());
    Push("walk");
    lua_pushlstring(L_, data.data() + opsLength, data.size() - opsLength);
    lua_pushlstring(L_, data.data(), opsLength);
    Call(2, 0);
  }

 private:
  void Push(const char* check) { lua_getfield(L_, 2, check); }

  // The check's result, when it is bytes pb.encode wrote, must parse in libprotobuf as `type`.
  void CheckParses(const char* type) {
    if (!lua_isstring(L_, -1)) return;
    std::size_t length = 0;
    const char* bytes = lua_tolstring(L_, -1, &length);
    if (!Schema::Get().Parses(type, {bytes, length})) {
      Fail(std::string("libprotobuf rejects what pb.encode wrote for ") + type);
    }
  }

  void Call(int args, int results) {
    if (lua_pcall(L_, args, results, 0) != 0) Fail(lua_tostring(L_, -1));
  }

  // Bits of the selector choose enum, int64, default and hook options; proto3 zeros are written
  // whenever decode does not fill them in, so the round trip keeps them.
  void SetOptions(unsigned bits) {
    static constexpr const char* kDefaults[] = {"auto_default_values", "use_default_values",
                                                "no_default_values", "use_default_metatable"};
    const unsigned defaults = (bits >> 2) & 3;
    const char* options[] = {
        (bits & 1) != 0 ? "enum_as_value" : "enum_as_name",
        (bits & 2) != 0 ? "int64_as_string" : "int64_as_number",
        kDefaults[defaults],
        (bits & 16) != 0 ? "enable_hooks" : "disable_hooks",
        (bits & 32) != 0 ? "decode_default_array" : "no_decode_default_array",
        defaults >= 2 ? "encode_default_values" : "no_encode_default_values",
    };
    for (const char* option : options) {
      lua_getfield(L_, 1, "option");
      lua_pushstring(L_, option);
      Call(1, 0);
    }
  }

  lua_State* L_ = luaL_newstate();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view payload(reinterpret_cast<const char*>(data + 2), size - 2);
  const int mode = data[0] % 8;
  Session session(mode != 5);  // schema loading starts from an empty state
  switch (mode) {
    case 4: session.Encode(data[1], payload); break;
    case 5: session.Load(payload); break;
    case 6: session.Unpack(data[1], payload); break;
    case 7: session.Walk(data[1], payload); break;
    default: session.Decode(data[1], payload); break;
  }
  return 0;
}
