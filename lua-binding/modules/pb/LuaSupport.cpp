/*
 * Holds the schema state of a Lua state in the registry and moves strings, byte ranges and
 * integers between Lua and C++. GetState creates the state on first use; it and SetStateObject
 * write the registry entry and the CurrentState pointer together, so both name the same object.
 * PushEnv and PushEnvTable read the environment that PushNewState attaches, so a current state
 * must exist before they run. Integers pass through a sign and a 64-bit magnitude in both
 * directions, which keeps values exact that a Lua number would round.
 */
#include "lua-binding/modules/pb/LuaSupport.h"

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace qz::lua::pb {

namespace {

constexpr const char* kStateKey = "qz.pb.State";
constexpr const char* kCurrentKey = "qz.pb.Current";
// Exclusive bound for magnitudes read from a number: converting a double of 2^64 or more to
// uint64_t is undefined.
constexpr double kTwoPow64 = 18446744073709551616.0;
// Up to 2^53 each integer has its own double; 2^53 + 1 would already round back to 2^53.
constexpr std::int64_t kExactLimit = std::int64_t{1} << 53;

static_assert(alignof(State) <= alignof(std::max_align_t) && alignof(State) <= 8,
              "Lua userdata is only 8-byte aligned");

// Only the destructor runs here, because the memory itself belongs to Lua and is released by its
// collector.
int StateGc(lua_State* L) {
  static_cast<State*>(lua_touserdata(L, 1))->~State();
  return 0;
}

bool IsCdata(lua_State* L, int index) {
  return std::string_view(lua_typename(L, lua_type(L, index))) == "cdata";
}

// The type is tested before any conversion, since lua_tolstring on a number would turn the stack
// slot itself into a string. Seventeen significant digits tell any two doubles apart.
std::string Describe(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TNUMBER) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.17g", lua_tonumber(L, index));
    return text.data();
  }
  if (lua_type(L, index) == LUA_TSTRING) {
    std::size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    constexpr std::size_t kShown = 40;
    return "'" + std::string(s, std::min(length, kShown)) + (length > kShown ? "...'" : "'");
  }
  return luaL_typename(L, index);
}

}  // namespace

void PushNewState(lua_State* L) {
  // The object is constructed before the metatable is attached, so __gc can't run on memory that
  // holds no State yet.
  new (lua_newuserdata(L, sizeof(State))) State();
  if (luaL_newmetatable(L, kStateType)) {
    lua_pushcfunction(L, StateGc);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  // Room for six slots, of which the loop fills the first four with tables; the two metatable
  // slots start out as nil.
  lua_createtable(L, 6, 0);
  for (int slot = 1; slot <= kEnvTables; ++slot) {
    lua_newtable(L);
    lua_rawseti(L, -2, slot);
  }
  lua_setfenv(L, -2);
}

State& GetState(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
  // On first use the registry field is nil, lua_touserdata gives null, and control falls through
  // to the creation below.
  if (auto* state = static_cast<State*>(lua_touserdata(L, -1))) {
    lua_pop(L, 1);
    return *state;
  }
  lua_pop(L, 1);
  PushNewState(L);
  // The raw pointer stays good after setfield pops the value: a full userdata doesn't move, and
  // the registry entry keeps it alive.
  auto* state = static_cast<State*>(lua_touserdata(L, -1));
  lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);
  PushCurrentState(L);
  static_cast<CurrentState*>(lua_touserdata(L, -1))->state = state;
  lua_pop(L, 1);
  return *state;
}

// The userdata is created once and later only its pointer changes, so functions that captured it
// as an upvalue follow a state switch without being rebuilt.
void PushCurrentState(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kCurrentKey);
  if (lua_isuserdata(L, -1)) return;
  lua_pop(L, 1);
  new (lua_newuserdata(L, sizeof(CurrentState))) CurrentState();
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kCurrentKey);
}

void PushStateObject(lua_State* L) {
  GetState(L);
  lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
}

// The value at `index` must be a State userdata, as it is cast without a check. A relative index
// works because both uses of it come before anything else is pushed.
void SetStateObject(lua_State* L, int index) {
  auto* state = static_cast<State*>(lua_touserdata(L, index));
  lua_pushvalue(L, index);
  lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);
  PushCurrentState(L);
  static_cast<CurrentState*>(lua_touserdata(L, -1))->state = state;
  lua_pop(L, 1);
}

void PushEnv(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
  lua_getfenv(L, -1);
  lua_remove(L, -2);
}

