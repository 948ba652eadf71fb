#pragma once
// A read-only zip archive (libzip) with the checks content from outside needs:
// - entry names that fail the safe-path rule (SafePath.h), or hold a "\", are refused when the
//   archive opens;
// - reads are capped in size and verified against the entry's CRC;
// - one archive may be read from several threads (reads take the archive's lock).
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace engine {

class ZipArchive {
 public:
  struct Entry {
    std::string name;  // full name inside the archive, '/' separated
    uint64_t size = 0;
    uint32_t crc = 0;
    int64_t index = 0;
  };

  static constexpr uint64_t kMaxEntrySize = 512ull << 20;  // 512 MiB

  // Null with `error` set when the file is missing, not a zip, or holds an unsafe entry name.
  static std::unique_ptr<ZipArchive> Open(const std::string& path, std::string& error);
  // The same over bytes in memory (the archive keeps its own copy).
  static std::unique_ptr<ZipArchive> OpenMemory(std::vector<uint8_t> bytes, std::string& error);
  ~ZipArchive();

  const std::vector<Entry>& entries() const { return entries_; }
  // The entry's bytes; nullopt with `error` on a read failure, a CRC mismatch or an entry over the cap.
  std::optional<std::vector<uint8_t>> Read(const Entry& entry, std::string& error) const;

  static bool IsSafeEntryName(const std::string& name);

 private:
  ZipArchive() = default;
  bool Index(std::string& error);

  zip* archive_ = nullptr;
  std::vector<uint8_t> memory_;
  std::vector<Entry> entries_;
  mutable std::mutex mutex_;
};

}  // namespace engine
