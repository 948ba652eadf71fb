// Reading whole entries: stored and deflated ones are inflated by the archive itself, so both
// kinds, empty ones and damaged ones are checked here against what was written.
#include "engine/assets/ZipArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QZFramework/update/UpdateZipFiles.h"

namespace {
namespace fs = std::filesystem;

class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qz-zip-read-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The bytes of every entry, read with Read(); "error: ..." for a failed read.
  std::vector<std::string> ReadEach(const fs::path& path) {
    std::string error;
    auto archive = engine::ZipArchive::Open(path.string(), error);
    EXPECT_TRUE(archive) << error;
    std::vector<std::string> out;
    if (!archive) return out;
    for (const auto& entry : archive->entries()) {
      auto bytes = archive->Read(entry, error);
      out.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : "error: " + error);
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(ZipArchiveTest, StoredAndDeflatedEntriesReadAsWritten) {
  std::string random(6000, ' ');
  unsigned seed = 1;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  const std::vector<qztest::ZipItem> items = {
      {"stored.txt", "plain bytes", false, true},
      {"stored-empty.txt", "", false, true},
      {"deflated.txt", std::string(5000, 'a') + "tail", false, false},
      {"deflated-empty.txt", "", false, false},
      {"random.bin", random, false, false},
  };
  ASSERT_TRUE(qztest::MakeZip(dir_ / "a.zip", items));
  const std::vector<std::string> got = ReadEach(dir_ / "a.zip");
  ASSERT_EQ(got.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(got[i], items[i].data) << items[i].name;
}

TEST_F(ZipArchiveTest, DamagedEntriesAreRefused) {
  ASSERT_TRUE(qztest::MakeZip(dir_ / "stored.zip", {{"a.txt", "stored bytes", false, true}}));
  qztest::PatchFile(dir_ / "stored.zip", "stored bytes", "stored bytez");
  EXPECT_EQ(ReadEach(dir_ / "stored.zip"),
            std::vector<std::string>{"error: entry 'a.txt' is damaged: CRC error"});

  // A flipped byte near the start of the deflated data (past the local header and the name).
  ASSERT_TRUE(qztest::MakeZip(dir_ / "deflated.zip", {{"b.txt", std::string(4000, 'x')}}));
  std::string bytes = qztest::ReadAll(dir_ / "deflated.zip");
  const std::size_t data = 30 + 5;  // local header and the name "b.txt"
  bytes[data + 2] = static_cast<char>(bytes[data + 2] ^ 0x55);
  qztest::WriteAll(dir_ / "deflated.zip", bytes);
  const std::vector<std::string> got = ReadEach(dir_ / "deflated.zip");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].rfind("error: entry 'b.txt' is damaged", 0), 0u) << got[0];
}

}  // namespace
