// The watchdog on the game's per-frame call (Game::_OnLuaUpdate on Updater::onUpdate, as the boot
// binds it), limit 0.2 s: a runaway OnUpdate is stopped in its frame and the next frame runs it
// again as usual.
#include <chrono>
#include <cstdio>
#include <string>

#include "QZFramework/core/Updater.h"
#include "lua-binding/Watchdog.h"
#include "shell/boot/Game.h"
#include "tests/shell/lua/LuaHostFixture.h"

namespace {

using QZ::Framework::Updater;

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QZ_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(QZ_TSAN)
// GCC reports ThreadSanitizer through this macro; the extra test prevents a second definition when
// the branch above has already made one.
#define QZ_TSAN 1
#endif

constexpr double kLimit = 0.2;
constexpr double kFrame = 1.0 / 60;

class OnUpdateWatchdogTest : public qztest::LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    qz::lua::Watchdog::SetLimit(kLimit);
    Game::runBootOnStart = false;
    // The counter goes up before any loop starts, so a stopped frame still counts. Clearing spin
    // before the call makes the runaway happen once; otherwise the next frame would hang again.
    // The pcall loop catches an error raised inside it and carries on, so a single catchable error
    // would not end it.
    host_ = Boot({{"Main.lua.bytes", R"lua(
      frames, spin = 0, nil
      local loops = {
        interpreted = function() local function f() while true do end end; jit.off(f); f() end,
        compiled = function() local n = 0; while true do n = n + 1 end end,
        pcall = function() while true do pcall(function() while true do end end) end end,
      }
      function OnUpdate(dt)
        frames = frames + 1
        local loop = spin and loops[spin]
        spin = nil
        if loop then loop() end
      end
      function OnLevelWasLoaded() end
    )lua"}});
    Updater::Start();
    Updater::onUpdate.Add(&Game::_OnLuaUpdate);
    Game::_luaUpdate = host_->GetFunction("OnUpdate");
  }
  void TearDown() override {
    // The callback list and the function reference are static and outlive the fixture, so both are
    // emptied before the base class tears down.
    Updater::onUpdate.Remove(&Game::_OnLuaUpdate);
    Game::_luaUpdate = {};
    Game::runBootOnStart = true;
    qz::lua::Watchdog::SetLimit(qz::lua::Watchdog::kDefaultLimit);
    LuaHostTest::TearDown();
  }
  std::string Lua(const std::string& chunk) { return Run(host_, chunk); }

  LuaHost* host_ = nullptr;
};

TEST_F(OnUpdateWatchdogTest, ARunawayOnUpdateStopsInItsFrameAndTheNextFrameRunsIt) {
#if QZ_TSAN
  const char* loops[] = {"interpreted", "pcall"};  // the profiler never reaches compiled code here
#else
  const char* loops[] = {"interpreted", "compiled", "pcall"};
#endif
  ExpectLogged(engine::LogType::Error, "watchdog: OnUpdate ran longer than 0.2 s", kAtLeastOnce);
  int frames = 0;
  for (const char* loop : loops) {
    SCOPED_TRACE(loop);
    Lua(std::string("spin = '") + loop + "'");
    const auto start = std::chrono::steady_clock::now();
    Step(1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-12s frame took %.3f s\n", loop, seconds);
    // The lower bound shows that the loop really spun until the limit instead of failing early.
    // The upper bound comes to about 1.217 s.
    EXPECT_GE(seconds, kLimit);
    EXPECT_LT(seconds, kLimit + kFrame + 1.0);  // near the limit; room for a busy machine
    // Two ordinary frames follow the stopped one, so the Lua counter must read 3 after the first
    // loop, 6 after the second, and so on.
    Step(2);
    frames += 3;
    EXPECT_EQ(Lua("return frames"), std::to_string(frames));
  }
}

}  // namespace
