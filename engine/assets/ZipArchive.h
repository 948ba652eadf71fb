#pragma once
// The one reader of zip archives (libzip): containers, update packages and the update tool's inputs.
// - By default entry names that fail the safe-path rule (SafePath.h), or hold a "\", are refused
//   when the archive opens, and folder entries are left out; Options::allEntries keeps every entry
//   as stored, for a caller with a mapping of its own (the package installer).
// - Options::strict also checks the archive's directory for consistency when it opens.
// - Reads are capped in size and verified against the entry's CRC; Stream hands an entry out in
//   pieces and refuses more bytes than its declared size.
// - One archive may be read from several threads (reads take the archive's lock); a caller that
//   wants parallel reads opens one archive per thread.
#include <cstdint>
#include <functional>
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
    uint64_t compressedSize = 0;
    int32_t method = -1;  // the compression method (0 stored, 8 deflated); -1 unknown
    bool folder = false;  // the name ends in "/" (kept with Options::allEntries only)
    bool encrypted = false;
    bool symbolicLink = false;
  };
  struct Options {
    bool strict = false;
    bool allEntries = false;
  };

  static constexpr uint64_t kMaxEntrySize = 512ull << 20;  // 512 MiB

  // Null with `error` set when the file is missing, not a zip, or holds an unsafe entry name.
  static std::unique_ptr<ZipArchive> Open(const std::string& path, std::string& error);
  // The same with options; `error` is libzip's reason alone when the file does not open as a zip.
  static std::unique_ptr<ZipArchive> Open(const std::string& path, const Options& options,
                                          std::string& error);
  // The same over bytes in memory (the archive keeps its own copy).
  static std::unique_ptr<ZipArchive> OpenMemory(std::vector<uint8_t> bytes, std::string& error);
  ~ZipArchive();

  const std::vector<Entry>& entries() const { return entries_; }
  // The entry's bytes; nullopt with `error` on a read failure, a CRC mismatch or an entry over the cap.
  std::optional<std::vector<uint8_t>> Read(const Entry& entry, std::string& error) const;

  // Hands the entry's bytes to `sink` in pieces of at most buffer.size() (buffer must not be empty).
  // Anything but Done ends the read: ReadFailed with `error` (libzip's reason, a CRC mismatch
  // included), more bytes than the declared size (the declared size is the cap), fewer, or a sink
  // that returned false.
  enum class StreamEnd { Done, ReadFailed, OverDeclaredSize, ShortOfDeclaredSize, SinkFailed };
  StreamEnd Stream(const Entry& entry, std::vector<char>& buffer,
                   const std::function<bool(const char* data, std::size_t size)>& sink,
                   std::string& error) const;

  static bool IsSafeEntryName(const std::string& name);

 private:
  std::optional<std::vector<uint8_t>> ReadRaw(const Entry& entry, std::string& error) const;
  ZipArchive() = default;
  bool Index(const Options& options, std::string& error);

  zip* archive_ = nullptr;
  std::vector<uint8_t> memory_;
  std::vector<Entry> entries_;
  mutable std::mutex mutex_;
};

}  // namespace engine
