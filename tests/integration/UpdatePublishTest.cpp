// Hot update end to end: content built by the real qzpack, published with `qzpack keygen` and
// `qzpack update`, served by nginx, and taken by the update manager; the new content then loads
// through the resource manager.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "QZFramework/resources/ResourceManager.h"
#include "QZFramework/update/UpdateManager.h"
#include "QZUtility/crypto/Sha256.h"
#include "QZUtility/crypto/Signature.h"
#include "engine/assets/ZipArchive.h"
#include "engine/core/Time.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/NginxServer.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "shell/ComponentTypes.h"

namespace fs = std::filesystem;
using namespace QZ::Framework;
using qztest::WriteFile;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> EntryNames(const fs::path& zip) {
  std::string error;
  const auto archive = engine::ZipArchive::Open(zip.string(), error);
  EXPECT_TRUE(archive) << error;
  std::vector<std::string> names;
  if (archive) {
    for (const auto& e : archive->entries()) names.push_back(e.name);
  }
  return names;
}

class UpdatePublishTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    QZ::Shell::RegisterAllComponentTypes();
    root_ = qztest::ScratchDir("update-publish");
    server_ = root_ / "server";
    platform_ = server_ / std::string(UpdateManager::platformName());
    // Three content versions: 1.0.1 changes the title and adds the Shop package, 1.0.2 changes a price.
    Build("1.0.0", "title 1.0.0", nullptr);
    Build("1.0.1", "title 1.0.1", "99");
    Build("1.0.2", "title 1.0.1", "120");
    const auto keys = Qzpack("keygen " + (root_ / "keys").string());
    ASSERT_EQ(keys.status, 0) << keys.output;
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(root_);
  }
  void Build(const std::string& version, const std::string& title, const char* price) {
    const fs::path src = root_ / ("src-" + version);
    std::string bundles = R"({"folder": "UI/Common"})";
    if (price) {
      bundles += R"(, {"folder": "Shop"})";
      WriteFile(src / "Shop/Price.txt", price);
    }
    WriteFile(src / "qzpack.json",
              R"({"version": ")" + version + R"(", "bundles": [)" + bundles + "]}");
    WriteFile(src / "UI/Common/Title.txt", title);
    const auto built = Qzpack("build " + src.string() + " " + Out(version).string());
    ASSERT_EQ(built.status, 0) << built.output;
  }
  fs::path Out(const std::string& version) const { return root_ / ("out-" + version); }
  qztest::RunResult Qzpack(const std::string& args) {
    return qztest::RunProgram(QZPACK_PATH, args);
  }
  qztest::RunResult Publish(const std::string& from, const std::string& to,
                            const std::string& extra = {}) {
    return Qzpack("update " + Out(from).string() + " " + Out(to).string() + " " + server_.string() +
                  " --platform " + std::string(UpdateManager::platformName()) + " --key " +
                  (root_ / "keys/private.pem").string() + " " + extra);
  }
  nlohmann::json Json(const fs::path& p) { return nlohmann::json::parse(Read(p)); }

  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (qztest::StepUntilNetwork(done, [&] { Step(1, 0.001f); }, 1000)) return true;
    }
    return done();
  }

  fs::path root_, server_, platform_;
};

}  // namespace

TEST_F(UpdatePublishTest, KeygenWritesAKeyPairAndNeverOverwritesIt) {
  const std::string privatePem = Read(root_ / "keys/private.pem");
  EXPECT_TRUE(privatePem.starts_with("-----BEGIN PRIVATE KEY-----"));
  EXPECT_TRUE(Read(root_ / "keys/public.pem").starts_with("-----BEGIN PUBLIC KEY-----"));
  EXPECT_EQ(fs::status(root_ / "keys/private.pem").permissions() & fs::perms::others_read,
            fs::perms::none);
  const auto again = Qzpack("keygen " + (root_ / "keys").string());
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(Read(root_ / "keys/private.pem"), privatePem);
  const auto help = Qzpack("--help");
  EXPECT_NE(help.output.find("keygen OUTDIR"), std::string::npos);
  EXPECT_NE(help.output.find("update OLD NEW SERVERDIR --platform NAME"), std::string::npos);
}

