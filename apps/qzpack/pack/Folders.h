#pragma once
// How two folders given on qzpack's command line lie to each other, so that no command writes into
// or replaces the folders it reads.
#include <filesystem>

namespace qzpack {

// The absolute path with every link of its existing part resolved, "." and ".." removed: two
// spellings of one folder compare equal.
inline std::filesystem::path ResolvedPath(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path resolved =
      std::filesystem::weakly_canonical(std::filesystem::absolute(p), ec);
  if (ec) resolved = std::filesystem::absolute(p).lexically_normal();
  // "a/b/" and "a/b" name the same folder.
  if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path())
    resolved = resolved.parent_path();
  return resolved;
}

// True when `inner` is `outer` or lies below it (both from ResolvedPath; whole segments compare).
inline bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace qzpack
