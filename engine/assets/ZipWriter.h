#pragma once
// Writes a zip archive (the asset container format) deterministically: entries in the order added,
// a fixed time stamp, deflate compression. Used by the content tool and by tests.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class ZipWriter {
 public:
  // Entry names are '/' separated and must pass ZipArchive::IsSafeEntryName.
  void Add(std::string name, std::vector<uint8_t> bytes);
  void Add(std::string name, std::string_view text) {
    Add(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
  }
  // False with `error` set when the file cannot be written or a name is unsafe.
  bool Write(const std::string& path, std::string& error) const;

 private:
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries_;
};

}  // namespace engine
