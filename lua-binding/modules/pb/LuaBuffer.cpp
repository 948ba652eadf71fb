// pb.buffer, pb.slice and the pack/unpack format engine they share with pb.pack/pb.unpack.
#include <cstring>
#include <limits>

#include "lua-binding/modules/pb/LuaSupport.h"
#include "lua-binding/modules/pb/pb.h"

namespace qz::lua::pb {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A raw value of `bits` width: anything from the signed minimum to the unsigned maximum, as bits.
std::uint64_t RawBits(lua_State* L, int arg, int bits) {
  ParsedInteger parsed;
  if (ReadInteger(L, arg, parsed) != IntegerRead::Ok) {
    if (lua_isnone(L, arg)) ArgError(L, arg, "integer expected, got no value");
    ArgError(L, arg, std::string("integer expected, got ") + luaL_typename(L, arg));
  }
  const std::uint64_t unsignedMax =
      bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (1ull << bits) - 1;
  const std::uint64_t negativeMax = 1ull << (bits - 1);
  if (parsed.negative ? parsed.magnitude > negativeMax : parsed.magnitude > unsignedMax) {
    ArgError(L, arg, "integer out of range");
  }
  const std::uint64_t value = parsed.negative ? 0ull - parsed.magnitude : parsed.magnitude;
  return bits == 64 ? value : value & unsignedMax;
}

std::int64_t Signed(lua_State* L, int arg, std::int64_t min, std::int64_t max) {
  try {
    return ToSigned(L, arg, min, max);
  } catch (const Error& e) {
    ArgError(L, arg, e.what());
  }
}

std::uint64_t Unsigned(lua_State* L, int arg, std::uint64_t max) {
  try {
    return ToUnsigned(L, arg, max);
  } catch (const Error& e) {
    ArgError(L, arg, e.what());
  }
}

template <typename To, typename From>
To Bits(From from) {
  static_assert(sizeof(To) == sizeof(From));
  To to{};
  std::memcpy(&to, &from, sizeof to);
  return to;
}

void PackOne(lua_State* L, std::string& out, char c, int arg) {
  constexpr auto kInt32Min = std::numeric_limits<std::int32_t>::min();
  constexpr auto kInt32Max = std::numeric_limits<std::int32_t>::max();
  constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();
  constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
  switch (c) {
    case 'v': AppendVarint(out, RawBits(L, arg, 64)); return;
    case 'd': AppendFixed32(out, static_cast<std::uint32_t>(RawBits(L, arg, 32))); return;
    case 'q': AppendFixed64(out, RawBits(L, arg, 64)); return;
    case 's': AppendBytes(out, CheckBytes(L, arg)); return;
    case 'c': out.append(CheckBytes(L, arg)); return;
    case 'b':
      if (lua_type(L, arg) != LUA_TBOOLEAN) TypeError(L, arg, "boolean");
      out.push_back(lua_toboolean(L, arg) ? '\1' : '\0');
      return;
    case 'f': AppendFixed32(out, Bits<std::uint32_t>(NarrowToFloat(CheckNumber(L, arg)))); return;
    case 'F':
      AppendFixed64(out, Bits<std::uint64_t>(static_cast<double>(CheckNumber(L, arg))));
      return;
    case 'i':
      AppendVarint(out, static_cast<std::uint64_t>(Signed(L, arg, kInt32Min, kInt32Max)));
      return;
    case 'j':
      AppendVarint(out, ZigZag32(static_cast<std::int32_t>(Signed(L, arg, kInt32Min, kInt32Max))));
      return;
    case 'u':
      AppendVarint(out, Unsigned(L, arg, std::numeric_limits<std::uint32_t>::max()));
      return;
    case 'x':
      AppendFixed32(out, static_cast<std::uint32_t>(
                             Unsigned(L, arg, std::numeric_limits<std::uint32_t>::max())));
      return;
    case 'y':
      AppendFixed32(out, static_cast<std::uint32_t>(Signed(L, arg, kInt32Min, kInt32Max)));
      return;
    case 'I':
      AppendVarint(out, static_cast<std::uint64_t>(Signed(L, arg, kInt64Min, kInt64Max)));
      return;
    case 'J': AppendVarint(out, ZigZag64(Signed(L, arg, kInt64Min, kInt64Max))); return;
    case 'U':
      AppendVarint(out, Unsigned(L, arg, std::numeric_limits<std::uint64_t>::max()));
      return;
    case 'X':
      AppendFixed64(out, Unsigned(L, arg, std::numeric_limits<std::uint64_t>::max()));
      return;
    case 'Y':
      AppendFixed64(out, static_cast<std::uint64_t>(Signed(L, arg, kInt64Min, kInt64Max)));
      return;
    default: break;
  }
  throw Error(std::string("invalid format character '") + c + "'");
}

void UnpackOne(lua_State* L, Reader& r, char c, Int64Mode mode) {
  switch (c) {
    case 'v': PushInt64(L, static_cast<std::int64_t>(r.Varint()), mode); return;
    case 'd': lua_pushnumber(L, r.Fixed32()); return;
    case 'q': PushInt64(L, static_cast<std::int64_t>(r.Fixed64()), mode); return;
    case 's': {
      const std::string_view bytes = r.Bytes();
      lua_pushlstring(L, bytes.data(), bytes.size());
      return;
    }
    case 'b': lua_pushboolean(L, r.Varint() != 0); return;
    case 'f': lua_pushnumber(L, Bits<float>(r.Fixed32())); return;
    case 'F': lua_pushnumber(L, Bits<double>(r.Fixed64())); return;
    case 'i': lua_pushnumber(L, static_cast<std::int32_t>(r.Varint())); return;
    case 'j': lua_pushnumber(L, UnZigZag32(static_cast<std::uint32_t>(r.Varint()))); return;
    case 'u': lua_pushnumber(L, static_cast<std::uint32_t>(r.Varint())); return;
    case 'x': lua_pushnumber(L, r.Fixed32()); return;
    case 'y': lua_pushnumber(L, static_cast<std::int32_t>(r.Fixed32())); return;
    case 'I': PushInt64(L, static_cast<std::int64_t>(r.Varint()), mode); return;
    case 'J': PushInt64(L, UnZigZag64(r.Varint()), mode); return;
    case 'U': PushUInt64(L, r.Varint(), mode); return;
    case 'X': PushUInt64(L, r.Fixed64(), mode); return;
    case 'Y': PushInt64(L, static_cast<std::int64_t>(r.Fixed64()), mode); return;
    default: break;
  }
  throw Error(std::string("invalid format character '") + c + "'");
}

// --- pb.buffer ---

LuaBuffer& CheckBuffer(lua_State* L, int arg) {
  auto* buffer = static_cast<LuaBuffer*>(luaL_testudata(L, arg, kBufferType));
  if (buffer == nullptr) TypeError(L, arg, kBufferType);
  return *buffer;
}

void AppendArguments(lua_State* L, std::string& out, int from) {
  for (int arg = from; arg <= lua_gettop(L); ++arg) out.append(CheckBytes(L, arg));
}

/*# a new buffer
 * @name pb.buffer.new
 * @param ... [string|pb.Buffer|pb.Slice] initial bytes
 * @return [pb.Buffer]
 */
int BufferNew(lua_State* L) {
  std::string initial;
  AppendArguments(L, initial, 1);
  auto* buffer = new (lua_newuserdata(L, sizeof(LuaBuffer))) LuaBuffer{};
  luaL_setmetatable(L, kBufferType);
  buffer->bytes = std::move(initial);
  return 1;
}

int BufferGc(lua_State* L) {
  static_cast<LuaBuffer*>(lua_touserdata(L, 1))->~LuaBuffer();
  return 0;
}

/*# append packed values
 * @name pb.buffer.pack
 * @param self [pb.Buffer] @param fmt [string] @param ... values
 * @return [pb.Buffer] self; a failing pack appends nothing. Called as buffer.pack(fmt, ...) without
 * a buffer: the packed bytes as a string
 */
int BufferPack(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) {  // buffer.pack(fmt, ...): the bytes as a string
    std::string out;
    PackFormat(L, out, CheckString(L, 1), 2);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
  }
  LuaBuffer& buffer = CheckBuffer(L, 1);
  const std::string_view format = CheckString(L, 2);
  const std::size_t before = buffer.bytes.size();
  try {
    PackFormat(L, buffer.bytes, format, 3);
  } catch (const Error&) {
    buffer.bytes.resize(before);  // a failed pack leaves the buffer as it was
    throw;
  }
  lua_settop(L, 1);
  return 1;
}

