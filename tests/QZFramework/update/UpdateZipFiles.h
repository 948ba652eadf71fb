#pragma once
// Zip archives for the update tests, written with libzip directly so that a test can make the
// entries a careful writer never would (unsafe names, links, damaged bytes).
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qztest {

struct ZipItem {
  std::string name;
  std::string data = {};
  bool symlink = false;
  bool store = false;  // no compression: the bytes appear in the file as they are
};

// Entries in the given order; a name ending in "/" is a folder entry. False when libzip refuses.
inline bool MakeZip(const std::filesystem::path& path, const std::vector<ZipItem>& entries) {
  std::filesystem::create_directories(path.parent_path());
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) return false;
  for (const ZipItem& e : entries) {
    zip_int64_t index;
    if (!e.name.empty() && e.name.back() == '/') {
      index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
      index = zip_file_add(z, e.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) {
      zip_discard(z);
      return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(z, i, e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (e.symlink)
      zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
  }
  return zip_close(z) == 0;
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Replaces every occurrence of `from` in the file with `to` (same length): names in both the local
// and the central headers, or stored data.
inline void PatchFile(const std::filesystem::path& path, const std::string& from,
                      const std::string& to) {
  std::string bytes = ReadAll(path);
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
    bytes.replace(at, from.size(), to);
  }
  WriteAll(path, bytes);
}

}  // namespace qztest
