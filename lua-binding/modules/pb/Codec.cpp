/*
 * Converts between Lua tables and protobuf wire bytes, guided by the schema's MessageInfo and
 * FieldInfo records. Encode walks the schema's fields, takes each one from the table with a raw
 * read and appends its bytes to the caller's string. Decode reads tag after tag into a table, then
 * completes each message with defaults, metatable and hook, in that order. Both work on the Lua
 * stack by absolute index, so each helper must leave the stack as its caller expects. Both also
 * track the current field in a Path, which becomes the prefix of any Error that leaves them.
 */
#include "lua-binding/modules/pb/Codec.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace qz::lua::pb {

namespace {

using FD = gpb::FieldDescriptor;

// Marks the state as in use for the length of one Encode or Decode. It is a count and not a flag
// because calls can nest: a hook that starts another encode on the same state takes it from 1 to 2
// and back to 1, so the outer call stays marked.
class BusyGuard {
 public:
  explicit BusyGuard(State& state) : state_(state) { ++state_.busy; }
  ~BusyGuard() { --state_.busy; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  State& state_;
};

// Groups count as messages: they differ on the wire but have the same table form.
bool IsMessage(const FieldInfo& f) {
  return f.type == FD::TYPE_MESSAGE || f.type == FD::TYPE_GROUP;
}

// Fields whose absence decode fills in (and pb.defaults lists): singular scalars and enums outside
// real oneofs; proto3 `optional` fields keep their presence.
bool DefaultApplies(const MessageInfo& info, const FieldInfo& f) {
  // A proto2 optional int32 passes although it tracks presence; the same field declared `optional`
  // in proto3 does not.
  return !f.repeated && f.oneof < 0 && !IsMessage(f) && !(info.proto3 && f.presence);
}

void PushName(lua_State* L, const std::string& name) {
  lua_pushlstring(L, name.data(), name.size());
}

// A number without a declared name is pushed as a number even in Name mode, so an unknown value
// such as 7 still reaches the script.
void PushEnumValue(lua_State* L, EnumMode mode, const gpb::EnumDescriptor* type, int number) {
  if (mode == EnumMode::Name) {
    if (const gpb::EnumValueDescriptor* value = EnumValueByNumber(type, number)) {
      PushName(L, value->name());
      return;
    }
  }
  lua_pushnumber(L, number);
}

// Replaces the value on top of the stack by what hooks[key] returns for it (when not nil); the hook
// table is env[slot].
void CallHook(lua_State* L, int env, EnvSlot slot, const std::string& key, const char* what) {
  lua_rawgeti(L, env, static_cast<int>(slot));
  lua_pushlstring(L, key.data(), key.size());
  lua_rawget(L, -2);
  lua_remove(L, -2);
  // No function under this key: the value on top stays as it was.
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, -2);
  // The protected call turns a Lua error into an Error, so it unwinds the C++ frames and picks up
  // the field path on its way out.
  if (lua_pcall(L, 1, 1, 0) != 0) {
    const char* message = lua_tostring(L, -1);
    // Copied before the pop, since Lua may collect the string once it is off the stack.
    std::string text = message != nullptr ? message : "(error object is not a string)";
    lua_pop(L, 1);
    throw Error(std::string(what) + " of '." + key + "' failed: " + text);
  }
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
  } else {
    // The result takes the place of the original value, so the stack height is the same whichever
    // way the hook went.
    lua_replace(L, -2);
  }
}

// Path of the field being walked at each depth, for error messages.
struct PathEntry {
  const FieldInfo* field = nullptr;
  std::size_t element = 0;  // 1-based index in a repeated field, 0 otherwise
};

// Keeps one entry per nesting depth and builds text only in Describe, so following the path costs
// a few stores per field. Entries deeper than level_ may be stale and are not read.
class Path {
 public:
  void Set(int depth, const FieldInfo* field, std::size_t element = 0) {
    entries_[Slot(depth)] = {field, element};
  }
  // Changes the index alone; Set must have stored the field at this depth first.
  void Element(int depth, std::size_t element) { entries_[Slot(depth)].element = element; }
  void Enter(int depth) { level_ = depth; }

  // Joins the entries from the root down to the current level. With root ".game.Hero", field items
  // at element 2 and field id below it, the result is "field 'items[2].id' of '.game.Hero': ".
  std::string Describe(const MessageInfo& root) const {
    std::string path;
    for (int d = 0; d <= level_ && d < static_cast<int>(entries_.size()); ++d) {
      const PathEntry& e = entries_[static_cast<std::size_t>(d)];
      // An empty entry means the error concerns the message itself and not one of its fields, so
      // the path ends at its parent.
      if (e.field == nullptr) break;
      if (!path.empty()) path += '.';
      path += e.field->name;
      if (e.element > 0) path += "[" + std::to_string(e.element) + "]";
    }
    if (path.empty()) return "'" + root.name + "': ";
    return "field '" + path + "' of '" + root.name + "': ";
  }

 private:
  static std::size_t Slot(int depth) {
    // Message enters depth kMaxDepth + 1 before it refuses it. The array has a slot for that
    // depth, and anything deeper would share it, so the index stays inside the array.
    return static_cast<std::size_t>(std::min(depth, kMaxDepth + 1));
  }
  std::array<PathEntry, kMaxDepth + 2> entries_{};
  int level_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------------------------

class Encoder {
 public:
  // The options are copied, because EnumNumber switches one of them off for a moment and that must
  // not show in the state. The output is a reference: bytes are appended after whatever the
  // caller's string holds.
  Encoder(lua_State* L, State& state, std::string& out)
      : L_(L), schema_(state.schema), options_(state.options), out_(out) {}

