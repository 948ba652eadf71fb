// The update manager against a real update server: nginx on a loopback port, serving what
// UpdatePublisher wrote.
#include "QZFramework/update/UpdateManager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "QZFramework/update/UpdateTestServer.h"
#include "engine/core/Time.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/NginxTest.h"
#include "fixtures/StallServer.h"
#include "fixtures/TestCertificates.h"

// Runs an update from check through download and unpacking to commit, then compares the device's
// update folder with the files a test expects. A publisher writes packages and manifests into a
// server folder, nginx serves it, and UpdateManager, reached through static members, fetches from
// there while the tests step frames. The usual order is UseDevice, publishing, Check, then Update,
// since an update starts only after a check that answered NeedUpdate. Calling UseDevice again with
// the same name stands for a restart. Further fixtures cover stalled transfers, settings that need
// no server, and a child process that ends mid-update.
extern char** environ;

namespace fs = std::filesystem;
using namespace QZ::Framework;
using qztest::ReadAll;
using qztest::ZipItem;

namespace {

using Files = std::map<std::string, std::string>;

// A package that brings "ui.ab" to `version` and leaves a marker naming the package file, so a test
// can tell which packages were applied.
std::vector<ZipItem> VersionPackage(const std::string& fileName, const std::string& version) {
  // Both entries end up under AssetBundle/ on the device. For "1.0.1.zip" the marker is
  // AssetBundle/applied/1.0.1.zip.txt, from which Applied() gets the package name back.
  return {{"ui.ab", "ui " + version}, {"applied/" + fileName + ".txt", version}};
}

// A content manifest that reads (the update checks the one it carries before committing it).
const std::string kManifest102 = R"({"version": "1.0.2"})";

// A container (a zip of one stored entry) as bytes, to be carried inside a package.
std::string ContainerBytes(const fs::path& scratch, const std::string& text) {
  const fs::path path = scratch / "container.tmp";
  // The entry is stored rather than compressed, so its text stands as it is in the zip's bytes and
  // a test can find and change it there.
  qztest::MakeZip(path, {{"Hello.txt", text, false, true}});
  std::string bytes = ReadAll(path);
  fs::remove(path);
  return bytes;
}

// Downloads need the real server and unpacking the real disk, so the bound is real time; frames are
// stepped the whole while.
bool UntilDone(const std::function<bool()>& done, const std::function<void()>& step) {
  // The steady clock is read again between batches of steps, so a slow transfer gets up to a
  // minute however quickly the frames run. The last call of done() counts a condition that came
  // true just as the time ran out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (qztest::StepUntilNetwork(done, step, 1000)) return true;
  }
  return done();
}

// Gives each test an nginx server, a publisher writing into the folder it serves, and a device
// folder, all below root_. Members used after SetUp depend on its order: options_ first, then the
// base class starts up, then the publisher, the device and the manager's settings.
class UpdateManagerTest : public qztest::NginxTest {
 protected:
  void SetUp() override {
    // The process id keeps two runs of this program at the same time out of each other's folder,
    // and remove_all clears what an earlier run with the same id left behind.
    root_ = fs::temp_directory_path() / ("qz-update-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "server");
    // Has to be filled before NginxTest::SetUp, and extraConfig_ is read here, so a derived
    // fixture must have set it by now.
    options_ = {(root_ / "server").string(),
                "location = /LinuxPlayer/gone.zip { return 404; }\n" + extraConfig_, false};
    NginxTest::SetUp();
    // A skip or a fatal failure inside the base SetUp only returns from that function. Without
    // this check the code below would go on and use server_.
    if (IsSkipped() || HasFatalFailure()) return;
    publisher_ = std::make_unique<qztest::UpdatePublisher>(root_ / "server");
    UseDevice("device");
    // The tests that loop over devices call UseDevice again without repeating these two lines, so
    // they rely on both settings lasting through Initialize.
    UpdateManager::updateUrl = server_->url("/");
    UpdateManager::hotUpdatePublicKey = publisher_->keys().publicKeyPem;
  }
  void TearDown() override {
    NginxTest::TearDown();
    // The served folder goes only after the base class has torn down. root_ is still empty when a
    // derived SetUp stopped early, as UpdateManagerStallTest's does if its stall server did not
    // start.
    if (!root_.empty()) fs::remove_all(root_);
  }

  // A device with its own writable folder, installed version 1.0.0.
  void UseDevice(const std::string& name) {
    // A new name gives an empty device, while a name used before finds the files left there, which
    // is how tests act out the next start. The "packaged" folder is the same for the devices of a
    // test.
    writable_ = root_ / name;
    engine::Application::SetDataPaths((root_ / "packaged").string(), writable_.string());
    UpdateManager::Initialize("1.0.0");
  }
  // Named after the installed version, not the content version, so it is still 1.0.0 after an
  // update to 1.0.2.
  fs::path Folder() const { return writable_ / "1.0.0"; }

  // Bounded by real time rather than frames (see UntilDone).
  bool Until(const std::function<bool()>& done) {
    return UntilDone(done, [&] { Step(1, 0.001f); });
  }
  // Returns the status the callback was given, or nullopt if it did not come in time. The three
  // extra frames give a wrongly repeated callback the chance to show up before the count is
  // compared with 1.
  std::optional<UpdateStatus> Check() {
    std::optional<UpdateStatus> status;
    int calls = 0;
    UpdateManager::CheckUpdateStatus([&](UpdateStatus s) {
      status = s;
      ++calls;
    });
    EXPECT_TRUE(Until([&] { return calls > 0; }));
    Step(3);
    EXPECT_EQ(calls, 1);
    return status;
  }
  // Works like Check(), with the progress values collected in order when the caller passes a
  // vector. Called without an earlier NeedUpdate it still gets its one callback, with false.
  std::optional<bool> Update(std::vector<float>* progress = nullptr) {
    std::optional<bool> result;
    int calls = 0;
    UpdateManager::UpdateAsync(
        [&](bool ok) {
          result = ok;
          ++calls;
        },
        [progress](float p) {
          if (progress) progress->push_back(p);
        });
    EXPECT_TRUE(Until([&] { return calls > 0; }));
    Step(3);
    EXPECT_EQ(calls, 1);
    return result;
  }
  // The device's content: every file of the update folder outside .update/.
  Files Content() const {
    Files out;
    // The iterator would throw on a folder that does not exist, and a device without any update
    // has none yet, so that case is an empty map.
    if (!fs::exists(Folder())) return out;
    for (auto it = fs::recursive_directory_iterator(Folder());
         it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == PackageInstaller::WORK_FOLDER) {
        // Leaves out the work folder and what is below it, so staged files do not count as
        // content. Tests that need the work folder gone check for it separately, since this map
        // would not show it. Plain directories do not appear either.
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file())
        out[fs::relative(it->path(), Folder()).generic_string()] = ReadAll(it->path());
    }
    return out;
  }
  std::vector<std::string> Applied() const {
    std::vector<std::string> out;
    // stem() takes off only the last extension, so "1.0.1.zip.txt" becomes "1.0.1.zip". The result
    // follows the map's sorted paths, not the order of applying, and expected lists have to be
    // written in that order.
    for (const auto& [path, text] : Content()) {
      if (path.starts_with("AssetBundle/applied/")) out.push_back(fs::path(path).stem().string());
    }
    return out;
  }
  // Steps 1.0.1 and 1.0.2 on the server; 1.0.2 adds a package and a new content manifest.
  void PublishTwoSteps() {
    // Packages are made before Publish so that the manifests it writes can list them. Both
    // packages carry ui.ab, so the final text "ui 1.0.2" also shows that the second was laid over
    // the first.
    publisher_->Package("1.0.1.zip", VersionPackage("1.0.1.zip", "1.0.1"));
    auto second = VersionPackage("1.0.2.zip", "1.0.2");
    second.push_back({"shop.ab", "shop 1.0.2"});
    second.push_back({"Manifest.json", kManifest102});
    publisher_->Package("1.0.2.zip", second);
    publisher_->Publish("1.0.2", {"1.0.0", "1.0.1", "1.0.2"});
  }
  // Must stay equal to what SeedOldContent writes, because failed updates are judged by comparing
  // the whole folder with it.
  static Files OldContent() {
    return {{"AssetBundle/ui.ab", "ui 1.0.0"}, {"Version.txt", "1.0.0"}};
  }
  // The folder after both steps. Version.txt is in neither package: the update itself writes it.
  // The result is the same with or without SeedOldContent, since both seeded files are replaced.
  static Files NewContent() {
    return {{"AssetBundle/applied/1.0.1.zip.txt", "1.0.1"},
            {"AssetBundle/applied/1.0.2.zip.txt", "1.0.2"},
            {"AssetBundle/shop.ab", "shop 1.0.2"},
            {"AssetBundle/ui.ab", "ui 1.0.2"},
            {"Manifest.json", kManifest102},
            {"Version.txt", "1.0.2"}};
  }
  // The device already holds an earlier hot update of ui.ab: content that a failed update must keep.
  void SeedOldContent() {
    // Writes into the current device's folder, so UseDevice must have run first.
    qztest::WriteAll(Folder() / "AssetBundle/ui.ab", "ui 1.0.0");
    qztest::WriteAll(Folder() / "Version.txt", "1.0.0");
  }

