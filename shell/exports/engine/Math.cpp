// The engine's value types in Lua: Quaternion, Color and Rect (Vector2 and Vector3 come with the
// binding core). They are plain tables with metatables made by the chunk below; the rotation maths
// calls the engine's own (engine/core/Math.h), so Lua and C++ agree on Euler angles.
#include <string>

#include "engine/core/Math.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Values.h"

namespace qz::lua {

namespace detail {
const char kQuaternionKey = 0;
const char kColorKey = 0;
const char kRectKey = 0;

namespace {
float Field(lua_State* L, int table, const char* name, float fallback) {
  lua_getfield(L, table, name);
  const float v =
      lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
  lua_pop(L, 1);
  return v;
}
void Set(lua_State* L, const char* name, float v) {
  lua_pushnumber(L, v);
  lua_setfield(L, -2, name);
}
}  // namespace
}  // namespace detail

engine::Quaternion Stack<engine::Quaternion>::get(lua_State* L, int i) {
  i = detail::Absolute(L, i);
  return {detail::Field(L, i, "x", 0), detail::Field(L, i, "y", 0), detail::Field(L, i, "z", 0),
          detail::Field(L, i, "w", 1)};
}
void Stack<engine::Quaternion>::push(lua_State* L, engine::Quaternion q) {
  detail::PushVectorTable(L, &detail::kQuaternionKey, 4);
  detail::Set(L, "x", q.x);
  detail::Set(L, "y", q.y);
  detail::Set(L, "z", q.z);
  detail::Set(L, "w", q.w);
}

engine::Color Stack<engine::Color>::get(lua_State* L, int i) {
  i = detail::Absolute(L, i);
  return {detail::Field(L, i, "r", 0), detail::Field(L, i, "g", 0), detail::Field(L, i, "b", 0),
          detail::Field(L, i, "a", 1)};
}
void Stack<engine::Color>::push(lua_State* L, engine::Color c) {
  detail::PushVectorTable(L, &detail::kColorKey, 4);
  detail::Set(L, "r", c.r);
  detail::Set(L, "g", c.g);
  detail::Set(L, "b", c.b);
  detail::Set(L, "a", c.a);
}

engine::Rect Stack<engine::Rect>::get(lua_State* L, int i) {
  i = detail::Absolute(L, i);
  return {detail::Field(L, i, "x", 0), detail::Field(L, i, "y", 0), detail::Field(L, i, "width", 0),
          detail::Field(L, i, "height", 0)};
}
void Stack<engine::Rect>::push(lua_State* L, engine::Rect r) {
  detail::PushVectorTable(L, &detail::kRectKey, 4);
  detail::Set(L, "x", r.x);
  detail::Set(L, "y", r.y);
  detail::Set(L, "width", r.width);
  detail::Set(L, "height", r.height);
}

namespace {

engine::Quaternion Euler(engine::Vector3 e) { return engine::Quaternion::Euler(e); }
engine::Vector3 EulerAngles(engine::Quaternion q) { return q.eulerAngles(); }
engine::Quaternion Multiply(engine::Quaternion a, engine::Quaternion b) { return a * b; }
engine::Vector3 Rotate(engine::Quaternion q, engine::Vector3 v) { return q * v; }

// The metatables, given the native rotation helpers; returns them for the registry.
constexpr const char* kValuesChunk = R"lua(
local euler, eulerAngles, multiply, rotate = ...

local function valueType(fields, defaults, computed, statics)
  local V = {}
  local n = #fields
  local function new(...)
    local v, args = {}, {...}
    for i = 1, n do v[fields[i]] = args[i] or defaults[i] end
    return setmetatable(v, V)
  end
  V.New = new
  V.__index = function(v, k)
    local get = computed[k]
    if get then return get(v) end
    return V[k]
  end
  V.__eq = function(a, b)
    for i = 1, n do if a[fields[i]] ~= b[fields[i]] then return false end end
    return true
  end
  V.__tostring = function(v)
    local parts = {}
    for i = 1, n do parts[i] = string.format("%.2f", v[fields[i]]) end
    return "(" .. table.concat(parts, ", ") .. ")"
  end
  setmetatable(V, {
    __call = function(_, ...) return new(...) end,
    __index = function(_, k)
      local make = statics[k]
      if make then return make(new) end
    end,
  })
  return V
end

local Q = valueType({"x", "y", "z", "w"}, {0, 0, 0, 1},
  {eulerAngles = function(q) return eulerAngles(q) end},
  {identity = function(new) return new(0, 0, 0, 1) end})
function Q.Euler(x, y, z)
  if type(x) == "table" then return euler(x) end
  return euler(Vector3(x, y, z))
end
function Q.Inverse(q) return Q(-q.x, -q.y, -q.z, q.w) end
Q.__mul = function(a, b)
  if getmetatable(b) == Q or b.w ~= nil then return multiply(a, b) end
  return rotate(a, b)
end

local function color(r, g, b, a) return function(new) return new(r, g, b, a) end end
local C = valueType({"r", "g", "b", "a"}, {0, 0, 0, 1}, {}, {
  white = color(1, 1, 1, 1), black = color(0, 0, 0, 1), clear = color(0, 0, 0, 0),
  red = color(1, 0, 0, 1), green = color(0, 1, 0, 1), blue = color(0, 0, 1, 1),
  yellow = color(1, 0.92156863, 0.015686275, 1), gray = color(0.5, 0.5, 0.5, 1),
})
C.__mul = function(a, b)
  if type(a) == "number" then a, b = b, a end
  if type(b) == "number" then return C(a.r * b, a.g * b, a.b * b, a.a * b) end
  return C(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a)
end
C.__add = function(a, b) return C(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a) end

local R = valueType({"x", "y", "width", "height"}, {0, 0, 0, 0}, {
  xMin = function(r) return r.x end, yMin = function(r) return r.y end,
  xMax = function(r) return r.x + r.width end, yMax = function(r) return r.y + r.height end,
  center = function(r) return Vector2(r.x + r.width / 2, r.y + r.height / 2) end,
  size = function(r) return Vector2(r.width, r.height) end,
  position = function(r) return Vector2(r.x, r.y) end,
}, {zero = function(new) return new(0, 0, 0, 0) end})
function R.Contains(r, p)
  return p.x >= r.x and p.x < r.x + r.width and p.y >= r.y and p.y < r.y + r.height
end

Quaternion, Color, Rect = Q, C, R
return Q, C, R
)lua";

void Remember(lua_State* L, const char* key) {
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

int OpenValues(lua_State* L) {
  if (luaL_loadbuffer(L, kValuesChunk, std::char_traits<char>::length(kValuesChunk),
                      "=engine values") != 0)
    return lua_error(L);
  lua_pushcfunction(L, &detail::StaticThunk<&Euler>);
  lua_pushcfunction(L, &detail::StaticThunk<&EulerAngles>);
  lua_pushcfunction(L, &detail::StaticThunk<&Multiply>);
  lua_pushcfunction(L, &detail::StaticThunk<&Rotate>);
  lua_call(L, 4, 3);
  Remember(L, &detail::kRectKey);
  Remember(L, &detail::kColorKey);
  Remember(L, &detail::kQuaternionKey);
  return 0;
}

}  // namespace

void OpenEngineMath(LuaState& state) {
  /*# Vector2, Vector3 — value tables {x, y[, z]} (made by the binding core): Vector3(x, y, z) or
      Vector3.New(...), + - * / (with vectors or numbers), unary -, ==, tostring, v:Magnitude(). */
  /*# Quaternion(x, y, z, w) — a rotation as a value table {x, y, z, w}. Quaternion.identity,
      Quaternion.Euler(x, y, z) or Euler(Vector3) (degrees; z, then x, then y), q.eulerAngles
      (Vector3, degrees), Quaternion.Inverse(q), q1 * q2 (combined rotation), q * v (Vector3
      rotated), ==, tostring. A table without w reads as w = 1. */
  /*# Color(r, g, b [, a = 1]) — a colour as a value table {r, g, b, a}, components 0..1.
      Color.white, black, clear, red, green, blue, yellow, gray (a new table each read); c * number,
      c1 * c2, c1 + c2, ==, tostring. A table without a reads as opaque. */
  /*# Rect(x, y, width, height) — a rectangle as a value table; r.xMin, yMin, xMax, yMax, center,
      size, position (read only, computed), r:Contains(point) (min edges inside, max edges
      outside), Rect.zero, ==, tostring. */
  lua_State* L = state.L();
  lua_pushcfunction(L, &OpenValues);
  lua_call(L, 0, 0);
}

}  // namespace qz::lua