  // With encode hooks on, pushes what the hook of `info` makes of the table at `index` (or the
  // table itself) and returns its index; the caller pops it. Without, returns `index`.
  int Hooked(const MessageInfo& info, int index) {
    // Returning the same index tells the caller that nothing was pushed; callers compare the two
    // to decide whether to pop.
    if (!options_.encodeHooks || !info.hasEncodeHook) return index;
    CheckStack(L_, 6);
    lua_pushvalue(L_, index);
    PushEnv(L_);
    // The stack is now copy, env; a second copy goes on top and CallHook replaces it with the
    // result. The result then overwrites the first copy and env is popped, which leaves one extra
    // value.
    const int env = lua_gettop(L_);
    lua_pushvalue(L_, -2);
    CallHook(L_, env, EnvSlot::EncodeHooks, info.name.substr(1), "encode hook");
    lua_replace(L_, env - 1);
    lua_pop(L_, 1);
    return lua_gettop(L_);
  }

  // Writes the fields in schema order, whatever the order in the table, and ignores keys the
  // schema does not know. `table` must be an absolute index, since values are pushed above it.
  void Message(const MessageInfo& info, int table, int depth) {
    path_.Enter(depth);
    // A table that contains itself would recurse without end; the depth limit turns that into an
    // error. Enter runs first so that the error names the path that led here.
    if (depth > kMaxDepth) {
      throw Error("messages nested deeper than " + std::to_string(kMaxDepth) +
                  " levels (is the table cyclic?)");
    }
    // Each level reserves its own slots, because Lua guarantees a C function just a small number
    // and the recursion adds more per level.
    CheckStack(L_, 8);
    for (const FieldInfo& f : info.fields) {
      PushName(L_, f.name);
      // The raw read bypasses __index, so defaults that a decoded table shows through its
      // metatable are not written as if they were set.
      lua_rawget(L_, table);
      if (lua_isnil(L_, -1)) {
        lua_pop(L_, 1);
        continue;
      }
      path_.Set(depth, &f);
      if (f.oneof < 0 || Selected(info, f, table)) Field(f, lua_gettop(L_), depth);
      // A nested message has moved the level down; without this, the path would still refer to the
      // child's depth.
      path_.Enter(depth);
      lua_pop(L_, 1);
    }
    // Clears the entry so that a later error in the parent does not name this message's last
    // field.
    path_.Set(depth, nullptr);
  }

  const Path& path() const { return path_; }

 private:
  // A oneof's own key may name the member to write; without it every member present is written
  // (the receiver keeps the last).
  bool Selected(const MessageInfo& info, const FieldInfo& f, int table) {
    // For a oneof "kind" with members a and b, kind = "a" skips b even if t.b is set. A kind that
    // is not a string, or names no member, does not restrict anything.
    const OneofInfo& oneof = info.oneofs[static_cast<std::size_t>(f.oneof)];
    PushName(L_, oneof.name);
    lua_rawget(L_, table);
    bool selected = true;
    if (lua_type(L_, -1) == LUA_TSTRING) {
      std::size_t length = 0;
      const char* s = lua_tolstring(L_, -1, &length);
      // The view points into the Lua string, so the comparisons come before the pop below.
      const std::string_view chosen(s, length);
      for (const std::size_t member : oneof.members) {
        if (info.fields[member].name == chosen) {
          selected = chosen == f.name;
          break;
        }
      }
    }
    lua_pop(L_, 1);
    return selected;
  }

  void ExpectTable(int index, const char* what) {
    if (lua_type(L_, index) != LUA_TTABLE) {
      throw Error(std::string("table expected for ") + what + ", got " + luaL_typename(L_, index));
    }
  }

  // Writes one field with its tag. Maps and lists return early; the rest is the singular case,
  // which may take back what it wrote.
  void Field(const FieldInfo& f, int value, int depth) {
    if (f.map) {
      MapField(f, value, depth);
      return;
    }
    if (f.repeated) {
      ExpectTable(value, "repeated field");
      const std::size_t count = lua_objlen(L_, value);
      // An empty list writes nothing; a packed field would otherwise leave a tag with a zero
      // length.
      if (count == 0) return;
      std::size_t mark = 0;
      if (f.packed) {
        AppendTag(out_, f.number, WireType::Bytes);
        // The length is known only after the elements are written, so its place is marked here and
        // completed by EndLength.
        mark = BeginLength(out_);
      }
      for (std::size_t i = 1; i <= count; ++i) {
        // Set before the element is converted, so that a bad third element is reported as [3].
        path_.Element(depth, i);
        lua_rawgeti(L_, value, static_cast<int>(i));
        // A packed run has one tag in front of all its elements; an unpacked list repeats the tag
        // for each.
        if (!f.packed) AppendTag(out_, f.number, f.wire);
        Element(f, lua_gettop(L_), depth);
        lua_pop(L_, 1);
      }
      if (f.packed) EndLength(out_, mark);
      return;
    }
    // `start` lies before the tag and `body` after it, so the zero test sees the payload alone and
    // the rollback removes the tag as well. Field 1 with int32 0 gives 08 00; the body 00 is all
    // zero and both bytes go. The one-byte string "\0" has the body 01 00 and stays, as does -0.0
    // with its sign bit.
    const std::size_t start = out_.size();
    AppendTag(out_, f.number, f.wire);
    const std::size_t body = out_.size();
    Element(f, value, depth);
    // Implicit presence: a zero value (all its bytes zero: 0, false, "", enum 0, +0.0) is not written.
    if (!f.presence && !options_.encodeDefaults &&
        std::all_of(out_.begin() + static_cast<std::ptrdiff_t>(body), out_.end(),
                    [](char c) { return c == 0; })) {
      out_.resize(start);
    }
  }