/*# the buffer's bytes
 * @name pb.buffer.result
 * @param self [pb.Buffer] @param [i] [number] @param [j] [number] a string.sub range
 * @return [string]
 */
int BufferResult(lua_State* L) {
  const LuaBuffer& buffer = CheckBuffer(L, 1);
  const Range range = SubRange(OptInteger(L, 2, 1), OptInteger(L, 3, -1), buffer.bytes.size());
  lua_pushlstring(L, buffer.bytes.data() + range.begin, range.end - range.begin);
  return 1;
}

/*# bytes as hex
 * @name pb.buffer.tohex
 * @param self [pb.Buffer|string|pb.Slice] (buffer.tohex(s) takes any bytes)
 * @param [i] [number] @param [j] [number] a string.sub range
 * @return [string] "0A 1B FF"
 */
int BufferToHex(lua_State* L) {
  const std::string_view bytes = CheckBytes(L, 1);
  const Range range = SubRange(OptInteger(L, 2, 1), OptInteger(L, 3, -1), bytes.size());
  const std::string hex = ToHex(bytes.substr(range.begin, range.end - range.begin));
  lua_pushlstring(L, hex.data(), hex.size());
  return 1;
}

/*# empty the buffer, then append the arguments
 * @name pb.buffer.reset
 * @param self [pb.Buffer] @param ... [string|pb.Buffer|pb.Slice]
 * @return [pb.Buffer] self
 */
