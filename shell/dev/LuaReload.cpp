/*
 * Runs changed script text inside a live Lua state, and lets `require` read modules straight from
 * a source folder. Reload hands the text to kReloader, a Lua chunk that runs it in a private
 * environment, commits its globals, merges its table into the loaded one and calls the hook; the
 * C++ side passes the arguments in and turns the two results into a bool and a message.
 * SourceLoader takes no part in that: it answers `require` once InstallSourceLoader has put it in
 * package.loaders.
 */
#include "shell/dev/LuaReload.h"

#include <lua.hpp>

#include <fstream>
#include <sstream>

#include "lua-binding/Watchdog.h"
#include "shell/lua/LuaHost.h"

namespace QZ::Shell::Dev {

namespace {

// The reloader, run with (module, code, chunk name, isMain); returns true, or false and a message.
constexpr std::string_view kReloader = R"lua(
local module, code, chunk, isMain = ...
local function isLua(f) return type(f) == "function" and debug.getinfo(f, "S").what ~= "C" end
local function upvalues(f)
  local list, i = {}, 1
  while true do
    local name, value = debug.getupvalue(f, i)
    if name == nil then return list end
    list[name] = { index = i, value = value }
    i = i + 1
  end
end
-- The new function keeps its code; its upvalues become the old one's of the same name.
local function join(new, old, seen)
  if seen[new] then return end
  seen[new] = true
  local olds = upvalues(old)
  local i = 1
  while true do
    local name, value = debug.getupvalue(new, i)
    if name == nil then return end
    local o = olds[name]
    if o ~= nil and o.value ~= value then
      if isLua(value) and isLua(o.value) then join(value, o.value, seen)
      else debug.upvaluejoin(new, i, old, o.index) end
    end
    i = i + 1
  end
end

local fn, err = loadstring(code, chunk)
if not fn then return false, err end
local env = setmetatable({}, { __index = _G })
setfenv(fn, env)
local ok, result = xpcall(fn, debug.traceback, module)
if not ok then return false, result end
-- Commit the globals; from now on the environment writes through.
local assigned = {}
for k, v in pairs(env) do assigned[k] = v end
for k in pairs(assigned) do env[k] = nil end
setmetatable(env, { __index = _G, __newindex = _G })
for k, v in pairs(assigned) do
  local old = rawget(_G, k)
  if isLua(v) and isLua(old) then join(v, old, {}) end
  _G[k] = v
end

if not isMain then
  local wanted = module:gsub("/", "."):lower()
  local key
  for k, v in pairs(package.loaded) do
    if type(k) == "string" and k:gsub("/", "."):lower() == wanted and type(v) == "table" then
      key = k
    end
  end
  local old = key and package.loaded[key]
  if type(old) == "table" and type(result) == "table" and old ~= result then
    for k, v in pairs(result) do
      local o = rawget(old, k)
      if type(v) == "function" then
        if isLua(v) and isLua(o) then join(v, o, {}) end
        rawset(old, k, v)
      elseif o == nil then
        rawset(old, k, v)
      end
    end
    -- The new functions that name the new table (an upvalue the old ones lacked) get the old one.
    for _, v in pairs(old) do
      if isLua(v) then
        local i = 1
        while true do
          local name, value = debug.getupvalue(v, i)
          if name == nil then break end
          if value == result then debug.setupvalue(v, i, old) end
          i = i + 1
        end
      end
    end
  end
end

local hook = rawget(_G, "OnHotReload")
if type(hook) == "function" then
  local hooked, hookError = xpcall(hook, debug.traceback, module)
  if not hooked then return false, "OnHotReload: " .. tostring(hookError) end
end
return true
)lua";

// A package.loaders searcher: it returns the compiled chunk for `require` to run, or a string
// saying where it looked. The first candidate that opens wins, even if it then fails to compile.
int SourceLoader(lua_State* L) {
  size_t length = 0;
  const char* name = luaL_checklstring(L, 1, &length);
  const char* folder = lua_tostring(L, lua_upvalueindex(1));
  bool found = false;
  int status = 0;
  {
    // C++ objects live only in this block: an error below may unwind past this frame.
    std::string module(name, length);
    // The suffix must go before the dots are turned: "ui/Main.lua" would otherwise become
    // "ui/Main/lua".
    if (module.ends_with(".lua")) module.resize(module.size() - 4);
    std::string nested = module;
    for (char& c : nested) c = c == '.' ? '/' : c;
    for (const std::string& candidate : {nested, module}) {
      std::ifstream in(std::string(folder) + "/" + candidate + ".lua", std::ios::binary);
      if (!in) continue;
      std::stringstream code;
      code << in.rdbuf();
      const std::string text = code.str();
      const std::string chunk = LuaHost::ChunkName(module);
      // Leaves the chunk or an error message on the stack; the status is acted on after the block,
      // once the strings and streams are destroyed.
      status = luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str());
      found = true;
      break;
    }
  }
  // A string is no error to `require`: it adds the text to its message and tries the next
  // searcher.
  if (!found) {
    lua_pushfstring(L, "\n\tno file '%s' in the source folder '%s'", name, folder);
    return 1;
  }
  // A source file that does not compile ends the `require`; falling through could let a later
  // searcher load another copy and hide the error.
  if (status != 0) {
    return luaL_error(L, "error loading module '%s' from the source folder:\n\t%s", name,
                      lua_tostring(L, -1));
  }
  return 1;
}

}  // namespace