  // A map is a repeated message whose key is field 1 and value is field 2. Each pair becomes one
  // length-prefixed record, in the order lua_next gives, which Lua leaves unspecified. Zero keys
  // and values are written too.
  void MapField(const FieldInfo& f, int table, int depth) {
    ExpectTable(table, "map field");
    const MessageInfo& entry = schema_.Info(f.messageType);
    const FieldInfo* key = entry.Find(1);
    const FieldInfo* value = entry.Find(2);
    if (key == nullptr || value == nullptr)
      throw Error("malformed map entry type '" + entry.name + "'");
    lua_pushnil(L_);
    while (lua_next(L_, table) != 0) {
      // lua_next pushes the key and then the value, so the key is at v - 1. The key must not be
      // converted in place, or lua_next would lose its position.
      const int v = lua_gettop(L_);
      AppendTag(out_, f.number, WireType::Bytes);
      const std::size_t mark = BeginLength(out_);
      AppendTag(out_, 1, key->wire);
      Element(*key, v - 1, depth);
      AppendTag(out_, 2, value->wire);
      Element(*value, v, depth);
      EndLength(out_, mark);
      // Drops the value and keeps the key, which the next lua_next call needs.
      lua_pop(L_, 1);
    }
  }

  // Also takes strings that Lua can read as numbers: "3.5" gives 3.5, while "abc" is refused.
  lua_Number Number(int index) {
    if (lua_type(L_, index) == LUA_TNUMBER ||
        (lua_type(L_, index) == LUA_TSTRING && lua_isnumber(L_, index))) {
      return lua_tonumber(L_, index);
    }
    throw Error(std::string("number expected, got ") + luaL_typename(L_, index));
  }

  bool Boolean(int index) {
    if (lua_type(L_, index) == LUA_TBOOLEAN) return lua_toboolean(L_, index) != 0;
    // Tested by value because Lua counts 0 as true, whereas here 0 means false. Strings are
    // refused.
    if (lua_type(L_, index) == LUA_TNUMBER) return lua_tonumber(L_, index) != 0;
    throw Error(std::string("boolean expected, got ") + luaL_typename(L_, index));
  }

  // The view is valid while the Lua value stays alive or, for a number, until the next number is
  // formatted into scratch_. Use it before converting another value.
  std::string_view String(int index) {
    if (lua_type(L_, index) == LUA_TSTRING) {
      std::size_t length = 0;
      const char* s = lua_tolstring(L_, index, &length);
      return {s, length};
    }
    if (lua_type(L_, index) == LUA_TNUMBER) {
      // Formatted as Lua prints numbers, without touching the value (it may be a lua_next key).
      std::array<char, 32> text{};
      // 12 becomes "12" and 0.1 becomes "0.1". The longest result, such as
      // "-1.2345678901234e-308", has 21 characters and fits the buffer.
      const int n = std::snprintf(text.data(), text.size(), "%.14g", lua_tonumber(L_, index));
      scratch_.assign(text.data(), static_cast<std::size_t>(n));
      return scratch_;
    }
    throw Error(std::string("string expected, got ") + luaL_typename(L_, index));
  }

  // Resolves in three steps: the encode hook if there is one, then a declared name, then an
  // integer given as a number or as text. "3" therefore works unless a value has that very name,
  // which an enum cannot declare.
  std::int32_t EnumNumber(const FieldInfo& f, int index) {
    if (f.enumType->is_placeholder())
      throw Error("type '." + f.enumType->full_name() + "' is not loaded");
    if (options_.encodeHooks && schema_.EnumEncodeHooked(f.enumType)) {
      CheckStack(L_, 6);
      lua_pushvalue(L_, index);
      PushEnv(L_);
      // Puts env below the value, since CallHook works on the top of the stack; removing env
      // afterwards leaves just the hook's result.
      lua_insert(L_, -2);
      CallHook(L_, lua_gettop(L_) - 1, EnvSlot::EncodeHooks, f.enumType->full_name(),
               "encode hook");
      lua_remove(L_, -2);
      const int hooked = lua_gettop(L_);
      // With hooks still on, the call below would find the same hook again and recurse without
      // end.
      options_.encodeHooks = false;  // the hook's result is encoded as it is
      std::int32_t number = 0;
      try {
        number = EnumNumber(f, hooked);
      } catch (...) {
        // Restored on failure as well, so the switch is back in place whichever way the inner call
        // ends.
        options_.encodeHooks = true;
        throw;
      }
      options_.encodeHooks = true;
      lua_pop(L_, 1);
      return number;
    }
    if (lua_type(L_, index) == LUA_TSTRING) {
      std::size_t length = 0;
      const char* s = lua_tolstring(L_, index, &length);
      if (const gpb::EnumValueDescriptor* value =
              f.enumType->FindValueByName(std::string(s, length))) {
        return value->number();
      }
      // Text that is an integer falls through to the range check below; other text is an unknown
      // name, quoted up to 64 bytes to keep the message short.
      if (!ParseInteger({s, length})) {
        throw Error("unknown value '" + std::string(s, std::min<std::size_t>(length, 64)) +
                    "' of enum '." + f.enumType->full_name() + "'");
      }
    } else if (lua_type(L_, index) != LUA_TNUMBER) {
      throw Error(std::string("enum name or number expected, got ") + luaL_typename(L_, index));
    }
    return static_cast<std::int32_t>(ToSigned(L_, index, std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max()));
  }