int BufferReset(lua_State* L) {
  LuaBuffer& buffer = CheckBuffer(L, 1);
  std::string bytes;
  AppendArguments(L, bytes, 2);
  buffer.bytes = std::move(bytes);
  lua_settop(L, 1);
  return 1;
}

int BufferLen(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(CheckBuffer(L, 1).bytes.size()));
  return 1;
}

int BufferDelete(lua_State* L) {
  LuaBuffer& buffer = CheckBuffer(L, 1);
  buffer.bytes.clear();
  buffer.bytes.shrink_to_fit();
  return 0;
}

int BufferToString(lua_State* L) {
  lua_pushfstring(L, "pb.Buffer: %p", lua_touserdata(L, 1));
  return 1;
}

// --- pb.slice ---

LuaSlice& CheckSlice(lua_State* L, int arg) {
  auto* slice = static_cast<LuaSlice*>(luaL_testudata(L, arg, kSliceType));
  if (slice == nullptr) TypeError(L, arg, kSliceType);
  return *slice;
}

// Points the slice at the bytes of argument `arg` (copied into a Lua string unless they are one)
// limited to the string.sub range (i, j); the string is anchored in the slice's environment.
void SliceAssign(lua_State* L, int self, LuaSlice& slice, int arg) {
  const std::int64_t i = OptInteger(L, arg + 1, 1);
  const std::int64_t j = OptInteger(L, arg + 2, -1);
  std::string_view bytes;
  if (lua_isnoneornil(L, arg)) {
    lua_pushliteral(L, "");
  } else if (lua_type(L, arg) == LUA_TSTRING) {
    lua_pushvalue(L, arg);
  } else {
    bytes = CheckBytes(L, arg);
    lua_pushlstring(L, bytes.data(), bytes.size());
  }
  std::size_t length = 0;
  const char* data = lua_tolstring(L, -1, &length);
  const Range range = SubRange(i, j, length);
  lua_createtable(L, 1, 0);
  lua_insert(L, -2);
  lua_rawseti(L, -2, 1);
  lua_setfenv(L, self);
  slice.data = data;
  slice.size = length;
  slice.views.assign(1, SliceView{range.begin, range.begin, range.end});
}

/*# a read cursor over bytes
 * @name pb.slice.new
 * @param data [string|pb.Buffer|pb.Slice] (buffers and slices are copied)
 * @param [i] [number] @param [j] [number] a string.sub range
 * @return [pb.Slice]
 */
