#pragma once
// PNG files of rendered pictures (stb_image_write / stb_image). RGBA, rows top to bottom.
#include <string>

#include "engine/assets/Asset.h"

namespace engine {

// Writes through a temporary file and a rename, so a reader never sees half a picture. False with
// `error` set when the image is empty or the file cannot be written.
bool WritePng(const ImageData& image, const std::string& path, std::string* error = nullptr);
// Reads any PNG as RGBA. False with `error` set when it cannot.
bool ReadPng(const std::string& path, ImageData& out, std::string* error = nullptr);

}  // namespace engine