  // Writes the payload of one value. The caller has already written the tag, and packed elements
  // rely on none being added here; a group adds its own end tag.
  void Element(const FieldInfo& f, int index, int depth) {
    constexpr auto kInt32Min = std::numeric_limits<std::int32_t>::min();
    constexpr auto kInt32Max = std::numeric_limits<std::int32_t>::max();
    constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();
    constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
    constexpr auto kUInt32Max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto kUInt64Max = std::numeric_limits<std::uint64_t>::max();
    switch (f.type) {
      case FD::TYPE_INT32:
        // A negative value is sign-extended to 64 bits, so -1 takes ten bytes, as protobuf expects
        // for int32.
        AppendVarint(out_, static_cast<std::uint64_t>(ToSigned(L_, index, kInt32Min, kInt32Max)));
        return;
      case FD::TYPE_INT64:
        AppendVarint(out_, static_cast<std::uint64_t>(ToSigned(L_, index, kInt64Min, kInt64Max)));
        return;
      case FD::TYPE_UINT32:
      case FD::TYPE_UINT64:
        AppendVarint(out_,
                     ToUnsigned(L_, index, f.type == FD::TYPE_UINT32 ? kUInt32Max : kUInt64Max));
        return;
      case FD::TYPE_SINT32:
        // ZigZag maps 0, -1, 1, -2 to 0, 1, 2, 3, so small negative numbers stay short.
        AppendVarint(
            out_, ZigZag32(static_cast<std::int32_t>(ToSigned(L_, index, kInt32Min, kInt32Max))));
        return;
      case FD::TYPE_SINT64:
        AppendVarint(out_, ZigZag64(ToSigned(L_, index, kInt64Min, kInt64Max)));
        return;
      case FD::TYPE_FIXED32:
        AppendFixed32(out_, static_cast<std::uint32_t>(ToUnsigned(L_, index, kUInt32Max)));
        return;
      case FD::TYPE_SFIXED32:
        AppendFixed32(out_, static_cast<std::uint32_t>(ToSigned(L_, index, kInt32Min, kInt32Max)));
        return;
      case FD::TYPE_FIXED64: AppendFixed64(out_, ToUnsigned(L_, index, kUInt64Max)); return;
      case FD::TYPE_SFIXED64:
        AppendFixed64(out_, static_cast<std::uint64_t>(ToSigned(L_, index, kInt64Min, kInt64Max)));
        return;
      case FD::TYPE_FLOAT: {
        const auto value = NarrowToFloat(Number(index));
        std::uint32_t bits = 0;
        // memcpy takes the bit pattern without breaking the aliasing rules.
        std::memcpy(&bits, &value, sizeof bits);
        AppendFixed32(out_, bits);
        return;
      }
      case FD::TYPE_DOUBLE: {
        const double value = Number(index);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        AppendFixed64(out_, bits);
        return;
      }
      // One byte 0 or 1 is already a complete varint.
      case FD::TYPE_BOOL: out_.push_back(Boolean(index) ? '\1' : '\0'); return;
      case FD::TYPE_ENUM:
        AppendVarint(out_, static_cast<std::uint64_t>(std::int64_t{EnumNumber(f, index)}));
        return;
      case FD::TYPE_STRING:
      case FD::TYPE_BYTES: {
        const std::string_view bytes = String(index);
        // Applies to fields the schema marks as utf8; the others may hold any bytes.
        if (f.utf8 && !IsValidUtf8(bytes)) throw Error("invalid UTF-8 in a string field");
        AppendBytes(out_, bytes);
        return;
      }
      case FD::TYPE_MESSAGE: {
        const MessageInfo& sub = schema_.Info(f.messageType);
        // The hook runs before the table check, so it may turn another kind of value into the
        // table to encode.
        const int value = Hooked(sub, index);
        ExpectTable(value, "message field");
        const std::size_t mark = BeginLength(out_);
        Message(sub, value, depth + 1);
        EndLength(out_, mark);
        if (value != index) lua_pop(L_, 1);
        return;
      }
      case FD::TYPE_GROUP: {
        const MessageInfo& sub = schema_.Info(f.messageType);
        const int value = Hooked(sub, index);
        ExpectTable(value, "group field");
        Message(sub, value, depth + 1);
        // A group has no length prefix; an end tag with the same field number closes it.
        AppendTag(out_, f.number, WireType::EndGroup);
        if (value != index) lua_pop(L_, 1);
        return;
      }
    }
    throw Error("unsupported field type");
  }

  lua_State* L_;
  Schema& schema_;
  // Not const, unlike the decoder's copy, because EnumNumber changes it for the length of one
  // call.
  Options options_;
  std::string& out_;
  std::string scratch_;
  Path path_;
};

// ---------------------------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------------------------

class Decoder {
 public:
  // `env` is the absolute stack index of the environment table, which must stay in place for the
  // decoder's whole life: hooks, defaults and metatables are read through it.
  Decoder(lua_State* L, State& state, int env)
      : L_(L),
        schema_(state.schema),
        options_(state.options),
        env_(env),
        mapMetatable_(state.mapMetatable),
        arrayMetatable_(state.arrayMetatable) {}