void PushEnvTable(lua_State* L, EnvSlot slot) {
  PushEnv(L);
  lua_rawgeti(L, -1, static_cast<int>(slot));
  lua_remove(L, -2);
}

void ArgError(lua_State* L, int arg, std::string_view message) {
  (void)L;
  throw Error("bad argument #" + std::to_string(arg) + " (" + std::string(message) + ")");
}

void TypeError(lua_State* L, int arg, const char* expected) {
  ArgError(L, arg, std::string(expected) + " expected, got " + luaL_typename(L, arg));
}

std::string_view CheckString(lua_State* L, int arg) {
  // An exact type test: lua_tolstring would also accept a number and convert it in place.
  if (lua_type(L, arg) != LUA_TSTRING) TypeError(L, arg, "string");
  std::size_t length = 0;
  const char* s = lua_tolstring(L, arg, &length);
  return {s, length};
}

std::string_view OptString(lua_State* L, int arg, std::string_view fallback) {
  return lua_isnoneornil(L, arg) ? fallback : CheckString(L, arg);
}

lua_Number CheckNumber(lua_State* L, int arg) {
  if (lua_type(L, arg) != LUA_TNUMBER) TypeError(L, arg, "number");
  return lua_tonumber(L, arg);
}

std::int64_t CheckInteger(lua_State* L, int arg) {
  const lua_Number n = CheckNumber(L, arg);
  constexpr double kLimit = 9007199254740992.0;  // 2^53: positions and counts stay well inside
  // NaN fails the first test because it is unequal to itself; infinities pass it and are caught by
  // the second.
  if (n != std::trunc(n) || std::fabs(n) > kLimit)
    ArgError(L, arg, "number has no integer representation");
  return static_cast<std::int64_t>(n);
}

std::int64_t OptInteger(lua_State* L, int arg, std::int64_t fallback) {
  return lua_isnoneornil(L, arg) ? fallback : CheckInteger(L, arg);
}

void CheckTable(lua_State* L, int arg) {
  if (lua_type(L, arg) != LUA_TTABLE) TypeError(L, arg, "table");
}

void CheckStack(lua_State* L, int slots) {
  // lua_checkstack reports failure by its result, whereas luaL_checkstack would raise a Lua error
  // straight through the C++ frames.
  if (!lua_checkstack(L, slots)) throw Error("Lua stack overflow");
}

bool ToBytes(lua_State* L, int index, std::string_view& bytes) {
  if (lua_type(L, index) == LUA_TSTRING) {
    std::size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    bytes = {s, length};
    return true;
  }
  if (auto* buffer = static_cast<LuaBuffer*>(luaL_testudata(L, index, kBufferType))) {
    bytes = buffer->bytes;
    return true;
  }
  if (auto* slice = static_cast<LuaSlice*>(luaL_testudata(L, index, kSliceType))) {
    // Only the unread part of the innermost view counts: pos 3 and end 10 give the 7 bytes from
    // offset 3. `views` must not be empty.
    const SliceView& view = slice->views.back();
    bytes = {slice->data + view.pos, view.end - view.pos};
    return true;
  }
  return false;
}

std::string_view CheckBytes(lua_State* L, int arg) {
  std::string_view bytes;
  if (!ToBytes(L, arg, bytes)) TypeError(L, arg, "string, pb.Buffer or pb.Slice");
  return bytes;
}

// The result is zero-based and half-open. With length 5, (-3, -1) becomes (3, 5) and gives {2, 5};
// (7, 9) clamps j to 5, so i > j and the range is empty.
Range SubRange(std::int64_t i, std::int64_t j, std::size_t length) {
  const auto n = static_cast<std::int64_t>(length);
  if (i < 0) i = std::max<std::int64_t>(n + i + 1, 1);
  if (i == 0) i = 1;
  if (j < 0) j = n + j + 1;
  if (j > n) j = n;
  if (i > j) return {0, 0};
  return {static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j)};
}

