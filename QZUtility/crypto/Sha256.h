#pragma once
// Sha256: SHA-256 digests (OpenSSL) of bytes and files, for checking downloaded content.
// - Incremental: Update any number of times, then Final once; Final resets the hasher for reuse.
// - Hex forms are lower-case, 64 characters.
// - One hasher per thread; separate hashers may run on different threads.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace QZ::Framework {

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const uint8_t> bytes);
  void Update(std::string_view bytes);
  Digest Final();

  static std::string ToHex(const Digest& digest);
  static std::string HashHex(std::string_view bytes);
  // The file's digest and size; nullopt with `error` set when it cannot be read.
  struct FileDigest {
    std::string hex;
    uint64_t size = 0;
  };
  static std::optional<FileDigest> HashFile(const std::string& path, std::string& error);

 private:
  evp_md_ctx_st* _context = nullptr;
};

}  // namespace QZ::Framework