  // Decodes into the table on top of the stack and leaves the final value there.
  void Message(const MessageInfo& info, Reader& r, int depth, std::uint32_t group) {
    // `group` is 0 for a message bounded by its reader, else the number of the group field whose
    // end tag finishes it. The value left on top is the hook's result if a hook returned one, and
    // that need not be a table.
    path_.Enter(depth);
    if (depth > kMaxDepth)
      r.Fail("messages nested deeper than " + std::to_string(kMaxDepth) + " levels");
    CheckStack(L_, 10);
    const int table = lua_gettop(L_);
    if (options_.decodeDefaultMessage) types_.push_back(info.desc);
    for (;;) {
      // Until the next field is known, a bad tag belongs to the message and must not be blamed on
      // the field before it.
      path_.Set(depth, nullptr);
      if (r.AtEnd()) {
        if (group != 0) r.Fail("missing end-group tag for field " + std::to_string(group));
        break;
      }
      const auto [number, wire] = r.Tag();
      if (wire == WireType::EndGroup) {
        if (number == group) break;
        r.Fail("unexpected end-group tag for field " + std::to_string(number));
      }
      const FieldInfo* f = info.Find(number);
      if (f == nullptr) {
        // Unknown fields are read past and not stored, so encoding the result again does not bring
        // them back.
        r.Skip(wire, number, depth);
        continue;
      }
      path_.Set(depth, f);
      Field(info, *f, wire, r, table, depth);
      path_.Enter(depth);
    }
    // Runs while this type is still in types_, which is how Finish notices a message type that
    // contains itself.
    Finish(info, table, depth);
    if (options_.decodeDefaultMessage) types_.pop_back();
  }

  const Path& path() const { return path_; }

 private:
  void Expect(const FieldInfo& f, WireType got, WireType expected, const Reader& r) {
    if (got != expected) {
      r.Fail(std::string("wire type ") + WireTypeName(got) + " does not match field type " +
             FieldTypeName(f) + " (expects " + WireTypeName(expected) + ")");
    }
  }

  // Pushes t[f.name], creating an empty table there when it holds no table.
  void GetOrCreate(int table, const FieldInfo& f) {
    PushName(L_, f.name);
    lua_rawget(L_, table);
    // An existing table is reused, so further occurrences of the field add to it. This also holds
    // for a table the script passed in: a list of two that receives two more elements ends with
    // four.
    if (lua_istable(L_, -1)) return;
    lua_pop(L_, 1);
    lua_newtable(L_);
    // Applies to a table made here; one that was already present keeps the metatable it has.
    if (f.map ? mapMetatable_ : arrayMetatable_) {
      lua_rawgeti(L_, env_,
                  static_cast<int>(f.map ? EnvSlot::MapMetatable : EnvSlot::ArrayMetatable));
      lua_setmetatable(L_, -2);
    }
    PushName(L_, f.name);
    lua_pushvalue(L_, -2);
    lua_rawset(L_, table);
  }

  void Field(const MessageInfo& info, const FieldInfo& f, WireType wire, Reader& r, int table,
             int depth) {
    if (f.map) {
      Expect(f, wire, WireType::Bytes, r);
      Reader entry = r.Sub();
      GetOrCreate(table, f);
      MapEntry(f, entry, depth);
      lua_pop(L_, 1);
      return;
    }
    if (f.repeated) {
      Reader run = r;
      // Decided by what arrived and not by how the field is declared: protobuf parsers must accept
      // packable fields in both forms, even mixed in one message.
      const bool packed = wire == WireType::Bytes && f.packable;
      if (packed) {
        run = r.Sub();
        if (run.AtEnd()) return;  // an empty run is no element: the field stays as absent as before
      }
      GetOrCreate(table, f);
      const int list = lua_gettop(L_);
      // Counting starts at the current length, so several runs of one field are joined in wire
      // order.
      auto count = static_cast<int>(lua_objlen(L_, list));
      if (packed) {
        while (!run.AtEnd()) {
          Scalar(f, run);
          lua_rawseti(L_, list, ++count);
        }
      } else {
        Expect(f, wire, f.wire, r);
        Element(f, r, depth);
        lua_rawseti(L_, list, ++count);
      }
      lua_pop(L_, 1);
      return;
    }
    Expect(f, wire, f.wire, r);
    // The key goes below the value, ready for the rawset that both branches share.
    PushName(L_, f.name);
    if (IsMessage(f)) {
      // A message seen twice merges into the first, as protobuf parsers do.
      lua_pushvalue(L_, -1);
      lua_rawget(L_, table);
      if (!lua_istable(L_, -1)) {
        lua_pop(L_, 1);
        lua_newtable(L_);
      }
      Nested(f, r, depth);
    } else {
      Scalar(f, r);
    }
    lua_rawset(L_, table);
    if (f.oneof >= 0) {
      // The oneof's key names the member that is set; the other members are cleared.
      const OneofInfo& oneof = info.oneofs[static_cast<std::size_t>(f.oneof)];
      // The last member on the wire wins. If a arrives and then b, t.a is removed, t.b stays and
      // the oneof's key reads "b", which is also what the encoder's Selected looks for.
      for (const std::size_t member : oneof.members) {
        const FieldInfo& other = info.fields[member];
        if (&other == &f) continue;
        PushName(L_, other.name);
        lua_pushnil(L_);
        lua_rawset(L_, table);
      }
      PushName(L_, oneof.name);
      PushName(L_, f.name);
      lua_rawset(L_, table);
    }
  }

  // Decodes a message or group value into the table on top.
  void Nested(const FieldInfo& f, Reader& r, int depth) {
    const MessageInfo& sub = schema_.Info(f.messageType);
    if (f.type == FD::TYPE_GROUP) {
      Message(sub, r, depth + 1, f.number);
    } else {
      // The sub-reader ends where the length says, so the nested message stops there. A group
      // reads on in the shared reader until its end tag.
      Reader body = r.Sub();
      Message(sub, body, depth + 1, 0);
    }
  }

