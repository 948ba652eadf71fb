/*
 * Exercises engine::AtomicFile on real files: data is written to a temporary beside the target,
 * and the target keeps its old content until the commit. Each test starts from a fresh directory
 * named after the process id, holding a target that reads "old", so an early overwrite shows up at
 * once. The failure cases check which step is reported and that nothing is left behind.
 */
#include "engine/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("atomic-file-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = (dir_ / "Version.txt").string();
    // The unnamed stream is destroyed at the end of this statement, so "old" is flushed and closed
    // before a test reads it.
    std::ofstream(target_) << "old";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string target_;
};

TEST_F(AtomicFileTest, TheOldFileStaysUntilCommitAndAnAbandonedWriteLeavesNoTemporary) {
  {
    engine::AtomicFile file(target_, ".part");
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_EQ(Read(target_), "old");
    EXPECT_TRUE(fs::exists(target_ + ".part"));
  }  // destroyed without Commit
  EXPECT_EQ(Read(target_), "old");
  EXPECT_FALSE(fs::exists(target_ + ".part"));

  std::string error;
  ASSERT_TRUE(engine::AtomicFile::WriteAll(target_, "new", error)) << error;
  EXPECT_EQ(Read(target_), "new");
  EXPECT_FALSE(fs::exists(target_ + ".tmp"));
}

TEST_F(AtomicFileTest, AFailedStepSaysWhichAndKeepsTheTarget) {
  std::string error;
  // The parent folder does not exist, so the write fails before there is anything to rename.
  EXPECT_FALSE(engine::AtomicFile::WriteAll((dir_ / "missing/x").string(), "x", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;

  fs::create_directories(dir_ / "folder/inside");  // a folder that is not empty cannot be replaced
  engine::AtomicFile file((dir_ / "folder").string());
  ASSERT_TRUE(file.Open());
  // Opening succeeded because only the temporary was created; the folder gets in the way when the
  // rename tries to replace it.
  EXPECT_FALSE(file.Commit(false));
  EXPECT_EQ(file.failedStep(), engine::AtomicFile::Step::Rename);
  EXPECT_TRUE(fs::is_directory(dir_ / "folder/inside"));
  EXPECT_FALSE(fs::exists(file.temporaryPath()));
}

}  // namespace
