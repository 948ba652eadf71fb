// Incremental builds (Incremental.h).
#include "apps/qzpack/pack/Incremental.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "engine/assets/ZipWriter.h"

namespace qzpack {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDigestFile = ".qzpack-containers";

std::string Digest(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_DigestInit_ex(md, EVP_sha256(), nullptr);
  // How the entries are written is part of what a kept file must match: a container of an older
  // layout (compressed formats deflated too) is written again.
  constexpr std::string_view kLayout = "stored-compressed-formats";
  EVP_DigestUpdate(md, kLayout.data(), kLayout.size());
  for (const auto& [name, bytes] : entries) {
    // Lengths first, so that no two entry lists hash the same by shifting bytes between them.
    const uint64_t sizes[2] = {name.size(), bytes.size()};
    EVP_DigestUpdate(md, sizes, sizeof sizes);
    EVP_DigestUpdate(md, name.data(), name.size());
    EVP_DigestUpdate(md, bytes.data(), bytes.size());
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(md, digest, &length);
  EVP_MD_CTX_free(md);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace

void ContainerWriter::Add(std::string name, std::vector<uint8_t> bytes) {
  entries_.emplace_back(std::move(name), std::move(bytes));
}

bool ContainerWriter::Write(const std::string& path, std::string& error) const {
  const std::string name = fs::path(path).filename().string();
  std::string digest;
  if (reuse_) {
    digest = Digest(entries_);
    reuse_->after_[name] = digest;
    const auto before = reuse_->before_.find(name);
    const fs::path old = reuse_->previous_ / "AssetBundle" / name;
    std::error_code ec;
    if (before != reuse_->before_.end() && before->second == digest &&
        fs::is_regular_file(old, ec)) {
      // A hard link keeps the old bytes when the previous output is removed after the rename.
      fs::create_hard_link(old, path, ec);
      if (ec) fs::copy_file(old, path, fs::copy_options::overwrite_existing, ec);
      if (!ec) {
        ++reuse_->result.reused;
        return true;
      }
    }
  }
  engine::ZipWriter writer(engine::ZipWriter::Method::StoreCompressedFormats);
  for (const auto& [entry, bytes] : entries_) writer.Add(entry, bytes);
  if (!writer.Write(path, error)) return false;
  if (reuse_) reuse_->result.rebuilt.push_back("AssetBundle/" + name);
  return true;
}

void ContainerReuse::Open(const fs::path& previous) {
  previous_ = previous;
  std::ifstream in(previous / kDigestFile);
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    if (space != std::string::npos) before_[line.substr(space + 1)] = line.substr(0, space);
  }
}

void ContainerReuse::Save(const fs::path& staging) const {
  std::ofstream out(staging / kDigestFile, std::ios::binary);
  for (const auto& [name, digest] : after_) out << digest << ' ' << name << '\n';
}

IncrementalResult BuildIncremental(const BuildOptions& options) {
  ContainerReuse reuse;
  BuildOptions incremental = options;
  incremental.reuse = &reuse;
  reuse.result.status = Build(incremental);
  if (reuse.result.status != 0) reuse.result.rebuilt.clear();
  std::sort(reuse.result.rebuilt.begin(), reuse.result.rebuilt.end());
  return reuse.result;
}

}  // namespace qzpack
