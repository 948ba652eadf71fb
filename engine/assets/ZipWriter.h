#pragma once
// Writes a zip archive (the asset container format) deterministically: entries in the order added,
// a fixed time stamp, deflate compression. Used by the content tool and by tests.
// - Method::StoreCompressedFormats (the content tool's) stores the entries whose name marks a format
//   that is compressed already (IsCompressedFormat) as they are (zip method 0): deflate would gain
//   next to nothing there, and every load would pay for the inflate.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ZipWriter {
 public:
  enum class Method { Deflate, StoreCompressedFormats };
  explicit ZipWriter(Method method = Method::Deflate) : method_(method) {}

  // PNG, JPEG, Ogg and MP3, by the name's extension in any letter case (WAV is not: it is raw).
  static bool IsCompressedFormat(std::string_view entryName);

  // Entry names are '/' separated and must pass ZipArchive::IsSafeEntryName.
  void Add(std::string name, std::vector<uint8_t> bytes);
  void Add(std::string name, std::string_view text) {
    Add(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
  }
  // False with `error` set when the file cannot be written or a name is unsafe.
  bool Write(const std::string& path, std::string& error) const;

 private:
  Method method_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries_;
};

}  // namespace engine
