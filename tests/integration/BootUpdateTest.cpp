// The demo booted by the runner against a real update server (nginx on loopback): version 1.0.0 is
// installed, 1.0.1 is published with `qzpack update` and signed; the first boot downloads and applies
// it behind the cover and runs the updated scripts, the second finds nothing new.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "QZFramework/update/UpdateTestServer.h"
#include "QZUtility/crypto/Signature.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "tests/fixtures/NginxServer.h"

namespace fs = std::filesystem;

namespace {

// Positions of `texts` in `output`, in order; fails the test when one is missing or out of order.
void ExpectInOrder(const std::string& output, std::initializer_list<std::string> texts) {
  size_t from = 0;
  for (const std::string& text : texts) {
    const size_t at = output.find(text, from);
    ASSERT_NE(at, std::string::npos)
        << "\"" << text << "\" missing after position " << from << " in:\n"
        << output;
    from = at + text.size();
  }
}

// Versions 1.0.0 (packed, "installed") and 1.0.1 (a changed script and a changed window template),
// published signed on an nginx of its own.
class PublishedDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qztest::NginxServer::Available()) GTEST_SKIP() << "no nginx";
    scratch_ = qztest::ScratchDir("boot-update");
    server_ = scratch_ / "server";
    fs::create_directories(server_);
    nginx_ = std::make_unique<qztest::NginxServer>(
        qztest::NginxServer::Options{server_.string(), "", false});
    ASSERT_TRUE(nginx_->started()) << nginx_->error();

    Pack("keygen " + (scratch_ / "keys").string());
    const fs::path src1 = scratch_ / "src1", src2 = scratch_ / "src2";
    fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", src1, fs::copy_options::recursive);
    const nlohmann::json preConfig{
        {"HotUpdateUrl", preConfigUrl_},
        {"HotUpdatePublicKey", qztest::ReadText(scratch_ / "keys/public.pem")}};
    qztest::WriteFile(src1 / "PreConfig/PreConfig.json", preConfig.dump());
    fs::copy(src1, src2, fs::copy_options::recursive);
    ASSERT_TRUE(qztest::ReplaceInFile(src2 / "qzpack.json", "\"version\": \"1.0.0\"",
                                      "\"version\": \"1.0.1\""));
    ASSERT_TRUE(qztest::ReplaceInFile(src2 / "Lua/Demo/Greeting.lua", "as shipped (1.0.0)",
                                      "updated (1.0.1)"));
    // An interface container the boot opened before the update changes too.
    ASSERT_TRUE(
        qztest::ReplaceInFile(src2 / "UI/Common/WndHello.prefab", "你好，QZ", "你好，QZ 1.0.1"));
    Pack("build --quiet " + src1.string() + " " + (scratch_ / "v1").string());
    Pack("build --quiet " + src2.string() + " " + (scratch_ / "v2").string());
    Pack("update " + (scratch_ / "v1").string() + " " + (scratch_ / "v2").string() + " " +
         server_.string() + " --platform LinuxPlayer --key " +
         (scratch_ / "keys/private.pem").string());
  }
  void TearDown() override {
    nginx_.reset();
    fs::remove_all(scratch_);
  }
  static void Pack(const std::string& args) {
    const auto r = qztest::RunProgram(QZPACK_PATH, args);
    ASSERT_EQ(r.status, 0) << args << "\n" << r.output;
  }
  // Error lines besides `declared` in a boot's output. Every boot of this build states whether it
  // skips the check, and has no platform SDK for the script bridge.
  static std::vector<std::string> Undeclared(
      const qztest::RunResult& r, std::initializer_list<std::string_view> declared = {}) {
    std::vector<std::string> lines = qztest::UndeclaredErrorLines(
        r.output, {"customConfig.needSkipHotUpdate:",
                   "AndroidOstrel: this build has no Android platform SDK"});
    std::erase_if(lines, [&](const std::string& line) {
      for (std::string_view text : declared)
        if (line.find(text) != std::string::npos) return true;
      return false;
    });
    return lines;
  }
  // The runner flag points the content at this server's port.
  qztest::RunResult Boot() const {
    return qztest::RunProgram(QZGAME_PATH, "--data " + (scratch_ / "v1").string() + " --save " +
                                               (scratch_ / "save").string() + " --hot-update-url " +
                                               nginx_->url("") + " --after-boot 0.5 --seconds 60");
  }

  nlohmann::json preConfigUrl_ = "http://127.0.0.1:1/unused";  // the runner flag overrides it
  fs::path scratch_, server_;
  std::unique_ptr<qztest::NginxServer> nginx_;
};

