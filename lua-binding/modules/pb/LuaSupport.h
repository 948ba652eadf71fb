// Lua-side plumbing shared by the pb modules: the per-state schema object, the error boundary,
// argument checks that throw instead of longjmp-ing, 64-bit integers, and byte arguments.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "lua-binding/modules/pb/Schema.h"
#include "lua-binding/modules/pb/Wire.h"

namespace qz::lua::pb {

// A full userdata (metatable kStateType); the current one is kept in the registry and pb.state swaps
// it. Its environment table holds the Lua values that belong to the schema set: hooks, user default
// tables and cached default metatables, each keyed by the full type name (without the leading dot).
struct State {
  Schema schema;
  Options options;
  int busy = 0;  // encode/decode walks in progress; hooks may re-enter but not change schemas
  // Whether env holds a metatable for decoded maps / arrays (pb.defaults("*map") / ("*arr")).
  bool mapMetatable = false;
  bool arrayMetatable = false;
};

// MapMetatable / ArrayMetatable: what pb.defaults("*map") / ("*arr") set for decoded maps / arrays.
enum class EnvSlot : int {
  Hooks = 1,
  UserDefaults = 2,
  Metatables = 3,
  EncodeHooks = 4,
  MapMetatable = 5,
  ArrayMetatable = 6
};
constexpr int kEnvTables = 4;  // the slots that hold tables; the metatable slots may be nil

constexpr const char* kStateType = "pb.State";

// Which state is current, as a userdata the pb functions carry as upvalue 1 (a lookup cheaper than
// the registry's on every encode and decode); pb.state updates it.
struct CurrentState {
  State* state = nullptr;
};
// Pushes the CurrentState userdata of L.
void PushCurrentState(lua_State* L);

// Pushes nothing; returns the current state of L, creating it on first use.
State& GetState(lua_State* L);
// Pushes a new, empty state userdata (not made current).
void PushNewState(lua_State* L);
// Pushes the current state userdata itself.
void PushStateObject(lua_State* L);
// Makes the state userdata at `index` current.
void SetStateObject(lua_State* L, int index);
// Pushes the state's environment table.
void PushEnv(lua_State* L);
// Pushes env[slot] (a table).
void PushEnvTable(lua_State* L, EnvSlot slot);

// --- The error boundary. ---
// Module functions report every failure by throwing Error. Guarded<"pb.decode", F> runs F and, if
// it threw, raises "<where>pb.decode: <message>" as a Lua error once the catch block and F's frames
// are left (lua_error must never run inside a catch block, and with longjmp unwinding it would
// skip destructors).
template <std::size_t N>
struct FunctionName {
  constexpr FunctionName(const char (&text)[N]) {
    std::copy_n(text, N, value);
  }  // NOLINT: implicit on purpose
  char value[N];
};

template <FunctionName Name, int (*F)(lua_State*)>
int Guarded(lua_State* L) {
  {
    std::string message;
    try {
      return F(L);
    } catch (const std::bad_alloc&) {
      message = "not enough memory";
    } catch (const std::exception& e) {
      message = e.what();
    }
    lua_settop(L, 0);  // partial results are dropped; the message needs the room
    luaL_where(L, 1);
    lua_pushstring(L, Name.value);
    lua_pushliteral(L, ": ");
    lua_pushlstring(L, message.data(), message.size());
  }
  lua_concat(L, 4);
  return lua_error(L);
}

// --- Argument checks (throw Error). ---
[[noreturn]] void ArgError(lua_State* L, int arg, std::string_view message);
[[noreturn]] void TypeError(lua_State* L, int arg, const char* expected);
std::string_view CheckString(lua_State* L, int arg);
std::string_view OptString(lua_State* L, int arg, std::string_view fallback);
lua_Number CheckNumber(lua_State* L, int arg);
std::int64_t CheckInteger(lua_State* L, int arg);
std::int64_t OptInteger(lua_State* L, int arg, std::int64_t fallback);
void CheckTable(lua_State* L, int arg);
void CheckStack(lua_State* L, int slots);

// Bytes given as a string, a pb.Buffer or a pb.Slice (its current view). The view stays valid while
// the argument stays on the stack and the buffer is not changed.
bool ToBytes(lua_State* L, int index, std::string_view& bytes);
std::string_view CheckBytes(lua_State* L, int arg);

// Lua's string.sub range rules (1-based, negative from the end, clamped) over a length.
struct Range {
  std::size_t begin;
  std::size_t end;
};
Range SubRange(std::int64_t i, std::int64_t j, std::size_t length);

// --- 64-bit integers. ---
// A Lua value read as an integer: an integral number, a string "[#][-]digits" or "[#][-]0xhex"
// (the "#" marks values that do not fit a double), or a LuaJIT int64_t/uint64_t cdata.
enum class IntegerRead : std::uint8_t { Ok, NotInteger, WrongType };
IntegerRead ReadInteger(lua_State* L, int index, ParsedInteger& value);
// Throw Error with "<expected>, got <what>" or an out-of-range message.
std::int64_t ToSigned(lua_State* L, int index, std::int64_t min, std::int64_t max);
std::uint64_t ToUnsigned(lua_State* L, int index, std::uint64_t max);

// As Int64Mode says (Number: magnitudes up to 2^53 as numbers, others as "#<decimal>").
void PushInt64(lua_State* L, std::int64_t value, Int64Mode mode = Int64Mode::Number);
void PushUInt64(lua_State* L, std::uint64_t value, Int64Mode mode = Int64Mode::Number);

// --- Buffers and slices (pb.buffer, pb.slice): full userdata with these metatable names. ---
constexpr const char* kBufferType = "pb.Buffer";
constexpr const char* kSliceType = "pb.Slice";

struct LuaBuffer {
  std::string bytes;
};

// Offsets into LuaSlice::data; a view reads [pos, end) and its start is `begin`.
struct SliceView {
  std::size_t begin = 0;
  std::size_t pos = 0;
  std::size_t end = 0;
};

// The bytes are a Lua string anchored in the slice's environment table, so `data` lives as long as
// the slice. views.front() is the whole range given to new/reset; enter/leave push and pop.
struct LuaSlice {
  const char* data = nullptr;
  std::size_t size = 0;
  std::vector<SliceView> views;
};

// Creates both metatables on first use (any of the openers may run first).
void EnsureBufferTypes(lua_State* L);

// --- Pack formats (pb.pack, pb.unpack, buffer:pack, slice:unpack; listed in docs/lua-modules.md). ---
// - PackFormat appends one value per format character, taken from the arguments from `firstArg` on;
//   "(" ... ")" wraps what is between in a length prefix. Throws Error on bad characters/values.
// - UnpackFormat pushes the values read from `view` (data + offsets) and returns how many; "c", "*"
//   and "+" take their count or position from the arguments from `firstArg` on. view.pos moves
//   past what was read; on Error it is left where the failing read started.
void PackFormat(lua_State* L, std::string& out, std::string_view format, int firstArg);
int UnpackFormat(lua_State* L, const char* data, SliceView& view, std::string_view format,
                 int firstArg);
// The body of pb.unpack(data, fmt, ...) (also slice.unpack called with bytes instead of a slice).
int UnpackBytes(lua_State* L);

}  // namespace qz::lua::pb