// Restores the stack height on each return. Messages are copied into `error` before lua_settop,
// because lua_tostring's pointer is good only while the value stays on the stack.
bool Reload(lua_State* L, std::string_view module, const std::string& code, bool isMain,
            std::string& error) {
  const int top = lua_gettop(L);
  if (luaL_loadbuffer(L, kReloader.data(), kReloader.size(), "=hot reload") != 0) {
    error = lua_tostring(L, -1);
    lua_settop(L, top);
    return false;
  }
  lua_pushlstring(L, module.data(), module.size());
  lua_pushlstring(L, code.data(), code.size());
  const std::string chunk = LuaHost::ChunkName(module);
  lua_pushlstring(L, chunk.data(), chunk.size());
  lua_pushboolean(L, isMain);
  bool ok = false;
  int status = 0;
  {
    // A chunk that never ends is stopped like any other call into the game's scripts.
    qz::lua::detail::WatchedCall watched(L, L, LUA_NOREF, chunk.c_str());
    // Two results are asked for, so a bare `return true` is padded with nil and the flag sits at
    // -2 either way.
    status = lua_pcall(L, 4, 2, 0);
  }
  // The reloader returns the script's own compile and run errors as false; a non-zero status comes
  // from outside those guarded calls, the joining of upvalues for one.
  if (status != 0) {
    const char* message = lua_tostring(L, -1);
    error = message ? message : "unknown Lua error";
  } else {
    ok = lua_toboolean(L, -2) != 0;
    if (!ok) {
      // Null when the script threw something other than a string or number, as `error({})` does.
      const char* message = lua_tostring(L, -1);
      error = message ? message : "unknown Lua error";
    }
  }
  lua_settop(L, top);
  return ok;
}

// Calls table.insert(package.loaders, 2, loader): the package.preload searcher in slot 1 keeps
// precedence and the rest move up by one. Each call adds one more searcher.
void InstallSourceLoader(lua_State* L, const std::string& folder) {
  const int top = lua_gettop(L);
  lua_getglobal(L, "table");
  lua_getfield(L, -1, "insert");
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaders");
  lua_remove(L, -2);
  lua_pushinteger(L, 2);
  lua_pushlstring(L, folder.data(), folder.size());
  lua_pushcclosure(L, &SourceLoader, 1);
  lua_call(L, 3, 0);
  lua_settop(L, top);
}

}  // namespace QZ::Shell::Dev
