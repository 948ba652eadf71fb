// A Lua state with the standard libraries, the pb modules in package.preload (as the host puts
// them there) and Lua helpers for the cases: eq (deep compare with the path of the first
// difference), fails (expects an error containing a text), hex (pb.tohex), loadschema.
#pragma once

#include "fixtures/LuaChunk.h"
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "lua-binding/modules/pb/pb.h"

namespace pbtest {

class PbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    const luaL_Reg modules[] = {{"pb", luaopen_pb},
                                {"pb.io", luaopen_pb_io},
                                {"pb.conv", luaopen_pb_conv},
                                {"pb.buffer", luaopen_pb_buffer},
                                {"pb.slice", luaopen_pb_slice}};
    for (const luaL_Reg& m : modules) {
      lua_pushcfunction(L, m.func);
      lua_setfield(L, -2, m.name);
    }
    lua_pop(L, 2);
    lua_pushstring(L, QZ_PB_TEST_SCHEMA);
    lua_setglobal(L, "SCHEMA");
    ASSERT_EQ(Run(R"lua(
      pb = require 'pb'
      conv = require 'pb.conv'
      buffer = require 'pb.buffer'
      slice = require 'pb.slice'
      pbio = require 'pb.io'
      hex = pb.tohex
      function loadschema() assert(pb.loadfile(SCHEMA)) end
      local function show(v) return type(v) == 'string' and string.format('%q', v) or tostring(v) end
      function eq(got, want, path)
        path = path or 'value'
        if type(want) ~= 'table' or type(got) ~= 'table' then
          if got ~= want then error(path .. ': got ' .. show(got) .. ', want ' .. show(want), 2) end
          return
        end
        for k, v in pairs(want) do eq(got[k], v, path .. '.' .. tostring(k)) end
        for k, v in pairs(got) do
          if want[k] == nil then error(path .. '.' .. tostring(k) .. ': unexpected ' .. show(v), 2) end
        end
      end
      function fails(text, f, ...)
        local ok, err = pcall(f, ...)
        if ok then error('no error, expected "' .. text .. '"', 2) end
        if not tostring(err):find(text, 1, true) then
          error('error "' .. tostring(err) .. '" does not contain "' .. text .. '"', 2)
        end
      end
      return 'ok')lua"),
              "ok");
  }

  void TearDown() override { lua_close(L); }

  // Runs a chunk; its results joined by spaces, or "error: <message>".
  std::string Run(const std::string& chunk) { return qztest::RunLuaChunk(L, chunk); }

  void SetBytes(const char* name, const std::string& bytes) {
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, name);
  }

  std::string GetBytes(const char* name) {
    lua_getglobal(L, name);
    std::size_t length = 0;
    const char* s = lua_tolstring(L, -1, &length);
    std::string bytes = s == nullptr ? std::string() : std::string(s, length);
    lua_pop(L, 1);
    return bytes;
  }

  lua_State* L = luaL_newstate();
};

}  // namespace pbtest