  // root_ holds the served folder, the packaged data and the device folders, and writable_ is the
  // device folder chosen last.
  fs::path root_, writable_;
  std::string extraConfig_;  // more of nginx's server block, set by a derived fixture
  std::unique_ptr<qztest::UpdatePublisher> publisher_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Planning, end to end
// ---------------------------------------------------------------------------------------------
TEST_F(UpdateManagerTest, PlanningCasesDownloadTheChainTheServerOffers) {
  ExpectLogged(engine::LogType::Error, "没有从版本1.0.0到1.0.3的更新包");
  // Comes twice because two cases, InstallVersionToLow and AlreadyCurrent, call Update() without a
  // NeedUpdate before it. The line above belongs to NothingNewer alone.
  ExpectLogged(engine::LogType::Error, "热更新: 没有需要的更新", 2);
  const std::vector<std::string> history = {"1.0.0", "1.0.1", "1.0.2", "1.0.3"};
  // The packages are put on the server once and the cases change only the manifests, so a package
  // being there is not enough for it to be applied. The file name also serves as the version text.
  for (const std::string name : {"1.0.1.zip", "1.0.2.zip", "1.0.3.zip", "1.0.6.zip", "1.0.8.zip",
                                 "1.0.0 - 1.0.2.zip", "1.0.0 - 1.0.5.zip", "1.0.0 - 1.0.7.zip"}) {
    publisher_->Package(name, VersionPackage(name, name));
  }
  struct Case {
    const char* name;
    std::string latest;
    std::vector<std::string> history;
    std::vector<qztest::UpdatePublisher::Batch> batches;
    std::string lowest;
    UpdateStatus status;
    std::optional<bool> result;  // nullopt: no update is started
    std::vector<std::string> applied;
  };
  // In LongerOfTwoBatches both batches start at 1.0.0, and the one to 1.0.7 leaves only 1.0.8 to
  // fetch. NothingNewer has a newer latest version but no step leading to it, so the check says
  // NeedUpdate and the update then fails. BatchWrittenDifferently names its start "1.0", which
  // does not count as 1.0.0, so the single steps are taken; they stop at the latest version 1.0.2
  // although the history goes on to 1.0.3.
  const Case cases[] = {
      {"BatchThenStep",
       "1.0.3",
       history,
       {{"1.0.0", "1.0.2"}},
       "0",
       UpdateStatus::NeedUpdate,
       true,
       {"1.0.0 - 1.0.2.zip", "1.0.3.zip"}},
      {"StepsOnly",
       "1.0.3",
       history,
       {},
       "0",
       UpdateStatus::NeedUpdate,
       true,
       {"1.0.1.zip", "1.0.2.zip", "1.0.3.zip"}},
      {"LongerOfTwoBatches",
       "1.0.8",
       {"1.0.0", "1.0.5", "1.0.6", "1.0.7", "1.0.8"},
       {{"1.0.0", "1.0.5"}, {"1.0.0", "1.0.7"}},
       "0",
       UpdateStatus::NeedUpdate,
       true,
       {"1.0.0 - 1.0.7.zip", "1.0.8.zip"}},
      {"NothingNewer", "1.0.3", {"1.0.0"}, {}, "0", UpdateStatus::NeedUpdate, false, {}},
      {"BatchWrittenDifferently",
       "1.0.2",
       history,
       {{"1.0", "1.0.2"}},
       "0",
       UpdateStatus::NeedUpdate,
       true,
       {"1.0.1.zip", "1.0.2.zip"}},
      {"InstallVersionToLow",
       "1.0.3",
       history,
       {},
       "1.0.1",
       UpdateStatus::InstallVersionToLow,
       std::nullopt,
       {}},
      {"AlreadyCurrent", "1.0.0", history, {}, "0", UpdateStatus::NoNeedUpdate, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a device of its own, because content left by the case before would change
    // both the starting version and the list of markers.
    UseDevice(c.name);
    publisher_->Publish(c.latest, c.history, c.batches, c.lowest);
    EXPECT_EQ(Check(), c.status) << c.name;
    EXPECT_EQ(UpdateManager::assetVersion(), "1.0.0")
        << c.name;  // no "Version.txt": the installed version
    if (c.result) {
      EXPECT_EQ(Update(), c.result) << c.name;
      EXPECT_EQ(Applied(), c.applied) << c.name;
      EXPECT_EQ(UpdateManager::packageCount(), static_cast<int32_t>(c.applied.size())) << c.name;
      const std::string version = ReadAll(Folder() / "Version.txt");
      // After a failed update there is no Version.txt, and the text read for it is expected to be
      // empty.
      EXPECT_EQ(version, *c.result ? c.latest : "") << c.name;
    } else {
      EXPECT_EQ(Update(), false) << c.name;  // no NeedUpdate before it
      EXPECT_TRUE(Content().empty()) << c.name;
    }
  }
}

TEST_F(UpdateManagerTest, AFinishedUpdateIsTheContentVersionOfTheNextCheck) {
  // Belongs to the last Update() of this test, which follows a check that found nothing to do.
  ExpectLogged(engine::LogType::Error, "热更新: 没有需要的更新");
  PublishTwoSteps();
  ASSERT_EQ(Check(), UpdateStatus::NeedUpdate);
  std::vector<float> progress;
  ASSERT_EQ(Update(&progress), true);
  EXPECT_EQ(Content(), NewContent());
  EXPECT_EQ(UpdateManager::assetVersion(), "1.0.2");
  EXPECT_FALSE(fs::exists(Folder() / PackageInstaller::WORK_FOLDER));
  // Progress: within [0, 1], never backwards, the first of two packages ends at one half.
  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_GE(progress.front(), 0.0f);
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  // The exact comparison works because one half has an exact float value. With two packages each
  // takes an equal share of the range, whatever its size.
  EXPECT_NE(std::find(progress.begin(), progress.end(), 0.5f), progress.end());

  // Initialize runs again over the same folder, so the version checked below has to come from the
  // Version.txt on disk.
  UseDevice("device");  // the next start
  EXPECT_EQ(Check(), UpdateStatus::NoNeedUpdate);
  EXPECT_EQ(UpdateManager::assetVersion(), "1.0.2");
  EXPECT_EQ(Update(), false);  // no NeedUpdate
}

TEST_F(UpdateManagerTest, ReplacedContainerFilesAreReported) {
  SeedOldContent();  // ui.ab: an earlier hot update
  // This device has no Manifest.json in its update folder, only the packaged one, and the file
  // must still count as replaced.
  qztest::WriteAll(root_ / "packaged/Manifest.json",
                   "manifest 1.0.0");  // shipped with the application
  PublishTwoSteps();
  ASSERT_EQ(Check(), UpdateStatus::NeedUpdate);
  ASSERT_EQ(Update(), true);
  // shop.ab and the markers are new everywhere: nothing held them open.
  EXPECT_EQ(UpdateManager::replacedFiles(),
            (std::vector<std::string>{"AssetBundle/ui.ab", "Manifest.json"}));
  EXPECT_TRUE(log_.Contains("替换了2个文件: AssetBundle/ui.ab, Manifest.json"));
}

// ---------------------------------------------------------------------------------------------
// Failed downloads
// ---------------------------------------------------------------------------------------------
TEST_F(UpdateManagerTest, A404OnTheSecondPackageKeepsTheOldVersionAndTheNextStartPlansAgain) {
  ExpectLogged(engine::LogType::Error, "热更新: 更新包(1.0.2.zip)下载失败，本次更新中止");
  SeedOldContent();
  PublishTwoSteps();
  // Removed after publishing, so the signed manifests still offer the package and the failure
  // comes from the download, not from the planning.
  publisher_->Remove("1.0.2.zip");
  ASSERT_EQ(Check(), UpdateStatus::NeedUpdate);
  EXPECT_EQ(Update(), false);
  EXPECT_EQ(Content(), OldContent());  // 1.0.1 was downloaded and staged, but never shown
  EXPECT_FALSE(fs::exists(Folder() / PackageInstaller::WORK_FOLDER));
  // The limit is three attempts per package, counted from 1, so a fourth must not be announced.
  EXPECT_TRUE(log_.Contains("(1.0.2.zip)第3/3次失败"));
  EXPECT_FALSE(log_.Contains("第4/3次"));

  // Puts the missing package back, and the next line starts the same device again. The check must
  // still report 1.0.0, because the failed update left Version.txt as it was.
  PublishTwoSteps();
  UseDevice("device");
  ASSERT_EQ(Check(), UpdateStatus::NeedUpdate);
  EXPECT_EQ(UpdateManager::assetVersion(), "1.0.0");
  ASSERT_EQ(Update(), true);
  Files expected = NewContent();
  EXPECT_EQ(Content(), expected);
}

TEST_F(UpdateManagerTest, AFailedAttemptIsRetriedWithAFreshDownload) {
  publisher_->Package("1.0.1.zip", {{"ui.ab", "ui 1.0.1", false, true}});
  publisher_->Publish("1.0.1", {"1.0.0", "1.0.1"});
  // Keeps the right bytes for mending the server later. The patch replaces eight stored characters
  // with eight others, so the file keeps its size and only its content is wrong.
  const std::string good = ReadAll(publisher_->folder() / "1.0.1.zip");
  qztest::PatchFile(publisher_->folder() / "1.0.1.zip", "ui 1.0.1", "ui 6.6.6");
  ASSERT_EQ(Check(), UpdateStatus::NeedUpdate);
  // The server is mended while the second attempt is sent (its transfer starts in the next frame).
  bool mended = false;
  std::optional<bool> result;
  UpdateManager::UpdateAsync([&](bool ok) { result = ok; },
                             [&](float) {
                               // The progress callback serves as a hook that runs during the
                               // update. Once the first failure is in the log it writes the good
                               // file back, and the flag keeps it from writing again. If a retry
                               // used the bytes already fetched, the second attempt would fail
                               // too.
                               if (!mended && log_.Contains("第1/3次失败")) {
                                 qztest::WriteAll(publisher_->folder() / "1.0.1.zip", good);
                                 mended = true;
                               }
                             });
  ASSERT_TRUE(Until([&] { return result.has_value(); }));
  EXPECT_EQ(result, true);
  EXPECT_TRUE(mended);
  EXPECT_FALSE(log_.Contains("第2/3次失败"));
  EXPECT_EQ(Content(), (Files{{"AssetBundle/ui.ab", "ui 1.0.1"}, {"Version.txt", "1.0.1"}}));
}

TEST_F(UpdateManagerTest, PackagesThatFailTheirChecksAreRefusedWithTheContentUntouched) {
  // One for each case. The first package is good each time, so the refusal comes with 1.0.1
  // already accepted, and the content must still not change.
  ExpectLogged(engine::LogType::Error, "热更新: 更新包(1.0.2.zip)下载失败，本次更新中止", 3);
  struct Case {
    const char* name;
    std::function<void(qztest::UpdatePublisher&)> damage;
    const char* error;
  };
  const Case cases[] = {
      {"Tampered",
       [](qztest::UpdatePublisher& p) {
         p.Package("1.0.2.zip", {{"ui.ab", "ui 1.0.2", false, true}});
         p.Publish("1.0.2", {"1.0.0", "1.0.1", "1.0.2"});
         qztest::PatchFile(p.folder() / "1.0.2.zip", "ui 1.0.2",
                           "ui 6.6.6");  // changed after signing
       },
       "SHA-256不符"},
      {"NotListed",
       [](qztest::UpdatePublisher& p) {
         // The publisher is shared by the cases and the one before listed this package, so the
         // entry has to go before Publish. The false below then writes the file without listing it
         // again.
         p.Unlist("1.0.2.zip");
         p.Publish("1.0.2", {"1.0.0", "1.0.1", "1.0.2"});
         p.Package("1.0.2.zip", VersionPackage("1.0.2.zip", "1.0.2"), false);
       },
       "没有它的大小和SHA-256"},
      {"Truncated",
       [](qztest::UpdatePublisher& p) {
         p.Package("1.0.2.zip", {{"ui.ab", std::string(200000, 'u'), false, true},
                                 {"b.ab", std::string(200000, 'b'), false, true}});
         // The two stored entries make the zip larger than 400000 bytes, so the cut at 150000
         // loses its end, where a zip keeps its directory. List() comes after the cut so that size
         // and hash match the broken file, and only opening it as a zip can show the damage.
         fs::resize_file(p.folder() / "1.0.2.zip", 150000);
         p.List("1.0.2.zip");  // the server signed a broken file
         p.Publish("1.0.2", {"1.0.0", "1.0.1", "1.0.2"});
       },
       "不是有效的zip文件"},
  };
  for (const Case& c : cases) {
    UseDevice(c.name);
    SeedOldContent();
    publisher_->Package("1.0.1.zip", VersionPackage("1.0.1.zip", "1.0.1"));
    c.damage(*publisher_);
    // Cleared for each case, so a message from the case before cannot satisfy the check on
    // c.error.
    log_.Clear();
    ASSERT_EQ(Check(), UpdateStatus::NeedUpdate) << c.name;
    EXPECT_EQ(Update(), false) << c.name;
    EXPECT_EQ(Content(), OldContent()) << c.name;
    EXPECT_TRUE(log_.Contains(c.error)) << c.name;
  }
}

// A signed package is still refused when its content would fail every later start; the device keeps
// what it had and the next start plans the update again.
TEST_F(UpdateManagerTest, ABrokenContentManifestOrAListedContainerIsNeverCommitted) {
  // Five cases carry an error text, and the first two of them fail while the manifest is parsed,
  // which gives the two format errors of the next line.
  ExpectLogged(engine::LogType::Error, "热更新: 更新内容无效，本次更新中止", 5);
  ExpectLogged(engine::LogType::Error, "清单格式错误(VersionConfigData)", 2);
  // The listed name "UI" stands for the file AssetBundle/ui.ab, as the error texts below show, so
  // these cases carry their container as "ui.ab".
  const std::string listsUi = R"({"assetBundleDictionary": {"UI": {"name": "UI"}}})";
  std::string damaged = ContainerBytes(root_, "hello 1.0.1");
  const std::size_t at = damaged.find("hello 1.0.1");
  ASSERT_NE(at, std::string::npos);
  // Eleven characters replace eleven, so the offsets inside the zip stay right. The container
  // still opens, and only reading the entry and comparing its CRC finds the damage.
  damaged.replace(at, 11, "hello 6.6.6");  // stored bytes no longer match the entry's CRC
  struct Case {
    const char* name;
    std::vector<ZipItem> entries;
    const char* error;  // nullptr: the update applies
  };
  const Case cases[] = {
      {"ManifestNotJson", {{"Manifest.json", R"({"version": )"}}, "不是有效的资源清单"},
      {"ManifestOfTheWrongShape",
       {{"Manifest.json", R"({"assetBundleDictionary": [1]})"}},
       "不是有效的资源清单"},
      {"ListedContainerNotAZip",
       {{"Manifest.json", listsUi}, {"ui.ab", "ui 1.0.1"}},
       "资源清单中的容器(AssetBundle/ui.ab)无法打开"},
      {"ListedContainerWithABadCrc",
       {{"Manifest.json", listsUi}, {"ui.ab", damaged}},
       "资源清单中的容器(AssetBundle/ui.ab)损坏(Hello.txt)"},
      {"ListedNameClimbsOut",
       {{"Manifest.json", R"({"assetBundleDictionary": {"X": {"name": "../x"}}})"}},
       "资源清单中的容器名无效(X)"},
      // Containers the package does not carry are the device's own and are not read.
      {"ListedContainerNotCarried", {{"Manifest.json", listsUi}}, nullptr},
      {"ListedContainerGood",
       {{"Manifest.json", listsUi}, {"ui.ab", ContainerBytes(root_, "hello 1.0.1")}},
       nullptr},
  };
  for (const Case& c : cases) {
    UseDevice(c.name);
    SeedOldContent();
    publisher_->Package("1.0.1.zip", c.entries);
    publisher_->Publish("1.0.1", {"1.0.0", "1.0.1"});
    log_.Clear();
    ASSERT_EQ(Check(), UpdateStatus::NeedUpdate) << c.name;
    EXPECT_EQ(Update(), c.error == nullptr) << c.name;
    if (c.error) {
      EXPECT_EQ(Content(), OldContent()) << c.name;
      EXPECT_FALSE(fs::exists(Folder() / PackageInstaller::WORK_FOLDER)) << c.name;
      EXPECT_TRUE(log_.Contains(c.error)) << c.name;
      // A refused update must leave nothing that a restart could pick up, so the content is
      // compared again after Initialize and before the next check.
      UseDevice(c.name);  // the next start: the old content, and the update is planned again
      EXPECT_EQ(Content(), OldContent()) << c.name;
      EXPECT_EQ(Check(), UpdateStatus::NeedUpdate) << c.name;
    } else {
      EXPECT_EQ(ReadAll(Folder() / "Version.txt"), "1.0.1") << c.name;
      EXPECT_EQ(ReadAll(Folder() / "Manifest.json"), listsUi) << c.name;
    }
  }
}

TEST_F(UpdateManagerTest, UnsafeEntryNamesRefuseThePackageAndNothingIsWrittenOutsideTheFolder) {
  ExpectLogged(engine::LogType::Error, "热更新: 更新包(1.0.1.zip)下载失败，本次更新中止", 3);
  // A relative path that climbs, an absolute path, and a climb written with backslashes, which
  // Linux itself would take as part of a file name.
  for (const char* entry : {"../x", "/abs", "a\\..\\..\\x"}) {
    // The entry names contain slashes and cannot serve as folder names, so a hash tells the
    // devices apart.
    UseDevice("device-" + std::to_string(std::hash<std::string>{}(entry)));
    SeedOldContent();
    // The good ui.ab comes first, and the content check below shows that it is not applied either:
    // one bad name refuses the whole package.
    publisher_->Package("1.0.1.zip", {{"ui.ab", "ui 1.0.1"}, {entry, "evil"}});
    publisher_->Publish("1.0.1", {"1.0.0", "1.0.1"});
    log_.Clear();
    ASSERT_EQ(Check(), UpdateStatus::NeedUpdate) << entry;
    EXPECT_EQ(Update(), false) << entry;
    EXPECT_EQ(Content(), OldContent()) << entry;
    EXPECT_TRUE(log_.Contains("拒绝包内文件")) << entry;
    // Places where the climbing names could land: above the update folder, in it, or in
    // AssetBundle once the climbing parts were dropped.
    EXPECT_FALSE(fs::exists(writable_ / "x")) << entry;
    EXPECT_FALSE(fs::exists(Folder() / "x")) << entry;
    EXPECT_FALSE(fs::exists(writable_ / "1.0.0" / "AssetBundle" / "x")) << entry;
  }
}

// ---------------------------------------------------------------------------------------------
// Manifests
// ---------------------------------------------------------------------------------------------
TEST_F(UpdateManagerTest, AManifestThatCannotBeTrustedIsNoUpdate) {
  ExpectLogged(engine::LogType::Error, "VersionNewConfig.json签名校验失败", 3);
  ExpectLogged(engine::LogType::Error, "热更新: 没有需要的更新",
               7);  // each refused check, then its StartUpdate
  ExpectLogged(engine::LogType::Error, "未配置公钥(HotUpdatePublicKey)");
  ExpectLogged(engine::LogType::Error, "清单格式错误(UpdateLiteConfigData): 不是合法的JSON");
  ExpectLogged(engine::LogType::Error, "清单格式错误(UpdateConfigData): 不是合法的JSON");
  ExpectLogged(engine::LogType::Error, "VersionLiteConfig.json的版本号无效");
  std::string error;
  // A second, valid key pair. A manifest signed with it has a well-formed signature that does not
  // belong to the configured public key.
  const auto stranger = Signature::GenerateKeyPair(error).value();
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* error;
  };
  const Case cases[] = {
      {"WrongKey",
       [&] {
         publisher_->Publish("1.0.2", {"1.0.0", "1.0.1", "1.0.2"}, {}, "0", stranger.privateKeyPem);
       },
       "签名校验失败"},
      {"EditedAfterSigning",
       [&] {
         PublishTwoSteps();
         qztest::PatchFile(publisher_->folder() / "VersionNewConfig.json", "\"1.0.1\"",
                           "\"1.0.9\"");
       },
       "签名校验失败"},
      {"NoSignature", [&] { fs::remove(publisher_->folder() / "VersionNewConfig.json.sig"); },
       "签名校验失败"},
      {"NoPublicKey", [&] { UpdateManager::hotUpdatePublicKey.clear(); }, "未配置公钥"},
      {"HtmlLiteManifest",
       [&] {
         qztest::WriteAll(publisher_->folder() / "VersionLiteConfig.json",
                          "<html><body>Welcome</body></html>");
       },
       "清单格式错误(UpdateLiteConfigData)"},
      {"HtmlFullManifest",
       [&] {
         qztest::WriteAll(publisher_->folder() / "VersionNewConfig.json", "<html>oops</html>");
         // The edited text no longer fits its signature, so the check would end there. Allowing
         // unsigned updates lets the text reach the parser, whose error this case is about.
         UpdateManager::allowUnsignedHotUpdate = true;
       },
       "清单格式错误(UpdateConfigData)"},
      {"UnsafeLatestVersion",
       [&] {
         // The JSON is well formed and of the right shape, so only the test of the version text
         // itself can refuse it.
         qztest::WriteAll(publisher_->folder() / "VersionLiteConfig.json",
                          R"({"latestVersion": "../../etc", "allowedUpdateLowestVersion": "0"})");
       },
       "版本号无效"},
  };
  for (const Case& c : cases) {
    // The cases damage the served files and the manager's static settings, so files, key and flag
    // are put back before each one. Otherwise the missing key or the unsigned flag would decide
    // the cases after it.
    PublishTwoSteps();
    UpdateManager::hotUpdatePublicKey = publisher_->keys().publicKeyPem;
    UpdateManager::allowUnsignedHotUpdate = false;
    c.damage();
    log_.Clear();
    EXPECT_EQ(Check(), UpdateStatus::NoNeedUpdate) << c.name;
    EXPECT_TRUE(log_.Contains(c.error)) << c.name;
    EXPECT_EQ(Update(), false) << c.name;
    EXPECT_TRUE(Content().empty()) << c.name;
  }
}

TEST_F(UpdateManagerTest, AnUnsignedServerIsAcceptedOnlyWhenAllowed) {
  ExpectLogged(engine::LogType::Error, "热更新: 未配置公钥(HotUpdatePublicKey)，不接受更新");
  PublishTwoSteps();
  // With the signature and the key both gone, the flag set below is the only difference between
  // the refused check and the accepted one.
  fs::remove(publisher_->folder() / "VersionNewConfig.json.sig");
  UpdateManager::hotUpdatePublicKey.clear();
  EXPECT_EQ(Check(), UpdateStatus::NoNeedUpdate);
  UpdateManager::allowUnsignedHotUpdate = true;
  ASSERT_EQ(Check(), UpdateStatus::NeedUpdate);
  EXPECT_TRUE(log_.Contains("已允许未签名的更新"));
  EXPECT_EQ(Update(), true);
  EXPECT_EQ(Content(), NewContent());
}

TEST_F(UpdateManagerTest, AnUnreachableServerIsNoUpdate) {
  ExpectLogged(engine::LogType::Error, "热更新: 获取VersionLiteConfig.json失败");
  // nginx answers here but has nothing under this path, so the check fails on the response, not on
  // the connection.
  UpdateManager::updateUrl = server_->url("/nothing-here/");
  EXPECT_EQ(Check(), UpdateStatus::NoNeedUpdate);
  EXPECT_TRUE(log_.Contains("获取VersionLiteConfig.json失败"));
}

TEST_F(UpdateManagerTest, NullCallbacksAreRefused) {
  ExpectLogged(engine::LogType::Error, "参数错误", 2);
  // No frame is stepped in this test, so both calls have to log their refusal before they return.
  UpdateManager::CheckUpdateStatus({});
  UpdateManager::UpdateAsync({});
  EXPECT_EQ(log_.CountContaining("参数错误"), 2);
}

// ---------------------------------------------------------------------------------------------
// Stalled servers: the transfer starts, then stops moving. The limit is 1 s here (30 s by default);
// each request is tried three times, so the cover waits at most 3 x 1 s and a little, and every
// failed attempt says so. The bound is real time: this is the network's own timing.
// ---------------------------------------------------------------------------------------------
class UpdateManagerStallTest : public UpdateManagerTest {
 protected:
  // Done in the constructor because the base SetUp already reads extraConfig_. stall_ can be used
  // here since members are built before the constructor's body runs. With proxy_buffering off,
  // nginx passes the bytes on as they arrive instead of holding them back, so the client sees a
  // transfer that begins and then stops.
  UpdateManagerStallTest() {
    // The package goes through nginx to the stalling server; the manifests do not.
    extraConfig_ = "location = /LinuxPlayer/1.0.1.zip { proxy_buffering off; proxy_pass " +
                   stall_.url("/") + "; }";
  }
  void SetUp() override {
    // Returns before the base SetUp when the stall server is not running, so no nginx is started
    // and root_ stays empty.
    ASSERT_TRUE(stall_.started());
    UpdateManagerTest::SetUp();
    UpdateManager::lowSpeedAbortSeconds = 1;
  }
  static double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  qztest::StallServer stall_{100};  // fewer bytes than the package's size cap
};

TEST_F(UpdateManagerStallTest, AStalledManifestIsTriedThreeTimesAndEndsAsNoUpdate) {
  ExpectLogged(engine::LogType::Error, "热更新: 获取VersionLiteConfig.json失败");
  UpdateManager::updateUrl = stall_.url("/");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Check(), UpdateStatus::NoNeedUpdate);
  const double seconds = SecondsSince(start);
  // Three attempts of about 1 s must take at least 2.7 s, which leaves a little room for how the
  // limit is measured, and at most 5 s. A shorter time would mean that an attempt was given up too
  // early or left out.
  EXPECT_GE(seconds, 3 * 0.9);
  EXPECT_LE(seconds, 3 * 1 + 2);
  EXPECT_EQ(stall_.connections(), 3);
  EXPECT_EQ(log_.CountContaining("获取VersionLiteConfig.json第1/3次失败，重试"), 1);
  EXPECT_EQ(log_.CountContaining("获取VersionLiteConfig.json第2/3次失败，重试"), 1);
  // The message promises a retry, so it must not appear after the third attempt, which has none
  // following it.
  EXPECT_FALSE(log_.Contains("第3/3次失败，重试"));
  EXPECT_TRUE(UpdateManager::lastCheck().failed);
  // The cause kept by lastCheck() must name the slow transfer, so that a stall can be told from a
  // missing file or a refused connection.
  EXPECT_NE(UpdateManager::lastCheck().cause.find("too slow"), std::string::npos)
      << UpdateManager::lastCheck().cause;
}