// The pre-configuration was read twice with different rules: the boot took a numeric URL, the
// update manager refused the file and with it the signing key, so no update was ever trusted.
class PublishedDemoWithANumericUrl : public PublishedDemo {
 protected:
  void SetUp() override {
    preConfigUrl_ = 8080;
    PublishedDemo::SetUp();
  }
};

TEST_F(PublishedDemoWithANumericUrl, TheKeyBesideItIsStillReadAndTheUpdateApplies) {
  const auto r = Boot();
  EXPECT_EQ(r.status, 0) << r.output;
  ExpectInOrder(r.output,
                {"检查更新", "发现新版本，开始下载", "更新完成", "scripts updated (1.0.1)"});
  EXPECT_EQ(r.output.find("未配置公钥"), std::string::npos) << r.output;
}

TEST_F(PublishedDemo, FirstBootAppliesTheSignedUpdateAndTheSecondFindsNothingNew) {
  const auto first = Boot();
  EXPECT_EQ(first.status, 0) << first.output;
  ExpectInOrder(first.output, {"检查更新", "发现新版本，开始下载", "更新完成",
                               "reopened the updated container \"AssetBundle/ui.common.ab\"",
                               "正在载入文件", "[demo] Main.lua runs: scripts updated (1.0.1)",
                               "WndHello: onInit", "WndHello: onShow"});
  EXPECT_EQ(first.output.find("[Error] Game"), std::string::npos) << first.output;
  EXPECT_THAT(Undeclared(first), testing::IsEmpty()) << first.output;
  EXPECT_EQ(qztest::ReadText(scratch_ / "save/1.0.0/Version.txt").find("1.0.1"), 0u);

  const auto second = Boot();
  EXPECT_EQ(second.status, 0) << second.output;
  ExpectInOrder(second.output,
                {"检查更新", "已经是最新版本", "正在载入文件", "scripts updated (1.0.1)"});
  EXPECT_EQ(second.output.find("发现新版本"), std::string::npos);
  EXPECT_THAT(Undeclared(second), testing::IsEmpty()) << second.output;
}

TEST_F(PublishedDemo, AFailedDownloadSaysSoAndBootsTheContentOnTheDevice) {
  fs::remove(server_ / "LinuxPlayer/1.0.1.zip");
  const auto r = Boot();
  EXPECT_EQ(r.status, 0) << r.output;
  ExpectInOrder(r.output, {"检查更新", "发现新版本，开始下载", "更新失败", "正在载入文件",
                           "[demo] Main.lua runs: scripts as shipped (1.0.0)", "WndHello: onShow"});
  EXPECT_EQ(r.output.find("更新完成"), std::string::npos);
  EXPECT_THAT(Undeclared(r, {"更新包(1.0.1.zip)下载失败"}), testing::IsEmpty()) << r.output;
  EXPECT_FALSE(fs::exists(scratch_ / "save/1.0.0/Version.txt"));
}

