// qzpack::BuildIncremental on a copy of the demo content: only the containers whose entries
// changed are written again, and the build's rules on its output folder still hold.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "apps/qzpack/pack/Incremental.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Gives the file's inode number, or 0 when stat fails. Writing a file anew can leave equal bytes
// behind, so the test compares inode numbers rather than contents to tell a container that was
// kept from one that was written again.
ino_t Inode(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The tests edit and break their content, so they work on a copy of the demo under scratch_. SetUp
// names out_ but does not create it: the first Build() of a test finds no output folder unless the
// test made one.
class IncrementalBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = qztest::ScratchDir("incremental");
    src_ = scratch_ / "src";
    out_ = scratch_ / "out";
    fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", src_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // errors_ is cleared before the call and filled through options.errors, so after a return it
  // holds the messages of the latest build only. The result does not carry them, which is why
  // failed checks print errors_.
  qzpack::IncrementalResult Build() {
    qzpack::BuildOptions options;
    options.source = src_.string();
    options.output = out_.string();
    options.quiet = true;
    options.errors = &errors_;
    errors_.clear();
    return qzpack::BuildIncremental(options);
  }

  fs::path scratch_, src_, out_;
  std::vector<std::string> errors_;
};

TEST_F(IncrementalBuildTest, WritesOnlyTheContainersWhoseEntriesChanged) {
  const auto first = Build();
  ASSERT_EQ(first.status, 0) << testing::PrintToString(errors_);
  EXPECT_EQ(first.reused, 0u);
  EXPECT_EQ(first.rebuilt.size(), 10u) << "eight bundles and the two script containers";

  const ino_t common = Inode(out_ / "AssetBundle/ui.common.ab");
  const auto unchanged = Build();
  ASSERT_EQ(unchanged.status, 0);
  EXPECT_THAT(unchanged.rebuilt, IsEmpty());
  EXPECT_EQ(unchanged.reused, first.rebuilt.size());
  EXPECT_EQ(Inode(out_ / "AssetBundle/ui.common.ab"), common) << "linked, not written";

  struct Case {
    const char* file;
    const char* from;
    const char* to;
    std::vector<std::string> rebuilt;
  };
  // The edits add up: a case builds on the output of the case before it, so rebuilt names just
  // what its own edit touched. A script goes into both Lua containers, so that case expects 10 - 2
  // = 8 reused, the other two 10 - 1 = 9.
  const Case cases[] = {
      {"UI/Common/WndHello.prefab",
       "\"name\": \"Title\"",
       "\"name\": \"Banner\"",
       {"AssetBundle/ui.common.ab"}},
      {"Lua/Demo/Greeting.lua",
       "as shipped",
       "edited",
       {"AssetBundle/lua32.ab", "AssetBundle/lua64.ab"}},
      {"Data/cfgjson/greetings.json", "再见", "回头见", {"AssetBundle/data.ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(qztest::ReplaceInFile(src_ / c.file, c.from, c.to));
    const auto built = Build();
    ASSERT_EQ(built.status, 0) << testing::PrintToString(errors_);
    // Vector equality also fixes the order, lua32.ab before lua64.ab.
    EXPECT_EQ(built.rebuilt, c.rebuilt);
    EXPECT_EQ(built.reused, first.rebuilt.size() - c.rebuilt.size());
  }
  // The output reads as a full build's would.
  const auto full = qztest::RunProgram(
      QZPACK_PATH, "build --quiet " + src_.string() + " " + (scratch_ / "full").string());
  ASSERT_EQ(full.status, 0) << full.output;
  // Compared as text, so the order of keys counts as well as their values.
  EXPECT_EQ(qztest::ReadText(out_ / "Manifest.json"),
            qztest::ReadText(scratch_ / "full/Manifest.json"));
}

TEST_F(IncrementalBuildTest, KeepsTheBuildsRulesOnItsOutputFolder) {
  // A folder that qzpack did not write is refused and left alone.
  fs::create_directories(out_);
  qztest::WriteFile(out_ / "notes.txt", "mine");
  EXPECT_EQ(Build().status, 1);
  EXPECT_THAT(testing::PrintToString(errors_), testing::HasSubstr("qzpack did not write"));
  EXPECT_EQ(qztest::ReadText(out_ / "notes.txt"), "mine");
  fs::remove_all(out_);

  // A failed build leaves the previous output as it was, and the next good build reuses it.
  ASSERT_EQ(Build().status, 0);
  const std::string manifest = qztest::ReadText(out_ / "Manifest.json");
  qztest::WriteFile(src_ / "Lua/Demo/Broken.lua", "function (");
  const auto failed = Build();
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.rebuilt, IsEmpty());
  EXPECT_THAT(testing::PrintToString(errors_), testing::HasSubstr("Broken.lua"));
  EXPECT_EQ(qztest::ReadText(out_ / "Manifest.json"), manifest);
  // Without the broken script the source is again what the last good build saw, so nothing should
  // need rebuilding below.
  fs::remove(src_ / "Lua/Demo/Broken.lua");
  const auto again = Build();
  EXPECT_EQ(again.status, 0);
  EXPECT_THAT(again.rebuilt, IsEmpty());
}

}  // namespace
