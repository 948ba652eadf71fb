#pragma once
// Writing the files of a content source folder for the content tool.
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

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

// A 2x2 PNG (red, green, blue, white).
inline void WritePng(const std::filesystem::path& p) {
  std::filesystem::create_directories(p.parent_path());
  const uint8_t pixels[4 * 4] = {255, 0, 0,   255, 0,   255, 0,   255,
                                 0,   0, 255, 255, 255, 255, 255, 255};
  stbi_write_png(p.c_str(), 2, 2, 4, pixels, 8);
}

}  // namespace qztest
