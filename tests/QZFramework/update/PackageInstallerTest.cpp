/*
 * Takes update packages through PackageInstaller, from entry names to recovery after a crash. Each
 * test builds its zips in a temporary folder; Unpack is tried alone with hostile and good
 * archives, and the full path runs Begin, then Stage for each package, then Commit. Until Commit
 * the staged files stay in a work folder inside the update folder, which Content() leaves out, so
 * comparisons show the installed files only. The last test kills a forked child inside Commit and
 * lets Recover finish from what is on disk.
 */
#include "QZFramework/update/PackageInstaller.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <filesystem>

#include "QZFramework/update/UpdateZipFiles.h"
#include "QZUtility/crypto/Sha256.h"
#include "fixtures/EngineFixture.h"

namespace fs = std::filesystem;
using namespace QZ::Framework;
using qztest::MakeZip;
using qztest::ReadAll;
using qztest::ZipItem;

namespace {

class PackageInstallerTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root_ = fs::temp_directory_path() / ("qz-installer-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Only named here, not created: tests write into it as needed, and Content() treats a missing
    // folder as empty.
    folder_ = root_ / "1.0.0";
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(root_);
  }
  // Packages lie in root_/in, outside the update folder, so they do not show up in Content().
  fs::path Zip(const std::string& name, const std::vector<ZipItem>& entries) {
    const fs::path path = root_ / "in" / name;
    EXPECT_TRUE(MakeZip(path, entries));
    return path;
  }
  // Every regular file below the update folder, outside .update/, with its content.
  std::map<std::string, std::string> Content() const {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder_)) return out;
    for (auto it = fs::recursive_directory_iterator(folder_);
         it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == PackageInstaller::WORK_FOLDER) {
        // Keeps the iterator from descending into the work folder; skipping the entry alone would
        // still list the files below it.
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file())
        out[fs::relative(it->path(), folder_).generic_string()] = ReadAll(it->path());
    }
    return out;
  }
  fs::path root_, folder_;
};

}  // namespace

TEST(PackageInstallerNames, EntriesMapBelowAssetBundleAndUnsafeNamesAreRefused) {
  struct Case {
    const char* name;
    const char* target;  // nullptr: refused
    bool folder;
  };
  // A backslash separates folders just like a slash, and a trailing separator marks a folder. Only
  // a Manifest.json at the top, spelled exactly so, stays outside AssetBundle. Two dots are
  // refused as a whole path part, which is why a..b passes, and a path with dot parts is refused
  // rather than normalised.
  const Case cases[] = {
      {"ui.ab", "AssetBundle/ui.ab", false},
      {"sub\\ui.ab", "AssetBundle/sub/ui.ab", false},
      {"icons/", "AssetBundle/icons", true},
      {"Manifest.json", "Manifest.json", false},
      {"sub/Manifest.json", "AssetBundle/sub/Manifest.json", false},
      {"manifest.json", "AssetBundle/manifest.json", false},  // exactly the name, letter case too
      {"Manifest.json/", "AssetBundle/Manifest.json", true},
      {"a..b", "AssetBundle/a..b", false},
      {"../x", nullptr, false},
      {"/abs", nullptr, false},
      {"\\abs", nullptr, false},
      {"a\\..\\..\\x", nullptr, false},
      {"C:/x", nullptr, false},
      {"C:x", nullptr, false},
      {"a/./b", nullptr, false},
      {"a//b", nullptr, false},
      {"..", nullptr, false},
      {"/", nullptr, false},
      {"", nullptr, false},
  };
  for (const Case& c : cases) {
    bool folder = false;
    std::string why;
    const auto target = PackageInstaller::TargetOf(c.name, folder, why);
    if (!c.target) {
      EXPECT_FALSE(target) << c.name << " -> " << target.value_or("");
      EXPECT_NE(why.find("拒绝包内文件"), std::string::npos) << c.name;
      continue;
    }
    ASSERT_TRUE(target) << c.name << ": " << why;
    EXPECT_EQ(*target, c.target) << c.name;
    EXPECT_EQ(folder, c.folder) << c.name;
  }
  bool folder = false;
  std::string why;
  // The explicit length carries the NUL into the name; a plain C string would end there and test
  // only "a".
  EXPECT_FALSE(PackageInstaller::TargetOf(std::string_view("a\0b", 3), folder, why));
}

