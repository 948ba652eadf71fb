// The entry component's Lua hooks: the per-frame call on Updater::onUpdate, the low-memory call,
// and the release of the per-frame function when the entry component goes.
#include "shell/boot/Game.h"

#include <string>

#include "QZFramework/core/Updater.h"
#include "engine/core/Time.h"
#include "tests/shell/lua/LuaHostFixture.h"

namespace {

using QZ::Framework::Updater;

class GameLuaTest : public qztest::LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    Game::runBootOnStart = false;  // these cases are about the per-frame and low-memory calls only
    host_ = Boot({{"Main.lua.bytes", R"lua(
      frames = {}
      lows = 0
      function OnUpdate(dt)
        frames[#frames + 1] = dt
        if destroyGameOnUpdate then
          Object.DestroyImmediate(GameObject.Find('Game'))
          -- the function keeps running after its reference was disposed
          afterDispose = #frames
        end
      end
      function OnLowMemory(...) lows = lows + 1 + select('#', ...) end
      function OnLevelWasLoaded() end
    )lua"}});
    Updater::Start();
    Updater::onUpdate.Add(&Game::_OnLuaUpdate);
    engine::Application::lowMemory().Add(&Game::_OnLowMemory);
  }
  void TearDown() override {
    Updater::onUpdate.Remove(&Game::_OnLuaUpdate);
    engine::Application::lowMemory().Remove(&Game::_OnLowMemory);
    Game::_luaUpdate = {};
    Game::_luaLowMemoryFunction = {};
    Game::runBootOnStart = true;
    LuaHostTest::TearDown();
  }
  // What the boot does at its end.
  void BindFunctions() {
    Game::_luaUpdate = host_->GetFunction("OnUpdate");
    Game::_luaLowMemoryFunction = host_->GetFunction("OnLowMemory");
  }
  std::string Lua(const std::string& chunk) { return Run(host_, chunk); }

  LuaHost* host_ = nullptr;
};

TEST_F(GameLuaTest, OnUpdateGetsTheScaledFrameTimeOncePerFrameOnceBound) {
  Step(2, 0.25f);  // not bound yet: the per-frame call does nothing
  EXPECT_EQ(Lua("return #frames"), "0");
  BindFunctions();
  Step(1, 0.25f);
  engine::Time::set_timeScale(0.5f);
  Step(1, 0.25f);
  engine::Time::set_timeScale(1.0f);
  EXPECT_EQ(Lua("return #frames, frames[1], frames[2]"), "2 0.25 0.125");
}

TEST_F(GameLuaTest, LowMemoryCallsOnLowMemoryWithoutArguments) {
  engine_->NotifyLowMemory();  // not bound yet
  BindFunctions();
  engine_->NotifyLowMemory();
  engine_->NotifyLowMemory();
  EXPECT_EQ(Lua("return lows"), "2");
}

TEST_F(GameLuaTest, MissingOnUpdateAndOnLowMemoryAreReportedAndSkipped) {
  ExpectLogged(engine::LogType::Error, "Lua function OnUpdate not exists");
  ExpectLogged(engine::LogType::Error, "Lua function OnLowMemory not exists");
  Lua("OnUpdate = nil; OnLowMemory = nil");
  BindFunctions();
  EXPECT_TRUE(log_.Contains("Lua function OnUpdate not exists"));
  EXPECT_TRUE(log_.Contains("Lua function OnLowMemory not exists"));
  Step(2);
  engine_->NotifyLowMemory();
  EXPECT_EQ(Lua("return #frames, lows"), "0 0");
}

// Destroying the entry component disposes the per-frame function. When that happens inside the
// function's own call, the call must finish on a live reference and no later frame may call it.
TEST_F(GameLuaTest, DestroyingTheEntryComponentReleasesOnUpdateEvenFromInsideIt) {
  engine::GameObject::Create("Game")->AddComponent<Game>();
  BindFunctions();
  Step(1);
  Lua("destroyGameOnUpdate = true");
  Step(1);
  EXPECT_FALSE(Game::_luaUpdate);
  Step(3);
  EXPECT_EQ(Lua("return #frames, afterDispose"), "2 2");
  EXPECT_TRUE(Game::_luaLowMemoryFunction);  // left alone
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

}  // namespace