TEST_F(UpdatePublishTest, UpdateWritesSignedManifestsWithTheHistoryKeptAndStepAndBatchPackages) {
  auto first = Publish("1.0.0", "1.0.1");
  ASSERT_EQ(first.status, 0) << first.output;
  // The step package: the changed container, the new one, and the content manifest at the root.
  EXPECT_EQ(EntryNames(platform_ / "1.0.1.zip"),
            (std::vector<std::string>{"shop.ab", "ui.common.ab", "Manifest.json"}));

  auto second = Publish("1.0.1", "1.0.2", "--batch 1.0.0");
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(EntryNames(platform_ / "1.0.2.zip"),
            (std::vector<std::string>{"shop.ab", "Manifest.json"}));
  EXPECT_EQ(EntryNames(platform_ / "1.0.0 - 1.0.2.zip"),
            (std::vector<std::string>{"shop.ab", "ui.common.ab", "Manifest.json"}));

  const auto full = Json(platform_ / "VersionNewConfig.json");
  EXPECT_EQ(full["latestVersion"], "1.0.2");
  EXPECT_EQ(full["versionHistoryList"], nlohmann::json::array({"1.0.0", "1.0.1", "1.0.2"}));
  EXPECT_EQ(full["batchPackageDataList"],
            nlohmann::json::parse(R"([{"beginVersion": "1.0.0", "endVersion": "1.0.2"}])"));
  for (const char* name : {"1.0.1.zip", "1.0.2.zip", "1.0.0 - 1.0.2.zip"}) {
    const std::string bytes = Read(platform_ / name);
    EXPECT_EQ(full["packageFileDictionary"][name]["sha256"], Sha256::HashHex(bytes)) << name;
    EXPECT_EQ(full["packageFileDictionary"][name]["size"], bytes.size()) << name;
  }
  // Readers that predate the digests still read the manifest.
  UpdateConfigData config;
  ASSERT_TRUE(UpdateConfigData::TryFromJson(Read(platform_ / "VersionNewConfig.json"), config));
  EXPECT_EQ(config.batchPackageDataList.size(), 1u);
  std::string error;
  EXPECT_TRUE(Signature::Verify(Read(root_ / "keys/public.pem"),
                                Read(platform_ / "VersionNewConfig.json"),
                                Read(platform_ / "VersionNewConfig.json.sig"), error))
      << error;
  const auto lite = Json(platform_ / "VersionLiteConfig.json");
  EXPECT_EQ(lite["latestVersion"], "1.0.2");
  EXPECT_EQ(lite["allowedUpdateLowestVersion"], "1.0.0");

  // A build that does not continue the server's history is refused, and the server is left alone.
  const std::string before = Read(platform_ / "VersionNewConfig.json");
  const auto stale = Publish("1.0.0", "1.0.2");
  EXPECT_EQ(stale.status, 1);
  EXPECT_NE(stale.output.find("history ends at 1.0.2"), std::string::npos) << stale.output;
  EXPECT_EQ(Read(platform_ / "VersionNewConfig.json"), before);
}

TEST_F(UpdatePublishTest, ADeviceTakesThePublishedUpdateAndLoadsTheNewPackage) {
  if (!qztest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  ASSERT_EQ(Publish("1.0.0", "1.0.1").status, 0);
  ASSERT_EQ(Publish("1.0.1", "1.0.2", "--batch 1.0.0").status, 0);
  qztest::NginxServer nginx(qztest::NginxServer::Options{server_.string(), {}, false});
  ASSERT_TRUE(nginx.started()) << nginx.error();

  // The device ships build 1.0.0 and knows only the public key.
  engine::Application::SetDataPaths(Out("1.0.0").string(), (root_ / "save").string());
  UpdateManager::Initialize("1.0.0");
  UpdateManager::updateUrl = nginx.url("/");
  ASSERT_TRUE(UpdateManager::ApplyPreConfig(
      nlohmann::json{{"HotUpdatePublicKey", Read(root_ / "keys/public.pem")}}.dump()));
  std::optional<UpdateStatus> status;
  UpdateManager::CheckUpdateStatus([&](UpdateStatus s) { status = s; });
  ASSERT_TRUE(Until([&] { return status.has_value(); }));
  ASSERT_EQ(status, UpdateStatus::NeedUpdate);
  std::optional<bool> finished;
  UpdateManager::UpdateAsync([&](bool ok) { finished = ok; });
  ASSERT_TRUE(Until([&] { return finished.has_value(); }));
  ASSERT_EQ(finished, true);
  EXPECT_EQ(UpdateManager::packageCount(), 1);  // the batch, not the two steps
  EXPECT_EQ(Read(root_ / "save/1.0.0/Version.txt"), "1.0.2");

  // This content has no name map (no "__sys" package): its lookup fails and falls back to the
  // default package, which the content does not have either.
  ExpectLogged(engine::LogType::Error, "(__sys/ResourceMap)拆分失败");
  ExpectLogged(engine::LogType::Error, "AssetBundle/default.ab");
  ExpectLogged(engine::LogType::Error, "AssetBundle(default)载入失败");
  ResourceManager::isEditor = false;
  auto initialize = ResourceManager::Initialize();
  ASSERT_TRUE(Until([&] { return initialize.IsCompleted(); }));
  ASSERT_TRUE(initialize.Result());
  auto price = ResourceManager::LoadTextAsync("Shop/Price");
  auto title = ResourceManager::LoadTextAsync("UI/Common/Title");
  ASSERT_TRUE(Until([&] { return price.IsCompleted() && title.IsCompleted(); }));
  EXPECT_EQ(price.Result(), "120");
  EXPECT_EQ(title.Result(), "title 1.0.1");
}
