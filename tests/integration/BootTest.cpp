// The boot sequence on real content: the demo content built by qzpack (with a test script in place
// of the demo's Main.lua), booted in this process with simulated frames.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "QZFramework/update/UpdateManager.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "shell/ComponentTypes.h"
#include "shell/boot/Game.h"
#include "shell/sdk/AndroidOstrel.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/fixtures/StallServer.h"

namespace fs = std::filesystem;

namespace {

// Logs each entry point it reaches, so the order of the boot shows in the log.
constexpr const char* kTestMain = R"lua(
local Common = QZ.Framework.Common
local pb = require("pb")
Common.Log("lua: Main.lua top level")
function bindNativeSdk(bridge) Common.Log("lua: bindNativeSdk " .. bridge.className) end
local updates = 0
function OnUpdate(dt)
  updates = updates + 1
  if updates == 1 then Common.Log("lua: first OnUpdate") end
end
function OnLowMemory() Common.Log("lua: OnLowMemory") end
function OnLevelWasLoaded(level) end
function Main(schema)
  Common.Log("lua: Main " .. (schema and (#schema .. " bytes, loads " .. tostring(pb.load(schema))) or "without schema"))
end
)lua";

struct Moment {
  double time;
  float target;
  std::string message;
  std::chrono::steady_clock::time_point real = std::chrono::steady_clock::now();
};

class BootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = qztest::ScratchDir("boot");
    src_ = scratch_ / "src";
    fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", src_, fs::copy_options::recursive);
    qztest::WriteFile(src_ / "Lua/Main.lua", kTestMain);
    // Most cases have no update server: skip the check unless a case turns it back on.
    ASSERT_TRUE(qztest::ReplaceInFile(src_ / "FirstScene.scene", "\"needSkipHotUpdate\": false",
                                      "\"needSkipHotUpdate\": true"));
  }
  void TearDown() override {
    // Every boot states whether it skips the check, as an error line.
    if (boots_ > 0)
      log_.ExpectLogged(engine::LogType::Error, "customConfig.needSkipHotUpdate:", boots_);
    engine_.reset();
    AndroidOstrel::factory = {};
    fs::remove_all(scratch_);
  }

  // Packs the (edited) source and boots it; frames are stepped until the boot ends either way.
  void Boot() {
    const fs::path data = scratch_ / "data";
    const auto built =
        qztest::RunProgram(QZPACK_PATH, "build --quiet " + src_.string() + " " + data.string());
    ASSERT_EQ(built.status, 0) << built.output;
    ++boots_;
    engine_ = std::make_unique<engine::Engine>();
    engine::Application::SetDataPaths(data.string(), (scratch_ / "save").string());
    QZ::Shell::RegisterAllComponentTypes();
    if (beforeScene_) beforeScene_();
    handler_ = engine::Delegate<void(const engine::LogEntry&)>([this](const engine::LogEntry& e) {
      const auto* progress = Game::startupProgress();
      moments_.push_back(
          {engine::Time::time(), progress ? progress->progress() : -1.0f, e.message});
    });
    engine::Debug::logMessageReceived().Add(handler_);
    std::string error;
    bool loaded = false;
    engine_->LoadFirstScene(
        [&] { loaded = engine::LoadSceneFile((data / "FirstScene.scene").string(), error); });
    ASSERT_TRUE(loaded) << error;
    // Container reads settle between simulated frames, so the boot takes a fixed number of them;
    // a boot that talks to a server waits for it in real time (networkBoot_).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frame = 0; !Game::bootFinished() && Game::bootError().empty(); ++frame) {
      if (networkBoot_ ? std::chrono::steady_clock::now() >= deadline : frame >= 1000) break;
      engine_->Tick(1.0f / 60.0f);
      if (networkBoot_) std::this_thread::yield();
    }
    engine_->Tick(1.0f / 60.0f);  // one frame of the game after the boot
    engine::Debug::logMessageReceived().Remove(handler_);
  }

