// Fuzzes struct.unpack through a real Lua state, with the format and the data taken from the same
// bytes: no input may crash, hang or trip a sanitizer, a refusal must be a Lua error with a message,
// and whatever unpack accepts must keep the invariants checked in kCheck (a broken one aborts,
// which the fuzzer reports like a crash).
//
// Input layout: byte 0 = format length (low 5 bits) and start position - 1 (high 3 bits), then the
// format, then the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>

#include "lua-binding/modules/struct/struct.h"

namespace {

// When unpack succeeds from position 1 on a format without c0 (whose size is not returned):
// - the next position is within the data and matches struct.size where the format has one;
// - packing the values again succeeds, has the length that was read, and unpacks to the same
//   values (NaN aside): integers beyond 2^53 come back toward zero, so they always repack.
constexpr const char* kCheck = R"lua(
local struct, select, type, pcall, unpack = struct, select, type, pcall, unpack
local function collect(ok, ...) return ok, select('#', ...), {...} end
local function same(a, b) return a == b or (a ~= a and b ~= b) end

return function(fmt, data, start)
  local ok, n, out = collect(pcall(struct.unpack, fmt, data, start))
  if not ok then
    assert(type(out[1]) == 'string', 'error without a message')
    return
  end
  local pos = out[n]
  assert(type(pos) == 'number' and pos % 1 == 0 and pos >= start and pos <= #data + 1, 'bad position')
  if start ~= 1 or fmt:find('c0', 1, true) then return end
  local sized, size = pcall(struct.size, fmt)
  assert(not sized or size == pos - 1, 'size disagrees with unpack')
  local packed = struct.pack(fmt, unpack(out, 1, n - 1))
  assert(#packed == pos - 1, 'repacked length differs')
  local again = {struct.unpack(fmt, packed)}
  assert(#again == n, 'repacked value count differs')
  for i = 1, n do assert(same(out[i], again[i]), 'value ' .. i .. ' changed on repack') end
end
)lua";

lua_State* NewState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_pushcfunction(L, luaopen_struct);
  lua_call(L, 0, 0);
  if (luaL_dostring(L, kCheck) != 0) {
    std::fprintf(stderr, "checker: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  lua_setfield(L, LUA_REGISTRYINDEX, "struct_unpack_fuzz");
  return L;
}

constexpr std::size_t kFormatLengthMask = 0x1f;
constexpr int kStartShift = 5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static lua_State* const L = NewState();  // one state for the run: opening one per input is slow
  if (size == 0) return 0;
  const std::size_t formatLength = std::min<std::size_t>(bytes[0] & kFormatLengthMask, size - 1);
  const int start = (bytes[0] >> kStartShift) + 1;
  const char* format = reinterpret_cast<const char*>(bytes + 1);
  lua_getfield(L, LUA_REGISTRYINDEX, "struct_unpack_fuzz");
  lua_pushlstring(L, format, formatLength);
  lua_pushlstring(L, format + formatLength, size - 1 - formatLength);
  lua_pushinteger(L, start);
  if (lua_pcall(L, 3, 0, 0) != 0) {
    std::fprintf(stderr, "invariant broken: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  return 0;
}