int SliceNew(lua_State* L) {
  CheckStack(L, 4);
  lua_settop(L, 3);  // data, i, j; the slice goes above them
  auto* slice = new (lua_newuserdata(L, sizeof(LuaSlice))) LuaSlice{};
  luaL_setmetatable(L, kSliceType);
  SliceAssign(L, 4, *slice, 1);
  lua_settop(L, 4);
  return 1;
}

int SliceGc(lua_State* L) {
  static_cast<LuaSlice*>(lua_touserdata(L, 1))->~LuaSlice();
  return 0;
}

/*# read values at the cursor
 * @name pb.slice.unpack
 * @param self [pb.Slice|string] @param fmt [string] @param ... arguments of c, * and +
 * @return ... the values read; reading past the view raises
 */
int SliceUnpack(lua_State* L) {
  if (luaL_testudata(L, 1, kSliceType) == nullptr)
    return UnpackBytes(L);  // slice.unpack(data, fmt, ...)
  LuaSlice& slice = CheckSlice(L, 1);
  return UnpackFormat(L, slice.data, slice.views.back(), CheckString(L, 2), 3);
}

/*# make a nested view current
 * @name pb.slice.enter
 * @param self [pb.Slice]
 * @param [i] [number] @param [j] [number] a range of the current view; without them the
 * length-delimited value at the cursor (the cursor moves past it)
 * @return [pb.Slice] self
 */
int SliceEnter(lua_State* L) {
  LuaSlice& slice = CheckSlice(L, 1);
  SliceView& view = slice.views.back();
  SliceView inner;
  if (lua_isnoneornil(L, 2) && lua_isnoneornil(L, 3)) {
    const auto* origin = reinterpret_cast<const unsigned char*>(slice.data);
    Reader r(origin, origin + view.pos, origin + view.end);
    const std::string_view bytes = r.Bytes();
    inner.begin = inner.pos = static_cast<std::size_t>(bytes.data() - slice.data);
    inner.end = inner.begin + bytes.size();
    view.pos = inner.end;
  } else {
    const Range range = SubRange(OptInteger(L, 2, 1), OptInteger(L, 3, -1), view.end - view.begin);
    inner.begin = inner.pos = view.begin + range.begin;
    inner.end = std::max(inner.begin, view.begin + range.end);
  }
  slice.views.push_back(inner);
  lua_settop(L, 1);
  return 1;
}

/*# go back to outer views
 * @name pb.slice.leave
 * @param self [pb.Slice] @param [n] [number] levels (default 1; never past the outermost)
 * @return [pb.Slice] self, [number] the level now
 */
int SliceLeave(lua_State* L) {
  LuaSlice& slice = CheckSlice(L, 1);
  const std::int64_t count = OptInteger(L, 2, 1);
  for (std::int64_t i = 0; i < count && slice.views.size() > 1; ++i) slice.views.pop_back();
  lua_settop(L, 1);
  lua_pushnumber(L, static_cast<lua_Number>(slice.views.size()));
  return 2;
}

/*# the nesting level, or where a level's view is
 * @name pb.slice.level
 * @param self [pb.Slice] @param [n] [number] 1 is the outermost view; -1 the innermost
 * @return [number] the level count; with n: cursor, first and last byte of view n (1-based in the
 * whole data), or nothing when there is no such level
 */
int SliceLevel(lua_State* L) {
  const LuaSlice& slice = CheckSlice(L, 1);
  if (lua_isnoneornil(L, 2)) {
    lua_pushnumber(L, static_cast<lua_Number>(slice.views.size()));
    return 1;
  }
  std::int64_t level = CheckInteger(L, 2);
  if (level < 0) level += static_cast<std::int64_t>(slice.views.size()) + 1;  // -1: the innermost
  if (level < 1 || level > static_cast<std::int64_t>(slice.views.size())) return 0;
  const SliceView& view = slice.views[static_cast<std::size_t>(level - 1)];
  lua_pushnumber(L, static_cast<lua_Number>(view.pos + 1));
  lua_pushnumber(L, static_cast<lua_Number>(view.begin + 1));
  lua_pushnumber(L, static_cast<lua_Number>(view.end));
  return 3;
}

/*# unread bytes in the current view
 * @name pb.slice.len
 * @param self [pb.Slice]
 * @return [number] unread bytes, [number] the view's size
 */