  // The first moment whose message contains `text`, or null.
  const Moment* Find(const std::string& text) const {
    for (const auto& m : moments_)
      if (m.message.find(text) != std::string::npos) return &m;
    return nullptr;
  }
  // Index of the first message containing `text`, or -1.
  int IndexOf(const std::string& text) const {
    for (size_t i = 0; i < moments_.size(); ++i)
      if (moments_[i].message.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  fs::path scratch_, src_;
  std::function<void()> beforeScene_;  // settings of the new engine, before its first scene
  bool networkBoot_ = false;           // the boot talks to a server: bound it by real time
  int boots_ = 0;
  std::unique_ptr<engine::Engine> engine_;
  qztest::LogCapture log_;
  engine::Delegate<void(const engine::LogEntry&)> handler_;
  std::vector<Moment> moments_;
};

TEST(BootProgressText, HasTwoDecimalsOfThePercentage) {
  const std::pair<float, const char*> cases[] = {{0.5f, "50.00%"},
                                                 {0.12345f, "12.35%"},
                                                 {0.0f, "0.00%"},
                                                 {0.9999f, "99.99%"},
                                                 {1.0f, "100.00%"}};
  for (const auto& [progress, text] : cases)
    EXPECT_EQ(Game::FormatProgress(progress), text) << progress;
}

TEST_F(BootTest, SkippedCheckRunsTheStepsInOrderToTheirTargetsThenTheScripts) {
  AndroidOstrel::factory = [](std::string_view name) {
    return std::make_shared<AndroidOstrel>(std::string(name));
  };
  Boot();
  ASSERT_TRUE(Game::bootFinished()) << Game::bootError();
  EXPECT_EQ(Game::startupCover(), nullptr);

  // The check is never called: no "检查更新", no request to the (absent) server.
  EXPECT_TRUE(log_.Contains("customConfig.needSkipHotUpdate:True"));
  EXPECT_FALSE(log_.Contains("检查更新"));
  EXPECT_FALSE(log_.Contains("VersionLiteConfig.json"));
  const Moment* latest = Find("已经是最新版本");
  const Moment* loading = Find("正在载入文件");
  ASSERT_TRUE(latest && loading);
  EXPECT_GE(loading->time - latest->time, 0.1 - 1e-6);

  // Each step starts with the bar's target at its own fraction.
  const std::pair<const char*, float> steps[] = {{"ResourceMap", 0.2f},
                                                 {"cfgjson/preload.json", 0.5f},
                                                 {"cfgjson/uiIgnore.json", 0.9f},
                                                 {"cfgjson/resolution", 0.98f},
                                                 {"cfgjson/allowDebugTag.json", 0.9999f}};
  int previous = IndexOf("正在载入文件");
  for (const auto& [text, target] : steps) {
    const int at = IndexOf(text);
    ASSERT_GE(at, 0) << text;
    EXPECT_GT(at, previous) << text;
    EXPECT_FLOAT_EQ(moments_[at].target, target) << text;
    previous = at;
  }

  // Scripts: top level, then the bridge, then Main with the schema; the per-frame call only after.
  const int top = IndexOf("lua: Main.lua top level");
  const int bind = IndexOf("lua: bindNativeSdk com.qz.player.QZPlayerActivity");
  const int main = IndexOf("lua: Main ");
  const int update = IndexOf("lua: first OnUpdate");
  ASSERT_TRUE(top > previous && bind > top && main > bind && update > main)
      << top << " " << bind << " " << main << " " << update;
  EXPECT_NE(moments_[main].message.find("bytes, loads true"), std::string::npos)
      << moments_[main].message;
}

TEST_F(BootTest, WithoutTheSdkBridgeTheFailureIsLoggedAndMainStillRuns) {
  log_.ExpectLogged(engine::LogType::Exception,
                    "AndroidOstrel: this build has no Android platform SDK");
  Boot();
  ASSERT_TRUE(Game::bootFinished()) << Game::bootError();
  EXPECT_TRUE(log_.Contains("no bridge for com.qz.player.QZPlayerActivity"));
  EXPECT_FALSE(log_.Contains("lua: bindNativeSdk"));
  EXPECT_TRUE(log_.Contains("lua: Main "));
}

TEST_F(BootTest, AMissingPreloadFileFailsTheBootWithItsNameAndKeepsTheCover) {
  log_.ExpectLogged(engine::LogType::Error, "AssetBundle 'data' has no asset 'preload'");
  log_.ExpectLogged(engine::LogType::Error, "载入资源(Data/cfgjson/preload)失败");
  log_.ExpectLogged(engine::LogType::Error,
                    "the boot failed: content file \"Data/cfgjson/preload.json\" is missing");
  fs::remove(src_ / "Data/cfgjson/preload.json");
  Boot();
  EXPECT_FALSE(Game::bootFinished());
  EXPECT_NE(Game::bootError().find("Data/cfgjson/preload.json"), std::string::npos)
      << Game::bootError();
  ASSERT_NE(Game::startupCover(), nullptr);
  ASSERT_NE(Game::descriptionText(), nullptr);
  EXPECT_EQ(Game::descriptionText()->text(), Game::DESCRIPTION_BOOT_FAILED);
  EXPECT_FALSE(log_.Contains("lua: Main.lua top level"));
}

// A server that answers and then stalls: with the low-speed limit at 1 s (30 s by default) the
// cover waits for three tries of the lite manifest and a little more, and each retry is logged.
// Real time is what this is about, so the bound is real time.
TEST_F(BootTest, AStalledUpdateServerHoldsTheCoverForThreeLimitsAtMost) {
  log_.ExpectLogged(engine::LogType::Exception,
                    "AndroidOstrel: this build has no Android platform SDK");
  log_.ExpectLogged(engine::LogType::Error, "热更新: 获取VersionLiteConfig.json失败");
  qztest::StallServer stall;
  ASSERT_TRUE(stall.started());
  ASSERT_TRUE(qztest::ReplaceInFile(src_ / "FirstScene.scene", "\"needSkipHotUpdate\": true",
                                    "\"needSkipHotUpdate\": false"));
  networkBoot_ = true;
  beforeScene_ = [&] {
    Game::hotUpdateUrlOverride = stall.url("/");
    QZ::Framework::UpdateManager::lowSpeedAbortSeconds = 1;
  };
  Boot();
  ASSERT_TRUE(Game::bootFinished()) << Game::bootError();
  const Moment* check = Find("检查更新");
  const Moment* latest = Find("已经是最新版本");
  ASSERT_TRUE(check && latest);
  const double seconds = std::chrono::duration<double>(latest->real - check->real).count();
  EXPECT_GE(seconds, 3 * 0.9);
  EXPECT_LE(seconds, 3 * 1 + 2);
  EXPECT_EQ(stall.connections(), 3);
  EXPECT_EQ(log_.CountContaining("获取VersionLiteConfig.json第1/3次失败，重试"), 1);
  EXPECT_EQ(log_.CountContaining("获取VersionLiteConfig.json第2/3次失败，重试"), 1);
  EXPECT_TRUE(log_.Contains("Game: update status NoNeedUpdate: 获取VersionLiteConfig.json失败"));
}

TEST_F(BootTest, EveryStatusButNeedUpdateContinuesAsUpToDate) {
  log_.ExpectLogged(engine::LogType::Exception,
                    "AndroidOstrel: this build has no Android platform SDK");
  Boot();
  ASSERT_TRUE(Game::bootFinished()) << Game::bootError();
  // The status callback on its own, as the update manager would call it.
  for (auto status : {QZ::Framework::UpdateStatus::NoNeedUpdate,
                      QZ::Framework::UpdateStatus::InstallVersionToLow}) {
    log_.Clear();
    Game::_OnCheckUpdateStatusFinished(status);
    EXPECT_TRUE(log_.Contains("已经是最新版本")) << static_cast<int>(status);
    EXPECT_FALSE(log_.Contains("发现新版本")) << static_cast<int>(status);
  }
}

}  // namespace