  void Element(const FieldInfo& f, Reader& r, int depth) {
    if (IsMessage(f)) {
      lua_newtable(L_);
      Nested(f, r, depth);
    } else {
      Scalar(f, r);
    }
  }

  // The map table is on top; adds one entry. Absent keys and values take their defaults.
  void MapEntry(const FieldInfo& f, Reader& r, int depth) {
    const MessageInfo& entry = schema_.Info(f.messageType);
    const FieldInfo* key = entry.Find(1);
    const FieldInfo* value = entry.Find(2);
    if (key == nullptr || value == nullptr)
      throw Error("malformed map entry type '" + entry.name + "'");
    const int map = lua_gettop(L_);
    // Two nil slots hold the key and the value, so they may arrive in either order, and a repeated
    // scalar overwrites the earlier one.
    lua_pushnil(L_);
    lua_pushnil(L_);
    const int keySlot = map + 1;
    const int valueSlot = map + 2;
    while (!r.AtEnd()) {
      const auto [number, wire] = r.Tag();
      if (number == 1) {
        Expect(*key, wire, key->wire, r);
        Scalar(*key, r);
        lua_replace(L_, keySlot);
      } else if (number == 2) {
        Expect(*value, wire, value->wire, r);
        if (IsMessage(*value)) {
          // A message value that arrives twice in one entry merges into the same table.
          if (!lua_istable(L_, valueSlot)) {
            lua_newtable(L_);
            lua_replace(L_, valueSlot);
          }
          // Nested works on the top of the stack and a hook may swap the table for something else,
          // so a copy is decoded and the outcome is stored back in the slot.
          lua_pushvalue(L_, valueSlot);
          Nested(*value, r, depth);
        } else {
          Scalar(*value, r);
        }
        lua_replace(L_, valueSlot);
      } else {
        r.Skip(wire, number, depth);
      }
    }
    // An entry may leave out a zero key or value. An empty entry in a map from string to int32
    // sets map[""] to 0.
    if (lua_isnil(L_, keySlot)) {
      PushFieldDefault(L_, options_, *key);
      lua_replace(L_, keySlot);
    }
    if (lua_isnil(L_, valueSlot)) {
      if (IsMessage(*value)) {
        lua_newtable(L_);
        // Decoding zero bytes runs Finish, so an absent message value gets the same defaults and
        // hooks as one that was sent.
        Reader empty(r.Origin(), r.Cursor(), r.Cursor());
        Message(schema_.Info(value->messageType), empty, depth + 1, 0);
      } else {
        PushFieldDefault(L_, options_, *value);
      }
      lua_replace(L_, valueSlot);
    }
    // Takes the key and value off the stack and leaves the map on top; a later entry with the same
    // key replaces this one.
    lua_rawset(L_, map);
  }

  void Scalar(const FieldInfo& f, Reader& r) {
    switch (f.type) {
      // Keeps the low 32 bits: the ten-byte varint of -1 comes back as -1.
      case FD::TYPE_INT32: lua_pushnumber(L_, static_cast<std::int32_t>(r.Varint())); return;
      case FD::TYPE_INT64:
        PushInt64(L_, static_cast<std::int64_t>(r.Varint()), options_.int64);
        return;
      case FD::TYPE_UINT32: lua_pushnumber(L_, static_cast<std::uint32_t>(r.Varint())); return;
      case FD::TYPE_UINT64: PushUInt64(L_, r.Varint(), options_.int64); return;
      case FD::TYPE_SINT32:
        // Undoes ZigZag: 1 gives -1 and 2 gives 1.
        lua_pushnumber(L_, UnZigZag32(static_cast<std::uint32_t>(r.Varint())));
        return;
      case FD::TYPE_SINT64: PushInt64(L_, UnZigZag64(r.Varint()), options_.int64); return;
      case FD::TYPE_BOOL: lua_pushboolean(L_, r.Varint() != 0); return;
      case FD::TYPE_ENUM:
        if (f.enumType->is_placeholder())
          throw Error("type '." + f.enumType->full_name() + "' is not loaded");
        PushEnumValue(L_, options_.enums, f.enumType, static_cast<std::int32_t>(r.Varint()));
        // The hook receives the name or number chosen by the enum mode, not the raw varint.
        if (options_.hooks && schema_.EnumHooked(f.enumType))
          CallHook(L_, env_, EnvSlot::Hooks, f.enumType->full_name(), "hook");
        return;
      case FD::TYPE_FIXED32: lua_pushnumber(L_, r.Fixed32()); return;
      case FD::TYPE_SFIXED32: lua_pushnumber(L_, static_cast<std::int32_t>(r.Fixed32())); return;
      case FD::TYPE_FIXED64: PushUInt64(L_, r.Fixed64(), options_.int64); return;
      case FD::TYPE_SFIXED64:
        PushInt64(L_, static_cast<std::int64_t>(r.Fixed64()), options_.int64);
        return;
      case FD::TYPE_FLOAT: {
        const std::uint32_t bits = r.Fixed32();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        lua_pushnumber(L_, value);
        return;
      }
      case FD::TYPE_DOUBLE: {
        const std::uint64_t bits = r.Fixed64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        lua_pushnumber(L_, value);
        return;
      }
      case FD::TYPE_STRING:
      case FD::TYPE_BYTES: {
        // Taken before Bytes moves the reader on, so the error gives the place where the value
        // starts.
        const std::size_t at = r.Position();
        const std::string_view bytes = r.Bytes();
        if (f.utf8 && !IsValidUtf8(bytes))
          throw Error("invalid UTF-8 in the string at position " + std::to_string(at));
        // Lua makes its own copy, so the result does not depend on the input buffer; zero bytes
        // inside are kept.
        lua_pushlstring(L_, bytes.data(), bytes.size());
        return;
      }
      case FD::TYPE_MESSAGE:
      case FD::TYPE_GROUP: break;
    }
    throw Error("unsupported field type");
  }

