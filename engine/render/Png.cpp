/*
 * Converts between ImageData and PNG files. WritePng encodes the whole picture in memory through
 * Append and hands the bytes to AtomicFile in one piece, while ReadPng lets stb_image decode the
 * file and copies the result.
 */
#include "engine/render/Png.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <vector>

#include "engine/core/AtomicFile.h"

namespace engine {

namespace {
// The encoder may deliver its output in pieces, so each call adds to the end.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

bool WritePng(const ImageData& image, const std::string& path, std::string* error) {
  // The encoder reads height rows of width * 4 bytes: a 2x2 picture needs 16, and a shorter buffer
  // is refused.
  if (image.width < 1 || image.height < 1 ||
      image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
    if (error) *error = "no picture to write";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!stbi_write_png_to_func(&Append, &bytes, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4)) {
    if (error) *error = "the PNG encoder failed";
    return false;
  }
  std::string why;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!AtomicFile::WriteAll(path, text, why)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, ImageData& out, std::string* error) {
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes stb_image convert to RGBA; n only receives the file's own channel
  // count. On failure out is left untouched.
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!pixels) {
    if (error) *error = "cannot read '" + path + "' as a picture: " + stbi_failure_reason();
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace engine