TEST_F(UpdateManagerStallTest, AStalledPackageIsTriedThreeTimesAndTheUpdateFails) {
  ExpectLogged(engine::LogType::Error, "热更新: 更新包(1.0.1.zip)下载失败，本次更新中止");
  SeedOldContent();
  // The device never receives this file, since the exact nginx location sends the request to the
  // stall server. It is packaged so that the manifest can list its size and hash.
  publisher_->Package("1.0.1.zip", VersionPackage("1.0.1.zip", "1.0.1"));
  publisher_->Publish("1.0.1", {"1.0.0", "1.0.1"});
  ASSERT_EQ(Check(), UpdateStatus::NeedUpdate);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Update(), false);
  const double seconds = SecondsSince(start);
  EXPECT_GE(seconds, 3 * 0.9);
  EXPECT_LE(seconds, 3 * 1 + 2);
  // Counted at the stall server, so this shows that each attempt really opened a new connection
  // and was not just logged.
  EXPECT_EQ(stall_.connections(), 3);
  for (const char* attempt :
       {"(1.0.1.zip)第1/3次失败", "(1.0.1.zip)第2/3次失败", "(1.0.1.zip)第3/3次失败"}) {
    EXPECT_EQ(log_.CountContaining(attempt), 1) << attempt;
  }
  EXPECT_EQ(Content(), OldContent());
}

