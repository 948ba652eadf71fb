/*
 * Queues named byte blocks in memory and writes them out as one zip through libzip. Add checks
 * nothing; Write tests the names, adds the entries in order and discards the archive at the first
 * failure. The queue stays as it is, so Write can run again with the same entries.
 */
#include "engine/assets/ZipWriter.h"

#include <zip.h>

#include <cctype>

#include "engine/assets/ZipArchive.h"

namespace engine {

bool ZipWriter::IsCompressedFormat(std::string_view entryName) {
  // The last dot counts only when no '/' follows it: "icons.png/readme" has no extension, while
  // "a.b.PNG" gives "png".
  const auto dot = entryName.rfind('.');
  if (dot == std::string_view::npos || entryName.find('/', dot) != std::string_view::npos)
    return false;
  std::string extension(entryName.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string_view known : {"png", "jpg", "jpeg", "ogg", "mp3"})
    if (extension == known) return true;
  return false;
}

void ZipWriter::Add(std::string name, std::vector<uint8_t> bytes) {
  entries_.emplace_back(std::move(name), std::move(bytes));
}

bool ZipWriter::Write(const std::string& path, std::string& error) const {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    error = "cannot create '" + path + "': " + zip_error_strerror(&e);
    zip_error_fini(&e);
    return false;
  }
  for (const auto& [name, bytes] : entries_) {
    if (!ZipArchive::IsSafeEntryName(name)) {
      error = "unsafe entry name '" + name + "'";
      zip_discard(z);
      return false;
    }
    // libzip reads the buffer only in zip_close and, with the last argument 0, neither copies nor
    // frees it, so entries_ must keep the bytes until then.
    zip_source_t* src =
        zip_source_buffer(z, bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0);
    const zip_int64_t index =
        src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      // A successful zip_file_add takes over the source; after a failed one it is still ours to
      // free.
      if (src) zip_source_free(src);
      error = "cannot add '" + name + "': " + zip_strerror(z);
      zip_discard(z);
      return false;
    }
    zip_file_set_mtime(z, static_cast<zip_uint64_t>(index), 315532800,
                       0);  // 1980-01-01: stable output
    const bool store = method_ == Method::StoreCompressedFormats && IsCompressedFormat(name);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index),
                             store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(z) != 0) {
    error = "cannot write '" + path + "': " + zip_strerror(z);
    zip_discard(z);
    return false;
  }
  return true;
}

}  // namespace engine