  void PushTypeKey(const MessageInfo& info) {
    // Skips the leading dot: ".game.Hero" is looked up as "game.Hero".
    lua_pushlstring(L_, info.name.data() + 1, info.name.size() - 1);
  }

  // The order matters: values are filled in first, then the metatable is set, and the hook comes
  // last so that it sees the finished message.
  void Finish(const MessageInfo& info, int table, int depth) {
    if (options_.decodeDefaultMessage) {
      // Absent message fields read as messages of their defaults; a type that contains itself is
      // filled once (its own message fields inside stay absent).
      for (const FieldInfo& f : info.fields) {
        if (!IsMessage(f) || f.repeated || f.oneof >= 0) continue;
        // For a Node with a field next of type Node, types_ already holds Node when the outer one
        // finishes, so next stays absent and the recursion ends.
        if (std::find(types_.begin(), types_.end(), f.messageType) != types_.end()) continue;
        PushName(L_, f.name);
        lua_rawget(L_, table);
        const bool absent = lua_isnil(L_, -1);
        lua_pop(L_, 1);
        if (!absent) continue;
        PushName(L_, f.name);
        lua_newtable(L_);
        // An empty reader makes Message go straight to Finish, which fills the new table with
        // defaults.
        Reader empty(nullptr, 0);
        Message(schema_.Info(f.messageType), empty, depth + 1, 0);
        lua_rawset(L_, table);
      }
    }
    // Auto fills proto3 messages alone; Use fills both syntaxes.
    const bool fill = options_.defaults == DefaultsMode::Use ||
                      (options_.defaults == DefaultsMode::Auto && info.proto3);
    // The user's defaults replace those of the schema as a whole: a field they leave out is not
    // filled from the schema.
    if (fill && info.hasUserDefaults) {
      CopyUserDefaults(info, table);
    } else if (fill) {
      for (const FieldInfo& f : info.fields) {
        if (!DefaultApplies(info, f)) continue;
        PushName(L_, f.name);
        lua_rawget(L_, table);
        const bool absent = lua_isnil(L_, -1);
        lua_pop(L_, 1);
        // A value that is already there stays, whether it came from the wire or from a table the
        // script passed in.
        if (!absent) continue;
        PushName(L_, f.name);
        PushFieldDefault(L_, options_, f);
        lua_rawset(L_, table);
      }
    }
    if (options_.decodeDefaultArray) {
      for (const FieldInfo& f : info.fields) {
        if (!f.repeated) continue;
        GetOrCreate(table, f);
        lua_pop(L_, 1);
      }
    }
    if (options_.defaults == DefaultsMode::Metatable) {
      // In this mode defaults are seen through __index and not stored, so pairs does not list
      // them.
      PushDefaultMetatable(info);
      lua_setmetatable(L_, table);
    }
    if (options_.hooks && info.hasHook) RunHook(info, table);
  }

  // Copies the values without cloning them: a table given as a default is shared by the messages
  // that receive it.
  void CopyUserDefaults(const MessageInfo& info, int table) {
    lua_rawgeti(L_, env_, static_cast<int>(EnvSlot::UserDefaults));
    PushTypeKey(info);
    lua_rawget(L_, -2);
    const int defaults = lua_gettop(L_);
    if (lua_istable(L_, defaults)) {
      lua_pushnil(L_);
      while (lua_next(L_, defaults) != 0) {
        lua_pushvalue(L_, -2);
        lua_rawget(L_, table);
        const bool absent = lua_isnil(L_, -1);
        lua_pop(L_, 1);
        if (absent) {
          // The stack goes from key, value to key, key, value; rawset takes the upper two and
          // leaves the key for lua_next.
          lua_pushvalue(L_, -2);
          lua_insert(L_, -2);
          lua_rawset(L_, table);
        } else {
          lua_pop(L_, 1);
        }
      }
    }
    lua_pop(L_, 2);
  }

  // {__index = defaults}, cached per type until options, defaults or schemas change.
  void PushDefaultMetatable(const MessageInfo& info) {
    lua_rawgeti(L_, env_, static_cast<int>(EnvSlot::Metatables));
    PushTypeKey(info);
    lua_rawget(L_, -2);
    if (lua_istable(L_, -1)) {
      // Cache hit: the cache table is removed from below, so both ways out leave one value, the
      // metatable.
      lua_remove(L_, -2);
      return;
    }
    lua_pop(L_, 1);
    lua_createtable(L_, 0, 1);
    bool user = false;
    if (info.hasUserDefaults) {
      lua_rawgeti(L_, env_, static_cast<int>(EnvSlot::UserDefaults));
      PushTypeKey(info);
      lua_rawget(L_, -2);
      lua_remove(L_, -2);
      // If the flag is set but no table is found, the schema's defaults are used instead.
      user = lua_istable(L_, -1);
      if (!user) lua_pop(L_, 1);
    }
    if (!user) PushDefaults(L_, options_, info);
    lua_setfield(L_, -2, "__index");
    PushTypeKey(info);
    lua_pushvalue(L_, -2);
    // The stack is cache, metatable, key, metatable, so -4 is the cache. Messages of one type
    // share this metatable and its defaults table.
    lua_rawset(L_, -4);
    lua_remove(L_, -2);
  }