// A signed package whose content would fail every boot (a content manifest that does not read, a
// container it lists that does not open) is not committed: the update fails, and this boot and the
// next run the content on the device.
TEST_F(PublishedDemo, ASignedPackageWithBrokenContentIsNotCommittedAndEveryBootStillRuns) {
  const std::string key = qztest::ReadText(scratch_ / "keys/private.pem");
  const std::string container = qztest::ReadText(scratch_ / "v2/AssetBundle/ui.common.ab");
  struct Case {
    const char* name;
    std::vector<qztest::ZipItem> entries;
    const char* error;
  };
  const Case cases[] = {
      {"ManifestDoesNotRead",
       {{"Manifest.json", R"({"version": )"},
        {"lua64.ab", qztest::ReadText(scratch_ / "v2/AssetBundle/lua64.ab")}},
       "不是有效的资源清单"},
      {"ListedContainerTruncated",
       {{"Manifest.json", qztest::ReadText(scratch_ / "v2/Manifest.json")},
        {"ui.common.ab", container.substr(0, container.size() / 2)}},
       "资源清单中的容器(AssetBundle/ui.common.ab)无法打开"},
  };
  for (const Case& c : cases) {
    fs::remove_all(scratch_ / "save");
    qztest::UpdatePublisher publisher(server_);
    publisher.Package("1.0.1.zip", c.entries);
    publisher.Publish("1.0.1", {"1.0.0", "1.0.1"}, {}, "0", key);
    for (int boot = 1; boot <= 2; ++boot) {
      const auto r = Boot();
      EXPECT_EQ(r.status, 0) << c.name << " boot " << boot << "\n" << r.output;
      ExpectInOrder(r.output, {"发现新版本，开始下载", c.error, "更新失败", "正在载入文件",
                               "scripts as shipped (1.0.0)", "WndHello: onShow"});
      EXPECT_THAT(Undeclared(r, {"更新内容无效", "清单格式错误(VersionConfigData)"}),
                  testing::IsEmpty())
          << c.name << " boot " << boot << "\n"
          << r.output;
      EXPECT_FALSE(fs::exists(scratch_ / "save/1.0.0/Version.txt")) << c.name;
    }
  }
}

// "已经是最新版本" stands for every status but NeedUpdate; the log beside it says which and why.
TEST_F(PublishedDemo, BesideTheLatestVersionLineTheStatusAndItsCauseAreLogged) {
  const fs::path folder = server_ / "LinuxPlayer";
  const std::string lite = qztest::ReadText(folder / "VersionLiteConfig.json");
  const std::string full = qztest::ReadText(folder / "VersionNewConfig.json");
  const std::string signature = qztest::ReadText(folder / "VersionNewConfig.json.sig");
  // A manifest that is signed and still not a manifest: the publisher's mistake.
  const auto signHtml = [&] {
    std::string error;
    const auto signed_ = QZ::Framework::Signature::Sign(
        qztest::ReadText(scratch_ / "keys/private.pem"), "<html>", error);
    ASSERT_TRUE(signed_) << error;
    qztest::WriteFile(folder / "VersionNewConfig.json", "<html>");
    qztest::WriteFile(folder / "VersionNewConfig.json.sig", *signed_);
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* line;
    std::initializer_list<std::string_view> errors;
  };
  const Case cases[] = {
      {"InstallTooOld",
       [&] {
         qztest::WriteFile(folder / "VersionLiteConfig.json",
                           R"({"latestVersion": "1.0.1", "allowedUpdateLowestVersion": "9.0"})");
       },
       "[Warning] Game: update status InstallVersionToLow: 安装版本1.0.0低于可热更新的最低版本9.0",
       {}},
      {"MalformedLite",
       [&] { qztest::WriteFile(folder / "VersionLiteConfig.json", "<html>"); },
       "[Warning] Game: update status NoNeedUpdate: VersionLiteConfig.json格式错误",
       {"清单格式错误(UpdateLiteConfigData)"}},
      {"MalformedFull",
       signHtml,
       "[Warning] Game: update status NoNeedUpdate: VersionNewConfig.json格式错误",
       {"清单格式错误(UpdateConfigData)"}},
      {"Current",
       [&] {
         qztest::WriteFile(folder / "VersionLiteConfig.json",
                           R"({"latestVersion": "1.0.0", "allowedUpdateLowestVersion": "0"})");
       },
       "[Info] Game: update status NoNeedUpdate: 内容版本1.0.0不低于服务器的最新版本1.0.0",
       {}},
  };
  for (const Case& c : cases) {
    qztest::WriteFile(folder / "VersionLiteConfig.json", lite);
    qztest::WriteFile(folder / "VersionNewConfig.json", full);
    qztest::WriteFile(folder / "VersionNewConfig.json.sig", signature);
    c.damage();
    const auto r = Boot();
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.output;
    ExpectInOrder(r.output, {"检查更新", "已经是最新版本", c.line, "正在载入文件",
                             "scripts as shipped (1.0.0)"});
    EXPECT_THAT(Undeclared(r, c.errors), testing::IsEmpty()) << c.name << "\n" << r.output;
  }
}

