#pragma once
// A fresh engine and a Lua state with the exports and the per-frame driver; Run() executes a chunk.
#include "fixtures/LuaChunk.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/EngineFixture.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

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
    const int base = lua_gettop(L());
    std::string out = qztest::RunLuaChunk(L(), chunk);
    EXPECT_EQ(lua_gettop(L()), base);
    return out;
  }

  lua_State* L() const { return state_->L(); }

  std::unique_ptr<qz::lua::LuaState> state_;
};

}  // namespace qztest