  void RunHook(const MessageInfo& info, int table) {
    lua_rawgeti(L_, env_, static_cast<int>(EnvSlot::Hooks));
    PushTypeKey(info);
    lua_rawget(L_, -2);
    lua_remove(L_, -2);
    if (!lua_isfunction(L_, -1)) {
      lua_pop(L_, 1);
      return;
    }
    lua_pushvalue(L_, table);
    if (lua_pcall(L_, 1, 1, 0) != 0) {
      const char* message = lua_tostring(L_, -1);
      std::string text = message != nullptr ? message : "(error object is not a string)";
      lua_pop(L_, 1);
      throw Error("hook of '" + info.name + "' failed: " + text);
    }
    if (lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
    } else {
      // Overwrites the message's own slot, so the enclosing message stores the hook's result in
      // place of the decoded table.
      lua_replace(L_, table);
    }
  }

  lua_State* L_;
  Schema& schema_;
  // A copy, so a hook that changes the state's options does not affect a decode already under way.
  const Options options_;
  int env_;
  bool mapMetatable_ = false;
  bool arrayMetatable_ = false;
  std::vector<const gpb::Descriptor*> types_;  // the messages being decoded, outermost first
  Path path_;
};

}  // namespace

std::string FieldTypeName(const FieldInfo& field) {
  // Named types get a leading dot, as in ".game.Hero"; scalars use protobuf's own word, such as
  // "int32".
  if (field.messageType != nullptr) return "." + field.messageType->full_name();
  if (field.enumType != nullptr) return "." + field.enumType->full_name();
  return field.desc->type_name();
}

// Pushes exactly one value. It is nil for repeated, message and group fields and for an enum whose
// type is not loaded, so a caller that stores it simply leaves the field absent.
void PushFieldDefault(lua_State* L, const Options& options, const FieldInfo& f) {
  const FD* d = f.desc;
  if (f.repeated) {
    lua_pushnil(L);
    return;
  }
  switch (f.type) {
    case FD::TYPE_DOUBLE: lua_pushnumber(L, d->default_value_double()); return;
    case FD::TYPE_FLOAT: lua_pushnumber(L, d->default_value_float()); return;
    case FD::TYPE_INT64:
    case FD::TYPE_SINT64:
    case FD::TYPE_SFIXED64: PushInt64(L, d->default_value_int64(), options.int64); return;
    case FD::TYPE_UINT64:
    case FD::TYPE_FIXED64: PushUInt64(L, d->default_value_uint64(), options.int64); return;
    case FD::TYPE_INT32:
    case FD::TYPE_SINT32:
    case FD::TYPE_SFIXED32: lua_pushnumber(L, d->default_value_int32()); return;
    case FD::TYPE_UINT32:
    case FD::TYPE_FIXED32: lua_pushnumber(L, d->default_value_uint32()); return;
    case FD::TYPE_BOOL: lua_pushboolean(L, d->default_value_bool()); return;
    case FD::TYPE_ENUM: {
      if (f.enumType->is_placeholder()) break;  // not loaded yet: no default to give
      const gpb::EnumValueDescriptor* value = d->default_value_enum();
      if (options.enums == EnumMode::Name) {
        PushName(L, value->name());
      } else {
        lua_pushnumber(L, value->number());
      }
      return;
    }
    case FD::TYPE_STRING:
    case FD::TYPE_BYTES: PushName(L, d->default_value_string()); return;
    case FD::TYPE_MESSAGE:
    case FD::TYPE_GROUP: break;
  }
  lua_pushnil(L);
}

// Builds a new table of the schema's defaults, with the same choice of fields that Finish uses
// when it fills a message.
void PushDefaults(lua_State* L, const Options& options, const MessageInfo& info) {
  lua_newtable(L);
  for (const FieldInfo& f : info.fields) {
    if (!DefaultApplies(info, f)) continue;
    PushName(L, f.name);
    PushFieldDefault(L, options, f);
    lua_rawset(L, -3);
  }
}

// `index` must be absolute, because values are pushed above it. If this throws, `out` may already
// hold part of the message.
void Encode(lua_State* L, State& state, const MessageInfo& info, int index, std::string& out) {
  BusyGuard busy(state);
  // Lives outside the try block so that its path can still be read in the handler.
  Encoder encoder(L, state, out);
  try {
    const int value = encoder.Hooked(info, index);
    if (lua_type(L, value) != LUA_TTABLE)
      throw Error(std::string("encode hook returned ") + luaL_typename(L, value) + ", not a table");
    encoder.Message(info, value, 0);
    if (value != index) lua_pop(L, 1);
  } catch (const Error& e) {
    throw Error(encoder.path().Describe(info) + e.what());
  }
}

// A tableIndex of 0 makes a new table. Otherwise the data is merged into the given one: singular
// scalars are overwritten and lists grow. The index must be absolute, since env is pushed before
// it is used.
void Decode(lua_State* L, State& state, const MessageInfo& info, std::string_view data,
            int tableIndex) {
  BusyGuard busy(state);
  CheckStack(L, 4);
  PushEnv(L);
  const int env = lua_gettop(L);
  if (tableIndex == 0) {
    lua_newtable(L);
  } else {
    lua_pushvalue(L, tableIndex);
  }
  Decoder decoder(L, state, env);
  Reader reader(data.data(), data.size());
  try {
    decoder.Message(info, reader, 0, 0);
  } catch (const Error& e) {
    throw Error(decoder.path().Describe(info) + e.what());
  }
  // Env lies below the result; taking it out leaves the decoded value as the one thing added to
  // the stack.
  lua_remove(L, env);
}

}  // namespace qz::lua::pb