TEST_F(PackageInstallerTest, UnpackRefusesUnsafeOrDamagedArchivesAndLeavesNothingBehind) {
  // 256 KiB of zeros shrink far beyond the 50 to 1 ratio that the compression case allows.
  const std::string zeros(256 << 10, '\0');
  struct Case {
    std::string label;
    std::vector<ZipItem> entries;
    // Runs on the finished zip, for faults that are made by changing its bytes afterwards.
    std::function<void(const fs::path&)> damage;
    UnpackLimits limits;
  };
  // A zip keeps its directory at the end, so cutting off the second half loses it.
  const auto truncate = [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); };
  // Replacement bytes have the same length as the originals, so the offsets inside the zip stay
  // valid and only the intended fault remains. In same-file-twice both names map to
  // AssetBundle/a/b.ab, and in file-where-a-folder-goes x would have to be a file and a folder at
  // once. For total-size each file of 3000 bytes fits alone, but the sum of 6000 passes the limit
  // of 5000. The free-space case demands 2^62 - 1 bytes, more than a disk can offer.
  std::vector<Case> cases = {
      {"dot-dot", {{"ok.ab", "x"}, {"../x", "evil"}}, {}, {}},
      {"absolute", {{"/abs", "evil"}}, {}, {}},
      {"backslash-dot-dot", {{"a\\..\\..\\x", "evil"}}, {}, {}},
      {"drive", {{"C:/x", "evil"}}, {}, {}},
      {"symlink", {{"link", "/etc/passwd", true}}, {}, {}},
      {"nul",
       {{"aXb.ab", "x"}},
       [](const fs::path& p) { qztest::PatchFile(p, "aXb.ab", std::string("a\0b.ab", 6)); },
       {}},
      {"same-file-twice", {{"a/b.ab", "1"}, {"a\\b.ab", "2"}}, {}, {}},
      {"file-where-a-folder-goes", {{"x", "1"}, {"x/y", "2"}}, {}, {}},
      {"compression-ratio", {{"zeros.bin", zeros}}, {}, {4ull << 30, 50.0, 1024, 0}},
      {"total-size",
       {{"a.bin", std::string(3000, 'a')}, {"b.bin", std::string(3000, 'b')}},
       {},
       {5000, 200.0, 1 << 20, 0}},
      {"free-space", {{"a.bin", "a"}}, {}, {4ull << 30, 200.0, 1 << 20, ~0ull >> 2}},
      {"truncated",
       {{"a.ab", std::string(50000, 'a')}, {"b.ab", std::string(50000, 'b')}},
       truncate,
       {}},
      {"bad-crc",
       {{"a.ab", "THE-ORIGINAL-BYTES", false, true}},
       [](const fs::path& p) { qztest::PatchFile(p, "THE-ORIGINAL-BYTES", "THE-TAMPERED-BYTES"); },
       {}},
      {"not-a-zip",
       {{"a.ab", "a"}},
       [](const fs::path& p) { qztest::WriteAll(p, "<html>404</html>"); },
       {}},
  };
  for (const Case& c : cases) {
    const fs::path zip = Zip(c.label + ".zip", c.entries);
    if (c.damage) c.damage(zip);
    const fs::path staging = root_ / "staging" / c.label;
    const UnpackResult result = PackageInstaller::Unpack(zip.string(), staging.string(), c.limits);
    EXPECT_FALSE(result.ok) << c.label;
    EXPECT_FALSE(result.error.empty()) << c.label;
    EXPECT_TRUE(result.files.empty()) << c.label;
    // Goes for archives with good entries too: ok.ab comes before ../x in the first case and must
    // not remain.
    EXPECT_FALSE(fs::exists(staging)) << c.label << ": " << result.error;
  }
  // Resolved against staging/dot-dot, ../x would land in root_/staging/x; root_/x is one level
  // further up.
  EXPECT_FALSE(fs::exists(root_ / "x"));
  EXPECT_FALSE(fs::exists(root_ / "staging" / "x"));
}