int SliceLen(lua_State* L) {
  const SliceView& view = CheckSlice(L, 1).views.back();
  lua_pushnumber(L, static_cast<lua_Number>(view.end - view.pos));
  lua_pushnumber(L, static_cast<lua_Number>(view.end - view.begin));
  return 2;
}

int SliceReset(lua_State* L) {
  LuaSlice& slice = CheckSlice(L, 1);
  CheckStack(L, 4);
  SliceAssign(L, 1, slice, 2);
  lua_settop(L, 1);
  return 1;
}

int SliceResult(lua_State* L) {
  const LuaSlice& slice = CheckSlice(L, 1);
  const SliceView& view = slice.views.back();
  const Range range = SubRange(OptInteger(L, 2, 1), OptInteger(L, 3, -1), view.end - view.pos);
  lua_pushlstring(L, slice.data + view.pos + range.begin, range.end - range.begin);
  return 1;
}

int SliceToHex(lua_State* L) {
  const LuaSlice& slice = CheckSlice(L, 1);
  const SliceView& view = slice.views.back();
  const Range range = SubRange(OptInteger(L, 2, 1), OptInteger(L, 3, -1), view.end - view.pos);
  const std::string hex =
      ToHex(std::string_view(slice.data + view.pos + range.begin, range.end - range.begin));
  lua_pushlstring(L, hex.data(), hex.size());
  return 1;
}

int SliceDelete(lua_State* L) {
  LuaSlice& slice = CheckSlice(L, 1);
  CheckStack(L, 4);
  lua_settop(L, 1);
  SliceAssign(L, 1, slice, 2);
  return 0;
}

int SliceToString(lua_State* L) {
  lua_pushfstring(L, "pb.Slice: %p", lua_touserdata(L, 1));
  return 1;
}

constexpr luaL_Reg kBufferFunctions[] = {
    {"new", Guarded<"pb.buffer.new", BufferNew>},
    {"pack", Guarded<"pb.buffer.pack", BufferPack>},
    {"result", Guarded<"pb.buffer.result", BufferResult>},
    {"tohex", Guarded<"pb.buffer.tohex", BufferToHex>},
    {"reset", Guarded<"pb.buffer.reset", BufferReset>},
    {"len", Guarded<"pb.buffer.len", BufferLen>},
    {"delete", Guarded<"pb.buffer.delete", BufferDelete>},
    {nullptr, nullptr},
};

constexpr luaL_Reg kSliceFunctions[] = {
    {"new", Guarded<"pb.slice.new", SliceNew>},
    {"unpack", Guarded<"pb.slice.unpack", SliceUnpack>},
    {"enter", Guarded<"pb.slice.enter", SliceEnter>},
    {"leave", Guarded<"pb.slice.leave", SliceLeave>},
    {"level", Guarded<"pb.slice.level", SliceLevel>},
    {"len", Guarded<"pb.slice.len", SliceLen>},
    {"reset", Guarded<"pb.slice.reset", SliceReset>},
    {"result", Guarded<"pb.slice.result", SliceResult>},
    {"tohex", Guarded<"pb.slice.tohex", SliceToHex>},
    {"delete", Guarded<"pb.slice.delete", SliceDelete>},
    {nullptr, nullptr},
};

void MakeType(lua_State* L, const char* name, const luaL_Reg* methods, lua_CFunction gc,
              lua_CFunction len, lua_CFunction tostring, lua_CFunction call) {
  if (!luaL_newmetatable(L, name)) {
    lua_pop(L, 1);
    return;
  }
  lua_newtable(L);
  luaL_setfuncs(L, methods, 0);
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, call);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, gc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, len);
  lua_setfield(L, -2, "__len");
  lua_pushcfunction(L, tostring);
  lua_setfield(L, -2, "__tostring");
  lua_pop(L, 1);
}

// buffer(...) and slice(...): the module tables are callable as new.
int BufferCall(lua_State* L) {
  lua_remove(L, 1);
  return BufferNew(L);
}

int SliceCall(lua_State* L) {
  lua_remove(L, 1);
  return SliceNew(L);
}

