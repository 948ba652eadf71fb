#pragma once
// GlyphAtlas: glyph bitmaps of the engine's fonts packed into textures for drawing text.
//
// - Find(font, character, pixel size, style) draws the glyph through FreeType the first time and
//   packs it (shelves, 1 px gap) into a 1024 x 1024 page: white pixels whose alpha is the glyph's
//   coverage, so vertex colours tint it. More pages are made as needed.
// - Pages are never repacked within a frame (batches built earlier in the frame point into them).
//   BeginFrame empties the atlas when it holds more than kMaxPages pages. Keys hold the font's
//   instance id (never reused), so a destroyed font's glyphs are never drawn for another one.
// - Every page starts with a white block: solid(page) gives its texture coordinates, so
//   underlines and strike-throughs draw in the same batch as their letters.
// Main thread only; the device outlives the atlas.
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/ui/Font.h"

namespace engine {

class GlyphAtlas {
 public:
  static constexpr int kPageSize = 1024;
  static constexpr int kMaxPages = 4;

  struct Glyph {
    SDL_Texture* texture = nullptr;        // null: nothing to draw (a space, or FreeType failed)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates, top-left origin
    int width = 0, height = 0, left = 0, top = 0;  // pixels, as Font::GlyphBitmap
  };

  explicit GlyphAtlas(RenderDevice& device) : device_(device) {}
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  void BeginFrame();
  const Glyph& Find(const Font& font, char32_t c, int size, FontStyle style);
  // A texture coordinate inside the white block of the first page (made on first use).
  SDL_Texture* solid(float& u, float& v);
  int pageCount() const { return static_cast<int>(pages_.size()); }
  std::size_t glyphCount() const { return glyphs_.size(); }

 private:
  struct Page {
    SDL_Texture* texture = nullptr;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
  };
  struct Key {
    int32_t font;
    char32_t c;
    int size;
    int style;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      uint64_t h = static_cast<uint32_t>(k.font);
      h = h * 1000003u ^ k.c;
      h = h * 1000003u ^ static_cast<uint32_t>(k.size * 4 + k.style);
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  bool Place(int w, int h, Page*& page, int& x, int& y);
  Page& NewPage();
  void Clear();

  RenderDevice& device_;
  std::vector<Page> pages_;
  std::unordered_map<Key, Glyph, KeyHash> glyphs_;
  std::vector<uint8_t> upload_;
  Font::GlyphBitmap bitmap_;
};

}  // namespace engine
