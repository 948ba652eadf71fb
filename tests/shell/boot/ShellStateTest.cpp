// The shell's process-wide settings are per engine too: a host setting or a factory one engine
// had does not reach the next (see tests/QZUIFramework/windows/EngineOwnedStateTest.cpp).
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "shell/boot/Game.h"
#include "shell/lua/LuaHost.h"
#include "shell/sdk/AndroidOstrel.h"

namespace {

TEST(ShellStateTest, HostSettingsAndTheSdkFactoryEndWithTheirEngine) {
  {
    engine::Engine first;
    Game::hotUpdateUrlOverride = "http://127.0.0.1:1";
    Game::quitOnBootFailure = true;
    Game::runBootOnStart = false;
    LuaHost::isEditSkill = true;
    AndroidOstrel::factory = [](std::string_view name) {
      return std::make_shared<AndroidOstrel>(std::string(name));
    };
  }
  engine::Engine next;
  EXPECT_TRUE(Game::hotUpdateUrlOverride.empty());
  EXPECT_FALSE(Game::quitOnBootFailure);
  EXPECT_TRUE(Game::runBootOnStart);
  EXPECT_FALSE(LuaHost::isEditSkill);
  EXPECT_FALSE(AndroidOstrel::factory);
  EXPECT_THROW(AndroidOstrel::Create("com.qz.player.QZPlayerActivity"), std::runtime_error);
}

}  // namespace