int PushMethodTable(lua_State* L, const char* type) {
  EnsureBufferTypes(L);
  luaL_getmetatable(L, type);
  lua_getfield(L, -1, "__index");
  lua_remove(L, -2);
  return 1;
}

}  // namespace

void EnsureBufferTypes(lua_State* L) {
  MakeType(L, kBufferType, kBufferFunctions, BufferGc, Guarded<"pb.buffer.len", BufferLen>,
           BufferToString, Guarded<"pb.buffer", BufferCall>);
  MakeType(L, kSliceType, kSliceFunctions, SliceGc, Guarded<"pb.slice.len", SliceLen>,
           SliceToString, Guarded<"pb.slice", SliceCall>);
}

int UnpackBytes(lua_State* L) {
  const std::string_view bytes = CheckBytes(L, 1);
  SliceView view{0, 0, bytes.size()};
  return UnpackFormat(L, bytes.data(), view, CheckString(L, 2), 3);
}

void PackFormat(lua_State* L, std::string& out, std::string_view format, int firstArg) {
  std::vector<std::size_t> open;
  int arg = firstArg;
  for (const char c : format) {
    if (IsSpace(c)) continue;
    if (c == '(') {
      open.push_back(BeginLength(out));
    } else if (c == ')') {
      if (open.empty()) throw Error("unmatched ')' in format");
      EndLength(out, open.back());
      open.pop_back();
    } else if (c == '#') {
      // Prepends the length of what was written from byte `at` (1-based, negative from the end;
      // default 1) up to here.
      const auto size = static_cast<std::int64_t>(out.size());
      std::int64_t at = lua_isnoneornil(L, arg) ? 1 : CheckInteger(L, arg);
      if (at < 0) at = std::max<std::int64_t>(size + at + 1, 1);
      if (at == 0) at = 1;
      if (at > size + 1) ArgError(L, arg, "position out of the packed bytes");
      ++arg;
      const auto begin = static_cast<std::size_t>(at - 1);
      std::string prefix;
      AppendVarint(prefix, out.size() - begin);
      out.insert(begin, prefix);
    } else {
      PackOne(L, out, c, arg++);
    }
  }
  if (!open.empty()) throw Error("unclosed '(' in format");
}

int UnpackFormat(lua_State* L, const char* data, SliceView& view, std::string_view format,
                 int firstArg) {
  const auto* origin = reinterpret_cast<const unsigned char*>(data);
  const Int64Mode mode = GetState(L).options.int64;
  int arg = firstArg;
  int pushed = 0;
  for (const char c : format) {
    if (IsSpace(c)) continue;
    CheckStack(L, 2);
    Reader r(origin, origin + view.pos, origin + view.end);
    switch (c) {
      case '@':
        lua_pushnumber(L, static_cast<lua_Number>(view.pos - view.begin + 1));
        ++pushed;
        continue;
      case '*':
      case '+': {
        const std::int64_t n = CheckInteger(L, arg);
        const std::int64_t base =
            c == '*' ? 1 : static_cast<std::int64_t>(view.pos - view.begin + 1);
        const std::int64_t target = base + n - (c == '*' ? 1 : 0);  // 1-based within the view
        if (target < 1 || target > static_cast<std::int64_t>(view.end - view.begin) + 1) {
          ArgError(L, arg, "position out of the current view");
        }
        view.pos = view.begin + static_cast<std::size_t>(target - 1);
        ++arg;
        continue;
      }
      case 'c': {
        const std::int64_t count = CheckInteger(L, arg);
        if (count < 0) ArgError(L, arg, "count must not be negative");
        ++arg;
        const std::string_view bytes = r.Raw(static_cast<std::size_t>(count));
        lua_pushlstring(L, bytes.data(), bytes.size());
        break;
      }
      default: UnpackOne(L, r, c, mode); break;
    }
    ++pushed;
    view.pos = static_cast<std::size_t>(r.Cursor() - origin);
  }
  return pushed;
}

}  // namespace qz::lua::pb

using namespace qz::lua::pb;

extern "C" int luaopen_pb_buffer(lua_State* L) { return PushMethodTable(L, kBufferType); }
extern "C" int luaopen_pb_slice(lua_State* L) { return PushMethodTable(L, kSliceType); }