// ---------------------------------------------------------------------------------------------
// A private CA: the update server's certificate chains to a CA the pre-configuration names.
// ---------------------------------------------------------------------------------------------
TEST_F(UpdateManagerTest, APrivateCaFromThePreConfigurationIsTrustedForTheWholeUpdate) {
  ExpectLogged(engine::LogType::Error, "热更新: 获取VersionLiteConfig.json失败");
  const qztest::TestCertificate ca({.commonName = "QZ Update CA", .ca = true}, nullptr);
  // The client connects by address, and a certificate is matched to an address through an IP entry
  // in subjectAltName, not through the common name.
  const qztest::TestCertificate leaf({.commonName = "127.0.0.1", .subjectAltName = "IP:127.0.0.1"},
                                     &ca);
  const std::string base = (root_ / "update-server").string();
  leaf.WriteTo(base);
  // A second nginx over the same folder, so what the publisher writes is offered over TLS as well.
  qztest::NginxServer tls({(root_ / "server").string(), {}, true, base + ".pem", base + ".key"});
  ASSERT_TRUE(tls.started()) << tls.error();
  PublishTwoSteps();
  UpdateManager::updateUrl = tls.tlsUrl("/");
  // This check comes before the CA is configured and must fail. Without it, the success below
  // would not prove that the CA setting made the difference.
  EXPECT_EQ(Check(), UpdateStatus::NoNeedUpdate);  // the system's store alone
  EXPECT_NE(UpdateManager::lastCheck().cause.find("certificate"), std::string::npos)
      << UpdateManager::lastCheck().cause;

  // dump() escapes the line breaks of the PEM text, which a JSON string may not contain as they
  // are.
  const nlohmann::json preConfig{{"HotUpdateCACertificates", ca.certificatePem()}};
  ASSERT_TRUE(UpdateManager::ApplyPreConfig(preConfig.dump()));
  EXPECT_EQ(UpdateManager::hotUpdateCACertificates, ca.certificatePem());
  ASSERT_EQ(Check(), UpdateStatus::NeedUpdate);
  EXPECT_EQ(Update(), true);  // the packages come over the same trust
  EXPECT_EQ(Content(), NewContent());
}

