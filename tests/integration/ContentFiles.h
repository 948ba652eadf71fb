#pragma once
// Writing the files of a content source folder for the content tool.
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace qztest {

inline void WriteFile(const std::filesystem::path& p, std::string_view text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A 2x2 PNG (red, green, blue, white).
inline void WritePng(const std::filesystem::path& p) {
  std::filesystem::create_directories(p.parent_path());
  const uint8_t pixels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  stbi_write_png(p.c_str(), 2, 2, 4, pixels, 8);
}

}  // namespace qztest