IntegerRead ReadInteger(lua_State* L, int index, ParsedInteger& value) {
  switch (lua_type(L, index)) {
    case LUA_TNUMBER: {
      const lua_Number n = lua_tonumber(L, index);
      // All three tests must pass before the cast below, which is defined only for finite values
      // under 2^64.
      if (!std::isfinite(n) || n != std::trunc(n) || std::fabs(n) >= kTwoPow64)
        return IntegerRead::NotInteger;
      value.negative = n < 0;
      value.magnitude = static_cast<std::uint64_t>(std::fabs(n));
      return IntegerRead::Ok;
    }
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* s = lua_tolstring(L, index, &length);
      const auto parsed = ParseInteger({s, length});
      if (!parsed) return IntegerRead::NotInteger;
      value = *parsed;
      return IntegerRead::Ok;
    }
    default: break;
  }
  // LuaJIT's boxed 64-bit integers print as "123LL" / "123ULL".
  if (!IsCdata(L, index) || !luaL_callmeta(L, index, "__tostring")) return IntegerRead::WrongType;
  std::size_t length = 0;
  const char* s = lua_tolstring(L, -1, &length);
  std::string_view text = s == nullptr ? std::string_view() : std::string_view(s, length);
  bool integer = false;
  // "ULL" has to be tried first: "123ULL" also ends in "LL", and removing just that would leave
  // "123U".
  for (const std::string_view suffix : {std::string_view("ULL"), std::string_view("LL")}) {
    if (text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
      text.remove_suffix(suffix.size());
      integer = true;
      break;
    }
  }
  const auto parsed = integer ? ParseInteger(text) : std::nullopt;
  // Popped only after parsing, because `text` points into the string on the stack.
  lua_pop(L, 1);
  // A cdata that prints without an integer suffix, such as a struct, counts as a wrong type and
  // not as a bad number.
  if (!parsed) return IntegerRead::WrongType;
  value = *parsed;
  return IntegerRead::Ok;
}

std::int64_t ToSigned(lua_State* L, int index, std::int64_t min, std::int64_t max) {
  ParsedInteger parsed;
  switch (ReadInteger(L, index, parsed)) {
    case IntegerRead::WrongType:
      throw Error(std::string("integer expected, got ") + luaL_typename(L, index));
    case IntegerRead::NotInteger:
      throw Error("number has no integer representation: " + Describe(L, index));
    case IntegerRead::Ok: break;
  }
  const auto value = ToInt64(parsed);
  if (!value || *value < min || *value > max)
    throw Error("integer out of range: " + Describe(L, index));
  return *value;
}

std::uint64_t ToUnsigned(lua_State* L, int index, std::uint64_t max) {
  ParsedInteger parsed;
  switch (ReadInteger(L, index, parsed)) {
    case IntegerRead::WrongType:
      throw Error(std::string("integer expected, got ") + luaL_typename(L, index));
    case IntegerRead::NotInteger:
      throw Error("number has no integer representation: " + Describe(L, index));
    case IntegerRead::Ok: break;
  }
  const auto value = ToUInt64(parsed);
  if (!value || *value > max) throw Error("integer out of range: " + Describe(L, index));
  return *value;
}

namespace {

// With Number, 2^53 is pushed as a number and 2^53 + 1 as "#9007199254740993"; HexString gives
// "#0x20000000000001" for the latter. String mode produces plain decimal text for small values
// too, without the "#".
void PushMagnitude(lua_State* L, bool negative, std::uint64_t magnitude, Int64Mode mode) {
  if (mode != Int64Mode::String && magnitude <= static_cast<std::uint64_t>(kExactLimit)) {
    const auto value = static_cast<lua_Number>(magnitude);
    lua_pushnumber(L, negative ? -value : value);
    return;
  }
  // The longest text is "#-" plus 20 digits, so 32 bytes leave room for the terminator.
  std::array<char, 32> text{};
  const char* sign = negative ? "-" : "";
  int n = 0;
  if (mode == Int64Mode::String) {
    n = std::snprintf(text.data(), text.size(), "%s%" PRIu64, sign, magnitude);
  } else if (mode == Int64Mode::HexString) {
    n = std::snprintf(text.data(), text.size(), "#%s0x%" PRIX64, sign, magnitude);
  } else {
    n = std::snprintf(text.data(), text.size(), "#%s%" PRIu64, sign, magnitude);
  }
  lua_pushlstring(L, text.data(), static_cast<std::size_t>(n));
}

}  // namespace

void PushInt64(lua_State* L, std::int64_t value, Int64Mode mode) {
  const bool negative = value < 0;
  // Negated as unsigned, since INT64_MIN has no positive int64_t counterpart; here it correctly
  // yields 2^63.
  const std::uint64_t magnitude =
      negative ? 0ull - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  PushMagnitude(L, negative, magnitude, mode);
}

void PushUInt64(lua_State* L, std::uint64_t value, Int64Mode mode) {
  PushMagnitude(L, false, value, mode);
}

}  // namespace qz::lua::pb