// For tests of settings, names and folders that need neither nginx nor a publisher.
class UpdateManagerConfigTest : public qztest::EngineTest {};

TEST_F(UpdateManagerConfigTest, TheStallLimitIsThirtySecondsAndNoPrivateCaByDefault) {
  EXPECT_EQ(UpdateManager::lowSpeedAbortSeconds, 30.0);
  EXPECT_EQ(UpdateManager::lowSpeedAbortSeconds, engine::WebRequest::kDefaultLowSpeedSeconds);
  EXPECT_TRUE(UpdateManager::hotUpdateCACertificates.empty());
  EXPECT_EQ(UpdateManager::kDownloadAttempts, 3);
  // Text that is no PEM is refused when the configuration is applied, not at the first connection,
  // and the setting stays empty.
  EXPECT_FALSE(
      UpdateManager::ApplyPreConfig(R"({"HotUpdateCACertificates": "not a certificate"})"));
  ExpectLogged(engine::LogType::Error,
               "预配置的热更新设置有误: \"HotUpdateCACertificates\" needs PEM certificates");
  EXPECT_TRUE(UpdateManager::hotUpdateCACertificates.empty());
}

TEST_F(UpdateManagerConfigTest, PackageNamesArePercentEncodedUnderThePlatformFolder) {
  UpdateManager::updateUrl = "http://host/updates/";
  // The spaces become %20 while the dots and the hyphen stay. LinuxPlayer/ is put between the
  // configured address and the file name.
  EXPECT_EQ(UpdateManager::GetServerFileUrl("1.0.0 - 1.0.2.zip"),
            "http://host/updates/LinuxPlayer/1.0.0%20-%201.0.2.zip");
  EXPECT_EQ(UpdateManager::GetServerFileUrl("1.0.3.zip"),
            "http://host/updates/LinuxPlayer/1.0.3.zip");
  // An escaped slash cannot add a path level, and an escaped percent sign cannot be read as the
  // start of another escape. The é is two bytes in UTF-8, so it gives two escapes, %C3%A9.
  EXPECT_EQ(UpdateManager::EscapePathSegment("a/b?c#d%e é"), "a%2Fb%3Fc%23d%25e%20%C3%A9");
}

