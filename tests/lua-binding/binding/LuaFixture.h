#pragma once
// A fresh engine and a Lua state with the exports and the per-frame driver; Run() executes a chunk.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/EngineFixture.h"
#include "lua-binding/Binding.h"
#include "lua-binding/exports/Exports.h"

namespace qztest {

class LuaTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    state_ = std::make_unique<qz::lua::LuaState>();
    qz::lua::OpenExports(*state_);
    state_->Start();
  }
  void TearDown() override {
    state_.reset();
    EngineTest::TearDown();
  }

  // Runs a chunk; its results as tostring writes them, joined by spaces, or "error: <message>".
  std::string Run(const std::string& chunk) {
    lua_State* L = state_->L();
    const int base = lua_gettop(L);
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
      std::string message = std::string("error: ") + lua_tostring(L, -1);
      lua_settop(L, base);
      return message;
    }
    std::string out;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
      lua_getglobal(L, "tostring");
      lua_pushvalue(L, i);
      lua_call(L, 1, 1);
      out += (i > base + 1 ? " " : "") + std::string(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_settop(L, base);
    EXPECT_EQ(lua_gettop(L), base);
    return out;
  }

  lua_State* L() const { return state_->L(); }

  std::unique_ptr<qz::lua::LuaState> state_;
};

}  // namespace qztest
