/*
 * Copies small folder trees inside a temporary root and checks which files are written, which are
 * left alone and what is logged. A test builds source and target trees, runs CopyDirectory, then
 * compares contents, modification times and the captured log. The copy is expected to report
 * failures through the log instead of throwing, so the log is cleared between calls whose entries
 * are counted separately. The wildcard matcher is also tested on its own, without touching the
 * disk.
 */
#include "QZUtility/file/FileUtility.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;
namespace fs = std::filesystem;

namespace {

class FileUtilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep test processes running side by side apart, and remove_all
    // drops what an earlier run may have left under the same name. Neither src_ nor dst_ is
    // created here: the first Write below src_ makes it, and some tests rely on dst_ being absent.
    root_ = fs::temp_directory_path() /
            ("qz-file-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    src_ = root_ / "src";
    dst_ = root_ / "dst";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports a failed cleanup in ec instead of throwing out of TearDown.
    fs::remove_all(root_, ec);
  }

  static void Write(const fs::path& path, const std::string& content) {
    // An ofstream does not create missing folders, so the parents must exist first.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a match with non-empty text also
    // proves that the file exists.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // An old modification time, so any rewrite shows without waiting.
  static fs::file_time_type MakeOld(const fs::path& path) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(path, old);
    // The time is read back because the file system may store it more coarsely than the clock
    // gives it; the equality checks need the stored value.
    return fs::last_write_time(path);
  }
  void Copy(const std::string& pattern = "*") {
    FileUtility::CopyDirectory(src_.string(), dst_.string(), pattern);
  }

  fs::path root_, src_, dst_;
  qztest::LogCapture log_;
};

}  // namespace

TEST_F(FileUtilityTest, IdenticalFilesAreLeftUntouched) {
  for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) {
    Write(src_ / name, std::string("content of ") + name);
    Write(dst_ / name, std::string("content of ") + name);
  }
  // The target files are aged only after both trees are written, since a later Write would renew
  // the time.
  const auto a = MakeOld(dst_ / "a.txt");
  const auto b = MakeOld(dst_ / "sub/b.txt");
  const auto c = MakeOld(dst_ / "sub/deeper/c.txt");
  Copy();
  EXPECT_EQ(fs::last_write_time(dst_ / "a.txt"), a);
  EXPECT_EQ(fs::last_write_time(dst_ / "sub/b.txt"), b);
  EXPECT_EQ(fs::last_write_time(dst_ / "sub/deeper/c.txt"), c);
  EXPECT_TRUE(log_.entries().empty());
}

TEST_F(FileUtilityTest, ChangedAndMissingFilesAreCopied) {
  Write(src_ / "same-size.txt", "new!");
  Write(dst_ / "same-size.txt", "old!");  // equal sizes: only the digest can tell
  Write(src_ / "longer.txt", "grown content");
  Write(dst_ / "longer.txt", "short");
  // Differs only in the last byte, past the hasher's first read block.
  std::string big(200 * 1024, 'x');
  Write(dst_ / "sub/big.txt", big);
  big.back() = 'y';
  Write(src_ / "sub/big.txt", big);
  Write(src_ / "sub/new/fresh.txt", "fresh");
  const auto sameSize = MakeOld(dst_ / "same-size.txt");
  const auto bigTime = MakeOld(dst_ / "sub/big.txt");

  Copy();
  EXPECT_EQ(Read(dst_ / "same-size.txt"), "new!");
  // The old time lies a year back, so a rewrite gives a greater one however coarse the file
  // system's clock is.
  EXPECT_GT(fs::last_write_time(dst_ / "same-size.txt"), sameSize);
  EXPECT_EQ(Read(dst_ / "longer.txt"), "grown content");
  EXPECT_EQ(Read(dst_ / "sub/big.txt"), big);
  EXPECT_GT(fs::last_write_time(dst_ / "sub/big.txt"), bigTime);
  EXPECT_EQ(Read(dst_ / "sub/new/fresh.txt"), "fresh");
  EXPECT_TRUE(log_.entries().empty());
}

TEST_F(FileUtilityTest, PatternSelectsFilesInEveryFolderButNotFolders) {
  Write(src_ / "a.ab", "a");
  Write(src_ / "a.ab.meta", "m");
  // The folder's own name does not match "*.ab", yet the file inside it must still be found: the
  // pattern is applied to file names only.
  Write(src_ / "ui.folder/b.ab", "b");
  Write(src_ / "ui.folder/c.txt", "c");
  Copy("*.ab");
  EXPECT_TRUE(fs::exists(dst_ / "a.ab"));
  EXPECT_TRUE(fs::exists(dst_ / "ui.folder/b.ab"));
  EXPECT_FALSE(fs::exists(dst_ / "a.ab.meta"));
  EXPECT_FALSE(fs::exists(dst_ / "ui.folder/c.txt"));
}