TEST_F(UpdateManagerConfigTest, TheTrustSettingsComeFromThePreConfiguration) {
  // The unknown key "Other" is passed over without making the whole text invalid.
  EXPECT_TRUE(UpdateManager::ApplyPreConfig(
      R"({"HotUpdateUrl": "http://u/", "HotUpdatePublicKey": "PEM", "AllowUnsignedHotUpdate": true, "Other": 1})"));
  EXPECT_EQ(UpdateManager::updateUrl, "http://u/");
  EXPECT_EQ(UpdateManager::hotUpdatePublicKey, "PEM");
  EXPECT_TRUE(UpdateManager::allowUnsignedHotUpdate);
  EXPECT_FALSE(UpdateManager::ApplyPreConfig(
      R"({"HotUpdateUrl": "http://v/", "AllowUnsignedHotUpdate": "yes"})"));
  ExpectLogged(engine::LogType::Error,
               "预配置的热更新设置有误: \"AllowUnsignedHotUpdate\" needs true or false");
  EXPECT_FALSE(UpdateManager::ApplyPreConfig("<html>"));
  ExpectLogged(engine::LogType::Error,
               "预配置的热更新设置有误: the pre-configuration is not a JSON object");
  EXPECT_EQ(UpdateManager::updateUrl, "http://u/");  // a refused text changes nothing
  EXPECT_TRUE(UpdateManager::ApplyPreConfig(R"({"HotUpdateUrl": "http://v/"})"));
  EXPECT_TRUE(UpdateManager::allowUnsignedHotUpdate);  // a missing key keeps its setting
}

// A hot-update folder that is there but cannot be read is not used at all, and says why; one that
// is not there yet (nothing updated) is no fault.
TEST_F(UpdateManagerConfigTest, AnUnreadableUpdateFolderIsAFaultWithItsReasonAndIsNotUsed) {
  const fs::path writable = fs::temp_directory_path() / ("qz-folder-" + std::to_string(::getpid()));
  const fs::path folder = writable / "1.0.0";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;  // nullptr: no fault
  };
  const Case cases[] = {
      {"Absent", [] {}, nullptr},
      {"Readable", [&] { qztest::WriteAll(folder / "AssetBundle/ui.ab", "ui"); }, nullptr},
      {"AFileInItsPlace", [&] { qztest::WriteAll(folder, "x"); }, "不是文件夹"},
      {"VersionFileIsAFolder", [&] { fs::create_directories(folder / "Version.txt"); },
       "Version.txt: 不是文件"},
      {"ManifestIsAPipe",
       [&] {
         fs::create_directories(folder);
         // Opening a pipe for reading can block until something writes to it, so the manager has
         // to see the file type without opening it. ASSERT_EQ in this lambda leaves only the
         // lambda, not the test.
         ASSERT_EQ(::mkfifo((folder / "Manifest.json").c_str(), 0644), 0);
       },
       "Manifest.json: 不是文件"},
      {"ContainersAreAFile", [&] { qztest::WriteAll(folder / "AssetBundle", "x"); },
       "AssetBundle: 不是文件夹"},
  };
  for (const Case& c : cases) {
    // The cases put a file, a folder or a pipe at the same paths, so each starts from an empty
    // writable folder. make() runs before Initialize, and the fault is read straight after it.
    fs::remove_all(writable);
    fs::create_directories(writable);
    c.make();
    engine::Application::SetDataPaths((writable / "packaged").string(), writable.string());
    UpdateManager::Initialize("1.0.0");
    const auto& fault = UpdateManager::updateFolderFault();
    if (!c.reason) {
      EXPECT_FALSE(fault) << c.name;
      // A folder that does not exist yet still gives its path, because the first update will need
      // it.
      EXPECT_EQ(UpdateManager::updateFullPath(), folder.string()) << c.name;
      continue;
    }
    ASSERT_TRUE(fault) << c.name;
    EXPECT_EQ(fault->folder, folder.string()) << c.name;
    EXPECT_EQ(fault->reason, c.reason) << c.name;
    // An empty path tells callers that there is no update folder to use, even though something
    // exists in that place.
    EXPECT_EQ(UpdateManager::updateFullPath(), "") << c.name;
    std::optional<UpdateStatus> status;
    UpdateManager::CheckUpdateStatus([&](UpdateStatus s) { status = s; });
    // No update address is set in this test and a few frames are enough, since the fault ends the
    // check without a download.
    Step(3);
    EXPECT_EQ(status, UpdateStatus::NoNeedUpdate) << c.name;
    EXPECT_TRUE(UpdateManager::lastCheck().failed) << c.name;
    EXPECT_NE(UpdateManager::lastCheck().cause.find(c.reason), std::string::npos) << c.name;
  }
  fs::remove_all(writable);
}

// The boot took a numeric URL while this refused it and dropped the key, so the check then found
// no key ("未配置公钥").
TEST_F(UpdateManagerConfigTest, ANumericUrlIsItsTextAndTheKeyIsStillRead) {
  UpdateManager::hotUpdatePublicKey.clear();
  EXPECT_TRUE(
      UpdateManager::ApplyPreConfig(R"({"HotUpdateUrl": 8080, "HotUpdatePublicKey": "PEM"})"));
  EXPECT_EQ(UpdateManager::updateUrl, "8080");
  EXPECT_EQ(UpdateManager::hotUpdatePublicKey, "PEM");
  ExpectLogged(engine::LogType::Error,
               "预配置的热更新设置有误: \"HotUpdateUrl\" needs a string or a number");
  EXPECT_FALSE(
      UpdateManager::ApplyPreConfig(R"({"HotUpdateUrl": null, "HotUpdatePublicKey": "KEY"})"));
  // Counts over both calls, so it also shows that the numeric URL of the first one logged no
  // error. null is neither a string nor a number and refuses the whole text, which is why the key
  // stays "PEM" and does not become "KEY".
  EXPECT_EQ(log_.CountContaining("\"HotUpdateUrl\""), 1);
  EXPECT_EQ(UpdateManager::hotUpdatePublicKey, "PEM");
}

// ---------------------------------------------------------------------------------------------
// A process killed during an update. The child is this test program running the disabled test
// below with QZ_UPDATE_FAULT set, which ends it with _exit at that point, as a kill would.
// ---------------------------------------------------------------------------------------------
TEST_F(UpdateManagerTest, ARestartAfterAKillAtAnyStepFindsOneWholeVersion) {
  PublishTwoSteps();
  struct Case {
    const char* point;
    bool completes;  // the restart finishes the interrupted commit
  };
  // The first two points come before the commit begins, so a restart drops the work and shows the
  // old content. At the last two the commit is already under way, and a restart carries it through
  // to the new one.
  for (const Case c : {Case{"after-download", false}, Case{"mid-unpack", false},
                       Case{"mid-commit", true}, Case{"before-version", true}}) {
    UseDevice(std::string("killed-") + c.point);
    SeedOldContent();
    const std::string filter = "--gtest_filter=UpdateManagerChild.DISABLED_RunsOneUpdate";
    const std::string disabled = "--gtest_also_run_disabled_tests";
    // The child has no publisher or server of its own, so it gets the address, the data folder and
    // the key this way. These entries stand before the inherited ones in the list.
    std::vector<std::string> env = {"QZ_UPDATE_FAULT=" + std::string(c.point),
                                    "QZ_TEST_UPDATE_URL=" + server_->url("/"),
                                    "QZ_TEST_UPDATE_DATA=" + writable_.string(),
                                    "QZ_TEST_UPDATE_KEY=" + publisher_->keys().publicKeyPem};
    std::vector<char*> envp;
    // envp holds pointers into the strings of env, so env must not change from here until the
    // child has been started.
    for (std::string& e : env) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    // On Linux this path leads to the program that is running, so the child is the same test
    // binary wherever it was built.
    std::string program = "/proc/self/exe";
    std::vector<char*> argv = {program.data(), const_cast<char*>(filter.c_str()),
                               const_cast<char*>(disabled.c_str()), nullptr};
    // The child's own test output goes to a file, read only when it did not end as planned.
    const std::string childLog = (root_ / (std::string(c.point) + ".log")).string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, childLog.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so stdout is already the log file when stderr
    // is made a copy of it.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.point;
    // The special exit code proves that the child reached the fault point. A child whose test
    // simply passed or failed ends with another code, and its log is then printed.
    ASSERT_EQ(WEXITSTATUS(status), PackageInstaller::kFaultExitCode) << c.point << "\n"
                                                                     << ReadAll(childLog);

    UseDevice(std::string("killed-") + c.point);  // the restart
    // Read before any new check, so recovery must have happened within Initialize. Comparing the
    // whole folder also rules out a mix of old and new files.
    EXPECT_EQ(Content(), c.completes ? NewContent() : OldContent()) << c.point;
    EXPECT_FALSE(fs::exists(Folder() / PackageInstaller::WORK_FOLDER)) << c.point;
    if (!c.completes) {
      // The dropped update is planned and applied from the start, while a finished commit leaves
      // nothing to do. Both ways end with the same files.
      ASSERT_EQ(Check(), UpdateStatus::NeedUpdate) << c.point;
      EXPECT_EQ(Update(), true) << c.point;
    } else {
      EXPECT_EQ(Check(), UpdateStatus::NoNeedUpdate) << c.point;
    }
    EXPECT_EQ(Content(), NewContent()) << c.point;
  }
}

// Built on the plain engine fixture because the child uses the nginx server of the parent process,
// which waits for it.
class UpdateManagerChild : public qztest::EngineTest {};

// The DISABLED_ prefix keeps this out of normal runs, and the parent turns it on with a filter and
// a flag. Without the three variables it skips, so turning on disabled tests by hand does no harm.
TEST_F(UpdateManagerChild, DISABLED_RunsOneUpdate) {
  const char* url = std::getenv("QZ_TEST_UPDATE_URL");
  const char* data = std::getenv("QZ_TEST_UPDATE_DATA");
  const char* key = std::getenv("QZ_TEST_UPDATE_KEY");
  if (!url || !data || !key)
    GTEST_SKIP() << "run by ARestartAfterAKillAtAnyStepFindsOneWholeVersion";
  engine::Application::SetDataPaths(std::string(data) + "/packaged", data);
  // Must be the version the parent uses, so that both processes work on the same update folder.
  UpdateManager::Initialize("1.0.0");
  UpdateManager::updateUrl = url;
  UpdateManager::hotUpdatePublicKey = key;
  int calls = 0;
  UpdateManager::CheckUpdateStatus([&](UpdateStatus s) {
    ASSERT_EQ(s, UpdateStatus::NeedUpdate);
    // Starts the update from inside the check's callback. If the status is not NeedUpdate, the
    // ASSERT leaves only this lambda and the wait below runs until its time is up.
    UpdateManager::UpdateAsync([&](bool) { ++calls; });
  });
  // With a fault point set, the process ends inside this wait. If the update finishes instead, the
  // test returns normally and the parent notices by the exit code.
  UntilDone([&] { return calls > 0; }, [&] { Step(1, 0.001f); });
}
