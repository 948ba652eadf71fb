#pragma once
// Writing the files of a content source folder for the content tool.
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qztest {

inline void WriteFile(const std::filesystem::path& p, std::string_view text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the first `from` in the file; false (file unchanged) when it is not there.
inline bool ReplaceInFile(const std::filesystem::path& p, std::string_view from,
                          std::string_view to) {
  std::string text = ReadText(p);
  const auto at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  WriteFile(p, text);
  return true;
}

// Every entry below `folder` (links not followed) -> its bytes, "<folder>" or "-> <link target>":
// two equal results mean the tree is byte-identical. `skip` names entries left out with what is
// below them.
inline std::map<std::string, std::string> TreeBytes(
    const std::filesystem::path& folder, const std::vector<std::filesystem::path>& skip = {}) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (std::find(skip.begin(), skip.end(), it->path()) != skip.end()) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    const std::string name = fs::relative(it->path(), folder).generic_string();
    if (it->is_symlink()) tree[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) tree[name] = "<folder>";
    else tree[name] = ReadText(it->path());
  }
  return tree;
}

// A 2x2 PNG (red, green, blue, white).
inline void WritePng(const std::filesystem::path& p) {
  std::filesystem::create_directories(p.parent_path());
  const uint8_t pixels[4 * 4] = {255, 0, 0,   255, 0,   255, 0,   255,
                                 0,   0, 255, 255, 255, 255, 255, 255};
  stbi_write_png(p.c_str(), 2, 2, 4, pixels, 8);
}

}  // namespace qztest
