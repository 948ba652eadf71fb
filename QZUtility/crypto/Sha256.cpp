/*
 * Wraps an OpenSSL digest context: the constructor readies it, Update feeds it, and Final extracts
 * the digest and readies it again. The static helpers run that cycle on a local hasher, HashFile
 * in chunks so that memory use does not grow with the file.
 */
#include "QZUtility/crypto/Sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace QZ::Framework {

Sha256::Sha256() : _context(EVP_MD_CTX_new()) {
  if (!_context || EVP_DigestInit_ex(_context, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here; freeing
    // null is allowed.
    EVP_MD_CTX_free(_context);
    throw std::runtime_error("Sha256: OpenSSL digest unavailable");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(_context); }

void Sha256::Update(std::span<const uint8_t> bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(_context, bytes.data(), bytes.size());
}

void Sha256::Update(std::string_view bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(_context, bytes.data(), bytes.size());
}

Sha256::Digest Sha256::Final() {
  Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(_context, digest.data(), &length);
  // A finalised context takes no more data until it is initialised again.
  EVP_DigestInit_ex(_context, EVP_sha256(), nullptr);
  return digest;
}

std::string Sha256::ToHex(const Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (const uint8_t b : digest) {
    // High nibble first: 0xA7 gives index 10, 'a', then index 7, '7'.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

std::string Sha256::HashHex(std::string_view bytes) {
  Sha256 hasher;
  hasher.Update(bytes);
  return ToHex(hasher.Final());
}

std::optional<Sha256::FileDigest> Sha256::HashFile(const std::string& path, std::string& error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) {
    error = "cannot open '" + path + "'";
    return std::nullopt;
  }
  Sha256 hasher;
  std::vector<uint8_t> buffer(1 << 20);
  FileDigest out;
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get())) {
    // Only the n bytes just read count; a short last chunk leaves older data behind them.
    hasher.Update(std::span<const uint8_t>(buffer.data(), n));
    out.size += n;
  }
  // fread returns 0 both at end of file and on error; without this check a partial read would
  // yield a digest.
  if (std::ferror(file.get())) {
    error = "cannot read '" + path + "'";
    return std::nullopt;
  }
  out.hex = ToHex(hasher.Final());
  return out;
}

}  // namespace QZ::Framework