TEST_F(PackageInstallerTest, UnpackWritesEveryEntryOnAnyNumberOfThreads) {
  std::vector<ZipItem> entries = {
      {"Manifest.json", "{}"}, {"empty/"}, {"deep/er/x.ab", "deep"}, {"nothing.ab", ""}};
  // Sizes run from 1000 to 39883 bytes and no two are equal, so content mixed up between threads
  // cannot go unnoticed.
  for (int i = 0; i < 40; ++i)
    entries.push_back(
        {"many/" + std::to_string(i) + ".ab", std::string(1000 + i * 997, char('a' + i % 26))});
  const fs::path zip = Zip("good.zip", entries);
  // The same archive is unpacked into a fresh folder for each thread count; 0 is a valid argument
  // as well.
  for (const int threads : {1, 4, 0}) {
    const fs::path staging = root_ / ("good" + std::to_string(threads));
    const UnpackResult result =
        PackageInstaller::Unpack(zip.string(), staging.string(), {}, threads);
    ASSERT_TRUE(result.ok) << result.error;
    // The folder entry empty/ is created but not listed, so 44 entries give 43 files.
    EXPECT_EQ(result.files.size(), entries.size() - 1);
    EXPECT_EQ(ReadAll(staging / "Manifest.json"), "{}");
    EXPECT_TRUE(fs::is_directory(staging / "AssetBundle/empty"));
    EXPECT_EQ(ReadAll(staging / "AssetBundle/deep/er/x.ab"), "deep");
    EXPECT_TRUE(fs::is_regular_file(staging / "AssetBundle/nothing.ab"));
    // Starts after the four entries written by hand, as Manifest.json does not go below
    // AssetBundle.
    for (std::size_t i = 4; i < entries.size(); ++i) {
      EXPECT_EQ(ReadAll(staging / "AssetBundle" / entries[i].name), entries[i].data)
          << entries[i].name;
    }
  }
}

TEST_F(PackageInstallerTest, CommitMovesTheMergedPackagesIntoPlaceAndReportsReplacedFiles) {
  // The installed state: ui.ab is in both packages and gets replaced, keep.ab is in neither and
  // must survive.
  qztest::WriteAll(folder_ / "AssetBundle/ui.ab", "ui 1.0.0");
  qztest::WriteAll(folder_ / "AssetBundle/keep.ab", "keep");
  PackageInstaller installer(folder_.string());
  ASSERT_TRUE(installer.Begin()) << installer.error();
  const fs::path first = Zip("1.0.1.zip", {{"ui.ab", "ui 1.0.1"}, {"bag.ab", "bag 1.0.1"}});
  const fs::path second =
      Zip("1.0.2.zip", {{"ui.ab", "ui 1.0.2"}, {"Manifest.json", "manifest 1.0.2"}});
  const fs::path broken = Zip("broken.zip", {{"../x", "evil"}});
  ASSERT_TRUE(installer.Stage(first.string())) << installer.error();
  EXPECT_FALSE(installer.Stage(broken.string()));  // a failed package leaves the others staged
  ASSERT_TRUE(installer.Stage(second.string())) << installer.error();
  EXPECT_FALSE(fs::exists(first));  // staged packages are deleted
  // Nothing is visible before the commit.
  EXPECT_EQ(Content(), (std::map<std::string, std::string>{{"AssetBundle/keep.ab", "keep"},
                                                           {"AssetBundle/ui.ab", "ui 1.0.0"}}));

  std::vector<std::string> replaced;
  ASSERT_TRUE(installer.Commit("1.0.2", replaced)) << installer.error();
  // Packages merge in the order they were staged, so ui.ab comes from 1.0.2 while bag.ab, found
  // only in 1.0.1, is kept. Version.txt holds the version passed to Commit.
  EXPECT_EQ(Content(), (std::map<std::string, std::string>{{"AssetBundle/bag.ab", "bag 1.0.1"},
                                                           {"AssetBundle/keep.ab", "keep"},
                                                           {"AssetBundle/ui.ab", "ui 1.0.2"},
                                                           {"Manifest.json", "manifest 1.0.2"},
                                                           {"Version.txt", "1.0.2"}}));
  // Only files that were there before count as replaced, and ui.ab appears once although both
  // packages carried it. The new bag.ab, the manifest and Version.txt are not reported.
  EXPECT_EQ(replaced, std::vector<std::string>{"AssetBundle/ui.ab"});
  EXPECT_FALSE(fs::exists(folder_ / PackageInstaller::WORK_FOLDER));
}