TEST(FileUtilityPatternTest, WildcardsMatchWholeNames) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // The UTF-8 case has two bytes before ".txt" but one character, so "?" must count characters.
  // "aXdYd" needs the star to stretch past the first "d" to reach the end of the name. "*.*"
  // accepts a name without a dot, while "*." does not.
  const Case cases[] = {
      {"a.txt", "*.txt", true},  {"a.txt.bak", "*.txt", false},
      {"A.TXT", "*.txt", false}, {"abc", "a?c", true},
      {"ac", "a?c", false},      {"\xC3\xA9.txt", "?.txt", true},
      {"noext", "*.*", true},    {"noext", "*.", false},
      {"anything", "*", true},   {"aXbXc", "a*b*c", true},
      {"abdc", "a*d", false},    {"aXdYd", "a*d", true},
      {"x", "", false},          {"", "*", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileUtility::MatchesPattern(c.name, c.pattern), c.matches)
        << c.name << " ~ " << c.pattern;
}

TEST_F(FileUtilityTest, TargetInsideTheSourceIsRefused) {
  Write(src_ / "a.txt", "a");
  fs::create_directory_symlink(src_, root_ / "alias");
  // Four is one refusal for each target in the loop below.
  log_.ExpectLogged(engine::LogType::Error, "位于源文件夹", 4);
  // The targets are a child of the source, the source itself, a path that reaches the child
  // through ".." and a folder that does not exist, and one that enters through a symlink.
  // Comparing the path texts alone would miss the last two.
  for (const fs::path& target : {src_ / "out", src_, src_ / "sub/../out/", root_ / "alias/out"}) {
    SCOPED_TRACE(target.string());
    log_.Clear();
    FileUtility::CopyDirectory(src_.string(), target.string(), "*");
    EXPECT_EQ(log_.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log_.Contains("位于源文件夹"));
  }
  // The refusal has to come before the target folder is created.
  EXPECT_FALSE(fs::exists(src_ / "out"));
  // A sibling whose name merely starts with the source's is fine.
  FileUtility::CopyDirectory(src_.string(), (root_ / "src2").string(), "*");
  EXPECT_EQ(Read(root_ / "src2/a.txt"), "a");
}

TEST_F(FileUtilityTest, FolderLinksAreNotFollowedAndFileLinksCopyTheirContent) {
  Write(src_ / "sub/a.txt", "a");
  Write(root_ / "outside/real.txt", "real");
  fs::create_directory_symlink(src_, src_ / "sub/loop");  // would recurse without end if followed
  fs::create_directory_symlink(root_ / "outside", src_ / "elsewhere");
  fs::create_symlink(root_ / "outside/real.txt", src_ / "link.txt");
  Copy();
  EXPECT_EQ(Read(dst_ / "sub/a.txt"), "a");
  EXPECT_FALSE(fs::exists(dst_ / "sub/loop"));
  EXPECT_FALSE(fs::exists(dst_ / "elsewhere"));
  // Read follows links and would return "real" for a copied link too, so the link itself is
  // checked first.
  EXPECT_FALSE(fs::is_symlink(dst_ / "link.txt"));
  EXPECT_EQ(Read(dst_ / "link.txt"), "real");
  // One warning for sub/loop and one for elsewhere; the file link gives none.
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 2);
}

TEST_F(FileUtilityTest, OneFailingFileIsLoggedAndTheRestIsCopied) {
  Write(src_ / "a.txt", "a");
  Write(src_ / "b.txt", "b");
  Write(src_ / "c.txt", "c");
  fs::create_directories(dst_ / "b.txt");  // a folder where the file should go
  Copy();
  // Folder iteration has no fixed order, so checking both neighbours covers whichever file comes
  // after the failing one.
  EXPECT_EQ(Read(dst_ / "a.txt"), "a");
  EXPECT_EQ(Read(dst_ / "c.txt"), "c");
  log_.ExpectLogged(engine::LogType::Error, "复制文件失败");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 1);
  EXPECT_TRUE(log_.Contains("复制文件失败"));
}

TEST_F(FileUtilityTest, BadArgumentsAndMissingFolders) {
  FileUtility::CopyDirectory("", dst_.string(), "*");
  // The source folder does not exist yet at this point, but the empty target must be reported
  // first, as a bad argument.
  FileUtility::CopyDirectory(src_.string(), "", "*");
  log_.ExpectLogged(engine::LogType::Error, "参数错误", 2);
  EXPECT_EQ(log_.Messages(engine::LogType::Error),
            (std::vector<std::string>{"参数错误", "参数错误"}));

  log_.Clear();
  const std::string missing = (root_ / "missing").string();
  FileUtility::CopyDirectory(missing, dst_.string(), "*");
  log_.ExpectLogged(engine::LogType::Error, "源文件夹(" + missing + ")不存在");
  EXPECT_EQ(log_.Messages(engine::LogType::Error),
            std::vector<std::string>{"源文件夹(" + missing + ")不存在"});
  // A missing source must not leave an empty target folder behind.
  EXPECT_FALSE(fs::exists(dst_));

  // A target that cannot be created (a file is in the way) is reported with its path and ends the copy.
  log_.Clear();
  Write(src_ / "a.txt", "a");
  Write(root_ / "blocker", "file");
  FileUtility::CopyDirectory(src_.string(), (root_ / "blocker/target").string(), "*");
  log_.ExpectLogged(engine::LogType::Exception, "blocker/target");
  ASSERT_EQ(log_.Count(engine::LogType::Exception), 1);
  EXPECT_TRUE(log_.Contains("blocker"));
  // A single entry shows that the copy stopped there and did not go on to report a.txt as well.
  EXPECT_EQ(log_.entries().size(), 1u);
}
