// Reading whole entries: stored and deflated ones are inflated by the archive itself, so both
// kinds, empty ones and damaged ones are checked here against what was written.
#include "engine/assets/ZipArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QZFramework/update/UpdateZipFiles.h"
#include "engine/assets/ZipWriter.h"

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

// The content tool's writer stores what is compressed already (by the name's extension, any case)
// and deflates the rest; both read back as written. The default writer deflates everything.
TEST_F(ZipArchiveTest, TheContentWriterStoresCompressedFormatsAndDeflatesTheRest) {
  struct Case {
    const char* name;
    bool stored;
  };
  const Case cases[] = {{"icons/Icon.png", true}, {"Photo.JPG", true}, {"bg.jpeg", true},
                        {"sfx/Hit.ogg", true},    {"Theme.Mp3", true}, {"Click.wav", false},
                        {"Data.json", false},     {"png", false},      {"a.png/b.txt", false},
                        {"Icon.png.bytes", false}};
  const std::string bytes(3000, 'x');
  for (const bool content : {true, false}) {
    engine::ZipWriter writer(content ? engine::ZipWriter::Method::StoreCompressedFormats
                                     : engine::ZipWriter::Method::Deflate);
    for (const Case& c : cases) writer.Add(c.name, std::string_view(bytes));
    fs::create_directories(dir_);
    const fs::path path = dir_ / (content ? "content.ab" : "default.ab");
    std::string error;
    ASSERT_TRUE(writer.Write(path.string(), error)) << error;
    auto archive = engine::ZipArchive::Open(path.string(), error);
    ASSERT_TRUE(archive) << error;
    ASSERT_EQ(archive->entries().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const auto& entry = archive->entries()[i];
      EXPECT_EQ(entry.method, content && cases[i].stored ? 0 : 8) << entry.name;
      auto read = archive->Read(entry, error);
      ASSERT_TRUE(read) << error;
      EXPECT_EQ(std::string(read->begin(), read->end()), bytes) << entry.name;
    }
  }
}
