// Lua registration of `struct`. Every local in these functions is trivially destructible (the
// format reader, byte arrays, luaL_Buffer), so raising a Lua error from any point leaks nothing
// and skips no destructor.
#include <cmath>
#include <cstring>
#include <lua.hpp>

#include "lua-binding/modules/struct/StructFormat.h"
#include "lua-binding/modules/struct/struct.h"

namespace {

using namespace qz::lua::structfmt;

// Largest byte count that a Lua number still states exactly.
constexpr std::uint64_t kMaxExactSize = std::uint64_t{1} << 53;

int RaiseFormatError(lua_State* L, const FormatReader& reader) {
  const int value = static_cast<int>(reader.errorValue());
  switch (reader.error()) {
    case FormatError::InvalidOption:
      return luaL_error(L, "invalid format option '%c'", reader.errorOption());
    case FormatError::IntegerSizeOutOfRange:
      return luaL_error(L, "integer size %d of option '%c' is out of limits [1,%d]", value,
                        reader.errorOption(), static_cast<int>(kMaxIntegerSize));
    case FormatError::AlignmentNotPowerOf2:
      if (reader.errorOption() == '!')
        return luaL_error(L, "alignment %d is not a power of 2", value);
      return luaL_error(L, "option '%c' asks for alignment %d, which is not a power of 2",
                        reader.errorOption(), value);
    case FormatError::NumberTooLarge:
      return luaL_error(L, "number after option '%c' is too large", reader.errorOption());
    case FormatError::None: break;
  }
  return 0;
}

// Argument errors name the function themselves: luaL_argerror reads the name from the caller's
// frame, which a tail call (`return struct.pack(...)`) has dropped.
int ArgError(lua_State* L, int arg, const char* function, const char* message) {
  return luaL_error(L, "bad argument #%d to 'struct.%s' (%s)", arg, function, message);
}

int TypeError(lua_State* L, int arg, const char* function, const char* expected) {
  return ArgError(L, arg, function,
                  lua_pushfstring(L, "%s expected, got %s", expected, luaL_typename(L, arg)));
}

// Numeric strings count as numbers and numbers as strings, as everywhere in the Lua 5.1 API.
lua_Number CheckNumber(lua_State* L, int arg, const char* function) {
  if (!lua_isnumber(L, arg)) TypeError(L, arg, function, "number");
  return lua_tonumber(L, arg);
}

const char* CheckString(lua_State* L, int arg, const char* function, std::size_t* length) {
  if (!lua_isstring(L, arg)) TypeError(L, arg, function, "string");
  return lua_tolstring(L, arg, length);
}

int RaiseTooShort(lua_State* L, const Item& item) {
  return luaL_error(L, "data string too short for option '%c'", item.option);
}

/*# pack values into a binary string
 * @name struct.pack
 * @param fmt [string] the format
 * @param ... [number|string] one value per item that is not padding
 * @return [string] the packed bytes; alignment padding counts from the start of this string
 * Integers are truncated toward zero; a value that fits the item's bytes neither as signed nor as
 * unsigned (or NaN, inf) raises "value out of range". `s` strings must not contain zeros; `cN`
 * needs at least N bytes and writes the first N; `c0` writes the whole string. Extra values are
 * ignored.
 */
int Pack(lua_State* L) {
  std::size_t formatLength = 0;
  const char* format = CheckString(L, 1, "pack", &formatLength);
  FormatReader reader({format, formatLength});
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  std::uint64_t offset = 0;
  int arg = 2;
  Item item;
  while (reader.Next(item)) {
    for (auto padding = PaddingFor(offset, item.align); padding > 0; --padding, ++offset)
      luaL_addchar(&buffer, '\0');
    unsigned char bytes[kMaxIntegerSize];
    std::size_t written = item.size;
    switch (item.kind) {
      case ItemKind::Padding: luaL_addchar(&buffer, '\0'); break;
      case ItemKind::Integer:
        if (!EncodeInteger(CheckNumber(L, arg, "pack"), item.size, item.endian, bytes)) {
          return ArgError(L, arg, "pack",
                          lua_pushfstring(L, "value out of range for option '%c' of %d bytes",
                                          item.option, static_cast<int>(item.size)));
        }
        luaL_addlstring(&buffer, reinterpret_cast<const char*>(bytes), item.size);
        ++arg;
        break;
      case ItemKind::Float:
        EncodeFloat(CheckNumber(L, arg++, "pack"), item.endian, bytes);
        luaL_addlstring(&buffer, reinterpret_cast<const char*>(bytes), item.size);
        break;
      case ItemKind::Double:
        EncodeDouble(CheckNumber(L, arg++, "pack"), item.endian, bytes);
        luaL_addlstring(&buffer, reinterpret_cast<const char*>(bytes), item.size);
        break;
      case ItemKind::ZString: {
        std::size_t length = 0;
        const char* text = CheckString(L, arg, "pack", &length);
        if (std::memchr(text, '\0', length) != nullptr)
          return ArgError(L, arg, "pack", "string contains zeros");
        luaL_addlstring(&buffer, text, length + 1);  // Lua strings carry a terminating zero
        written = length + 1;
        ++arg;
        break;
      }
      case ItemKind::Chars: {
        std::size_t length = 0;
        const char* text = CheckString(L, arg, "pack", &length);
        if (item.size == 0) {
          written = length;
        } else if (length < item.size) {
          return ArgError(L, arg, "pack",
                          lua_pushfstring(L, "string shorter than the %d bytes of option 'c'",
                                          static_cast<int>(item.size)));
        }
        luaL_addlstring(&buffer, text, written);
        ++arg;
        break;
      }
    }
    offset += written;
  }
  if (reader.error() != FormatError::None) return RaiseFormatError(L, reader);
  luaL_pushresult(&buffer);
  return 1;
}

/*# unpack values from a binary string
 * @name struct.unpack
 * @param fmt [string] the format
 * @param s [string] the data
 * @param [i] [number] 1-based position to start at, 1 to #s + 1 (default 1)
 * @return ... one value per item that is not padding, then the position after the last byte read
 * Alignment counts from the start of `s`, not from `i`. `c0` reads as many bytes as the integer
 * just before it says and replaces that integer in the results ("<I2c0" returns the string and the
 * position). Integers beyond 2^53 in magnitude come back rounded toward zero. Data that ends early,
 * an `s` without its zero, or a negative `c0` size raise.
 */
int Unpack(lua_State* L) {
  std::size_t formatLength = 0;
  std::size_t length = 0;
  const char* format = CheckString(L, 1, "unpack", &formatLength);
  const auto* data = reinterpret_cast<const unsigned char*>(CheckString(L, 2, "unpack", &length));
  const lua_Number start = lua_isnoneornil(L, 3) ? 1 : CheckNumber(L, 3, "unpack");
  if (!(start >= 1 && start <= static_cast<lua_Number>(length) + 1) || start != std::floor(start)) {
    return ArgError(L, 3, "unpack", "initial position out of string");
  }
  std::size_t pos = static_cast<std::size_t>(start) - 1;
  FormatReader reader({format, formatLength});
  Item item;
  int results = 0;
  bool lastWasInteger = false;
  while (reader.Next(item)) {
    const auto padding = static_cast<std::size_t>(PaddingFor(pos, item.align));
    if (padding > length - pos) return RaiseTooShort(L, item);
    pos += padding;
    luaL_checkstack(L, 2, "too many results to unpack");
    std::size_t size = item.size;
    if (item.kind == ItemKind::Chars && size == 0) {
      if (!lastWasInteger) return luaL_error(L, "option 'c0' needs an integer before it");
      const lua_Number count = lua_tonumber(L, -1);
      lua_pop(L, 1);  // the size is not a result of its own
      --results;
      if (count < 0) return luaL_error(L, "negative size for option 'c0'");
      if (count > static_cast<lua_Number>(length - pos)) return RaiseTooShort(L, item);
      size = static_cast<std::size_t>(count);
    }
    if (item.kind != ItemKind::ZString && size > length - pos) return RaiseTooShort(L, item);
    switch (item.kind) {
      case ItemKind::Padding: break;
      case ItemKind::Integer:
        lua_pushnumber(L, DecodeInteger(data + pos, size, item.isSigned, item.endian));
        break;
      case ItemKind::Float: lua_pushnumber(L, DecodeFloat(data + pos, item.endian)); break;
      case ItemKind::Double: lua_pushnumber(L, DecodeDouble(data + pos, item.endian)); break;
      case ItemKind::ZString: {
        const void* zero = std::memchr(data + pos, '\0', length - pos);
        if (zero == nullptr) return luaL_error(L, "unfinished string for option 's'");
        size = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - (data + pos));
        lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), size);
        ++size;  // and the zero
        break;
      }
      case ItemKind::Chars:
        lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), size);
        break;
    }
    pos += size;
    if (item.kind != ItemKind::Padding) ++results;
    lastWasInteger = item.kind == ItemKind::Integer;
  }
  if (reader.error() != FormatError::None) return RaiseFormatError(L, reader);
  lua_pushnumber(L, static_cast<lua_Number>(pos + 1));
  return results + 1;
}