// The hot-update folder is there but cannot be read: the boot says where and why, and the installed
// content runs, all of it (nothing of a half-readable folder is mixed in).
TEST_F(PublishedDemo, AnUnreadableHotUpdateFolderIsLoggedAndTheInstalledContentRuns) {
  const fs::path save = scratch_ / "save";
  const fs::path folder = save / "1.0.0";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"AFileInItsPlace", [&] { qztest::WriteFile(folder, "not a folder"); }, "不是文件夹"},
      {"ALinkLoop", [&] { fs::create_symlink(folder, folder); },
       "Too many levels of symbolic links"},
      {"ItsContainersAFile",
       [&] {
         // A finished update whose container folder went bad: its manifest alone must not be used.
         fs::create_directories(folder);
         qztest::WriteFile(folder / "Version.txt", "1.0.1");
         qztest::WriteFile(folder / "Manifest.json",
                           qztest::ReadText(scratch_ / "v1/Manifest.json"));
         qztest::WriteFile(folder / "AssetBundle", "not a folder");
       },
       "AssetBundle: 不是文件夹"},
  };
  for (const Case& c : cases) {
    fs::remove_all(save);
    fs::create_directories(save);
    c.make();
    const auto r = Boot();
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.output;
    const std::string line = "[Error] Game: hot-update content at " + folder.string() +
                             " unreadable (" + c.reason + "); running the installed content";
    ExpectInOrder(r.output, {line, "检查更新", "已经是最新版本",
                             "Game: update status NoNeedUpdate: 热更新文件夹(" + folder.string() +
                                 ")无法读取",
                             "scripts as shipped (1.0.0)"});
    EXPECT_THAT(Undeclared(r, {"unreadable"}), testing::IsEmpty()) << c.name << "\n" << r.output;
  }
}

TEST(BootUpdateTest, APreConfigurationWithoutAPlainUrlFailsTheBootNamingTheKey) {
  const fs::path scratch = qztest::ScratchDir("boot-preconfig");
  fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", scratch / "src", fs::copy_options::recursive);
  const std::pair<const char*, nlohmann::json> cases[] = {
      {"missing", nlohmann::json::object()},
      {"object", {{"HotUpdateUrl", {{"url", "http://u/"}}}}},
      {"null", {{"HotUpdateUrl", nullptr}}},
  };
  for (const auto& [label, preConfig] : cases) {
    qztest::WriteFile(scratch / "src/PreConfig/PreConfig.json", preConfig.dump());
    const auto built =
        qztest::RunProgram(QZPACK_PATH, "build --quiet " + (scratch / "src").string() + " " +
                                            (scratch / "out").string());
    ASSERT_EQ(built.status, 0) << built.output;
    const auto r =
        qztest::RunProgram(QZGAME_PATH, "--data " + (scratch / "out").string() + " --save " +
                                            (scratch / "save").string() + " --seconds 30");
    EXPECT_EQ(r.status, 1) << label << "\n" << r.output;
    EXPECT_NE(r.output.find("qzgame: the boot failed: \"PreConfig.json\""), std::string::npos)
        << label << "\n"
        << r.output;
    EXPECT_NE(r.output.find("\"HotUpdateUrl\""), std::string::npos) << label << "\n" << r.output;
  }
  fs::remove_all(scratch);
}

TEST(BootUpdateTest, ABootWithoutContentFailsAtOnceWithItsReason) {
  const fs::path scratch = qztest::ScratchDir("boot-empty");
  const auto r =
      qztest::RunProgram(QZGAME_PATH, "--data " + (scratch / "none").string() + " --save " +
                                          (scratch / "save").string() + " --seconds 30");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("qzgame: the boot failed: cannot open the container"), std::string::npos)
      << r.output;
  fs::remove_all(scratch);
}

}  // namespace