TEST_F(PackageInstallerTest, VerifyChecksSizeAndDigest) {
  const fs::path zip = Zip("v.zip", {{"a.ab", "a"}});
  const std::string bytes = ReadAll(zip);
  const std::string digest = Sha256::HashHex(bytes);
  PackageInstaller installer(folder_.string());
  EXPECT_TRUE(installer.Verify(zip.string(), bytes.size(), digest)) << installer.error();
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Digests compare without regard to letter case.
  EXPECT_TRUE(installer.Verify(zip.string(), bytes.size(), upper));
  // The digest is right here, so the size alone must cause the refusal; the wrong digest below
  // comes with the right size.
  EXPECT_FALSE(installer.Verify(zip.string(), bytes.size() + 1, digest));
  EXPECT_NE(installer.error().find("大小不符"), std::string::npos);
  EXPECT_FALSE(installer.Verify(zip.string(), bytes.size(), Sha256::HashHex("other")));
  EXPECT_NE(installer.error().find("SHA-256"), std::string::npos);
  // A file that does not exist is an ordinary failure, not an exception.
  EXPECT_FALSE(installer.Verify((root_ / "missing.zip").string(), 1, digest));
}

// A process that dies inside Commit: Recover at the next start completes the version. A process that
// dies before Commit: Recover discards the staged work and the old version stays.
TEST_F(PackageInstallerTest, RecoverCompletesAnInterruptedCommitOrDiscardsAnUnfinishedUpdate) {
  // The first two rounds stop the child at different points of Commit; "none" leaves the update
  // staged and never commits it.
  for (const char* point : {"mid-commit", "before-version", "none"}) {
    fs::remove_all(folder_);
    qztest::WriteAll(folder_ / "AssetBundle/ui.ab", "ui old");
    PackageInstaller installer(folder_.string());
    ASSERT_TRUE(installer.Begin());
    ASSERT_TRUE(installer.Stage(
        Zip("p.zip", {{"ui.ab", "ui new"}, {"shop.ab", "shop new"}, {"Manifest.json", "m new"}})
            .string()));
    // Taken after Stage, so it also holds for the old version that Recover must leave untouched.
    const std::map<std::string, std::string> before = Content();

    if (std::string(point) != "none") {
      // The child inherits the staged installer, and the variable it sets stays in its own
      // environment, so the parent's later calls do not hit the fault.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::setenv("QZ_UPDATE_FAULT", point, 1);
        std::vector<std::string> replaced;
        // Not expected to return. If it does, the child exits with 0 and the exit code check in
        // the parent fails.
        installer.Commit("2.0", replaced);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      // Tells an exit from death by a signal, for which WEXITSTATUS would mean nothing.
      ASSERT_TRUE(WIFEXITED(status)) << point;
      EXPECT_EQ(WEXITSTATUS(status), PackageInstaller::kFaultExitCode) << point;
      // At both points the version has not been written yet, so its absence marks a commit that
      // did not finish.
      EXPECT_FALSE(fs::exists(folder_ / "Version.txt")) << point;
      // The manifest is moved last, so it is never ahead of its containers.
      if (std::string(point) == "mid-commit") {
        EXPECT_FALSE(fs::exists(folder_ / "Manifest.json"));
      }
    }

    // Static and given only the folder, as after a restart: what it knows about the commit has to
    // come from disk.
    const auto recovered = PackageInstaller::Recover(folder_.string());
    if (std::string(point) == "none") {
      // Without a started commit there is no version to report, and the staged files are dropped.
      EXPECT_FALSE(recovered);
      EXPECT_EQ(Content(), before);
    } else {
      // The version handed to Commit in the dead child comes back, and the files match those of an
      // undisturbed commit.
      EXPECT_EQ(recovered.value_or(""), "2.0") << point;
      EXPECT_EQ(Content(), (std::map<std::string, std::string>{{"AssetBundle/shop.ab", "shop new"},
                                                               {"AssetBundle/ui.ab", "ui new"},
                                                               {"Manifest.json", "m new"},
                                                               {"Version.txt", "2.0"}}))
          << point;
    }
    EXPECT_FALSE(fs::exists(folder_ / PackageInstaller::WORK_FOLDER)) << point;
    EXPECT_FALSE(PackageInstaller::Recover(folder_.string()));  // nothing left to do
  }
}