/*# size of the string a format packs to
 * @name struct.size
 * @param fmt [string] the format, without `s` or `c0` (those have no fixed size and raise)
 * @return [number] bytes, alignment padding included
 */
int Size(lua_State* L) {
  std::size_t formatLength = 0;
  const char* format = CheckString(L, 1, "size", &formatLength);
  FormatReader reader({format, formatLength});
  Item item;
  std::uint64_t total = 0;
  while (reader.Next(item)) {
    if (item.kind == ItemKind::ZString || (item.kind == ItemKind::Chars && item.size == 0)) {
      return ArgError(L, 1, "size", "options 's' and 'c0' have no fixed size");
    }
    total += PaddingFor(total, item.align) + item.size;
    if (total > kMaxExactSize) return ArgError(L, 1, "size", "format size too large");
  }
  if (reader.error() != FormatError::None) return RaiseFormatError(L, reader);
  lua_pushnumber(L, static_cast<lua_Number>(total));
  return 1;
}

constexpr luaL_Reg kFunctions[] = {
    {"pack", Pack}, {"unpack", Unpack}, {"size", Size}, {nullptr, nullptr}};

}  // namespace

extern "C" int luaopen_struct(lua_State* L) {
  luaL_register(L, "struct", kFunctions);
  return 1;
}
