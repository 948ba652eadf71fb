/*
 * Renders glyphs on demand and caches where each one lies in a texture page. Find looks in
 * glyphs_, and on a miss has the font render into bitmap_, lets Place reserve a spot on the last
 * page and uploads the pixels through upload_. BeginFrame must run before a frame's first Find,
 * since clearing destroys the textures that batches already built would point to.
 */
#include "engine/render/GlyphAtlas.h"

#include "engine/core/Object.h"

namespace engine {

namespace {
constexpr int kSolid = 4;  // the white block at each page's origin
constexpr int kGap = 1;
}  // namespace

GlyphAtlas::~GlyphAtlas() { Clear(); }

void GlyphAtlas::Clear() {
  for (Page& p : pages_) device_.DestroyTexture(p.texture);
  pages_.clear();
  glyphs_.clear();
}

void GlyphAtlas::BeginFrame() {
  // Four pages survive; a fifth, made during a frame, lasts until the next BeginFrame.
  if (static_cast<int>(pages_.size()) > kMaxPages) Clear();
}

GlyphAtlas::Page& GlyphAtlas::NewPage() {
  Page p;
  p.texture = device_.CreateStreamingTexture(kPageSize, kPageSize);
  // Transparent white everywhere, then the solid block.
  upload_.assign(static_cast<std::size_t>(kPageSize) * kPageSize * 4, 0);
  for (std::size_t i = 0; i < upload_.size(); i += 4)
    upload_[i] = upload_[i + 1] = upload_[i + 2] = 255;
  for (int y = 0; y < kSolid; ++y)
    for (int x = 0; x < kSolid; ++x)
      upload_[(static_cast<std::size_t>(y) * kPageSize + x) * 4 + 3] = 255;
  device_.UpdateTexture(p.texture, nullptr, upload_.data(), kPageSize * 4);
  // The first shelf begins to the right of the block, at x 5.
  p.shelfX = kSolid + kGap;
  p.shelfY = 0;
  p.shelfHeight = kSolid;
  pages_.push_back(p);
  return pages_.back();
}

SDL_Texture* GlyphAtlas::solid(float& u, float& v) {
  if (pages_.empty()) NewPage();
  u = v = (kSolid / 2.0f) / kPageSize;
  return pages_.front().texture;
}

bool GlyphAtlas::Place(int w, int h, Page*& page, int& x, int& y) {
  if (w + kGap > kPageSize || h + kGap > kPageSize) return false;
  if (pages_.empty()) NewPage();
  Page* p = &pages_.back();
  // At shelfX 1000 a glyph 30 wide would end at 1030, so it opens a new shelf below the tallest
  // glyph of this one.
  if (p->shelfX + w > kPageSize) {  // next shelf
    p->shelfY += p->shelfHeight + kGap;
    p->shelfX = 0;
    p->shelfHeight = 0;
  }
  // NewPage may move the elements of pages_, so p has to be taken again from its result.
  if (p->shelfY + h > kPageSize) p = &NewPage();
  x = p->shelfX;
  y = p->shelfY;
  p->shelfX += w + kGap;
  p->shelfHeight = std::max(p->shelfHeight, h);
  page = p;
  return true;
}

const GlyphAtlas::Glyph& GlyphAtlas::Find(const Font& font, char32_t c, int size, FontStyle style) {
  const Key key{font.GetInstanceID(), c, size, static_cast<int>(style)};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  Glyph g;
  if (font.RenderGlyph(c, size, style, bitmap_) && bitmap_.width > 0 && bitmap_.height > 0) {
    Page* page = nullptr;
    int x = 0, y = 0;
    if (Place(bitmap_.width, bitmap_.height, page, x, y)) {
      // Filled only after Place, because Place may call NewPage, which uses upload_ for its own
      // pixels.
      upload_.resize(bitmap_.coverage.size() * 4);
      for (std::size_t i = 0; i < bitmap_.coverage.size(); ++i) {
        upload_[i * 4] = upload_[i * 4 + 1] = upload_[i * 4 + 2] = 255;
        upload_[i * 4 + 3] = bitmap_.coverage[i];
      }
      const SDL_Rect area{x, y, bitmap_.width, bitmap_.height};
      device_.UpdateTexture(page->texture, &area, upload_.data(), bitmap_.width * 4);
      constexpr float kInv = 1.0f / kPageSize;
      g.texture = page->texture;
      g.u0 = static_cast<float>(x) * kInv;
      g.v0 = static_cast<float>(y) * kInv;
      g.u1 = static_cast<float>(x + bitmap_.width) * kInv;
      g.v1 = static_cast<float>(y + bitmap_.height) * kInv;
      g.width = bitmap_.width;
      g.height = bitmap_.height;
      g.left = bitmap_.left;
      g.top = bitmap_.top;
    }
  }
  // Blank and failed glyphs are stored too, with a null texture, so they are not rendered again at
  // each use. The reference survives later insertions but not Clear.
  return glyphs_.emplace(key, g).first->second;
}

}  // namespace engine
