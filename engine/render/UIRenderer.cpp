/*
 * Turns the cached UI graphics and the immediate-mode GUI's draw list into batches of textured
 * triangles and hands them to the render device. Render opens the device frame, Build fills the
 * shared vertex, index and batch arrays, and Submit draws the batches in the order they were made.
 * The sorted item list is kept until the UI cache's generation changes, while the geometry is
 * refilled on each Build. Runs of batches below the same shaped mask take a detour: they are drawn
 * off-screen, read back, multiplied by the mask's alpha and drawn to the screen as one quad.
 */
#include "engine/render/UIRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/gui/GUI.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps
// out-of-range colours from wrapping.
Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color ToSdl(Color c, float alpha) {
  // The extra alpha scales only the alpha byte; colours stay unmultiplied, as straight-alpha
  // blending expects.
  return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alpha)};
}

// Screen bounds (engine space) of a clip chain to target pixels (y down).
ClipRect ClipOf(const ui_detail::Cache& c, int clip, int targetHeight) {
  // Intersects the clip with its ancestors by following parent indices up to a negative one. With
  // a target 600 high, a clip from y 100 to 250 becomes y = 600 - 250 = 350, height 150. A
  // negative starting index returns a disabled rectangle, which draws everywhere.
  ClipRect out;
  if (clip < 0) return out;
  float x0 = -1e30f, y0 = -1e30f, x1 = 1e30f, y1 = 1e30f;
  for (; clip >= 0; clip = c.clips[static_cast<std::size_t>(clip)].parent) {
    const ui_detail::ScreenQuad& q = c.clips[static_cast<std::size_t>(clip)].quad;
    x0 = std::max(x0, q.min.x);
    y0 = std::max(y0, q.min.y);
    x1 = std::min(x1, q.max.x);
    y1 = std::min(y1, q.max.y);
  }
  // A pixel belongs to the clip when its centre is inside.
  const int left = static_cast<int>(std::lround(x0)), right = static_cast<int>(std::lround(x1));
  const int bottom = static_cast<int>(std::lround(y0)), top = static_cast<int>(std::lround(y1));
  out.enabled = true;
  out.x = left;
  out.y = targetHeight - top;
  // Clips that do not overlap give right < left. The size then becomes 0 while `enabled` stays
  // true, so the result hides everything rather than turning clipping off.
  out.width = std::max(0, right - left);
  out.height = std::max(0, top - bottom);
  return out;
}
}  // namespace

// Local rect space to target pixels: origin + e1 * u + e2 * v, y flipped.
struct UIRenderer::Mapping {
  // (ox, oy) is where the rect's corner (rx, ry) lands; (ax, ay) and (bx, by) are the screen steps
  // for one local unit along x and y. With rx = -50, ox = 200 and ax = 2, local x = 0 lands on 200
  // + 2 * 50 = 300.
  float ox, oy, ax, ay, bx, by, rx, ry;
  float height;
  SDL_FPoint operator()(float x, float y) const {
    const float u = x - rx, v = y - ry;
    return {ox + ax * u + bx * v, height - (oy + ay * u + by * v)};
  }
};

UIRenderer::UIRenderer(RenderDevice& device) : device_(device), atlas_(device) {}
UIRenderer::~UIRenderer() {
  // Both textures belong to this object but are freed through the device, so the device has to
  // outlive the renderer.
  device_.DestroyTexture(maskTarget_);
  device_.DestroyTexture(maskResult_);
}

// The innermost Mask above `g` (not on its own object) whose graphic is an image with a sprite,
// as an index into masks_ (added when new), or -1.
int UIRenderer::ShapedMaskAbove(const Graphic* g) {
  // The walk ends at the first enabled mask it meets, shaped or not; disabled masks are passed
  // over. A plain rectangle gives -1 because the item's clip rectangle covers that case.
  const RectTransform* rt = g->rectTransform();
  for (rt = rt ? rt->parentRectTransform() : nullptr; rt; rt = rt->parentRectTransform()) {
    const Mask* mask = rt->gameObject()->GetComponent<Mask>();
    if (!mask || !mask->MaskEnabled()) continue;
    const auto* image = dynamic_cast<const Image*>(mask->graphic());
    if (!image || !image->sprite() || !image->sprite()->image()) return -1;  // a rect: clipped
    const ui_detail::GraphicEntry* e = ui_detail::EntryOf(image);
    if (!e) return -1;
    // Pointer subtraction gives the index only because the entry lies in cache_->graphics, so
    // cache_ must be set before this runs, as Build does.
    const int entry = static_cast<int>(e - cache_->graphics.data());
    // Graphics below the same mask must get the same index: Push and Submit compare it to keep
    // their batches together.
    for (std::size_t i = 0; i < masks_.size(); ++i)
      if (masks_[i].entry == entry) return static_cast<int>(i);
    ShapedMask m;
    m.entry = entry;
    m.bounds = ClipOf(*cache_, e->clip, device_.height());
    // The mask's own rect bounds what it shows.
    ClipRect own;
    own.enabled = true;
    const int left = static_cast<int>(std::lround(e->quad.min.x));
    const int right = static_cast<int>(std::lround(e->quad.max.x));
    const int bottom = static_cast<int>(std::lround(e->quad.min.y));
    const int top = static_cast<int>(std::lround(e->quad.max.y));
    // Clamped to the target, since this rectangle is later used to read pixels back. A mask from x
    // = -20 to 100 gives x = 0 and width 100 - 0 = 100.
    own.x = std::max(0, left);
    own.y = std::max(0, device_.height() - top);
    own.width = std::min(device_.width(), right) - own.x;
    own.height = std::min(device_.height(), device_.height() - bottom) - own.y;
    // A disabled clip has size 0, so intersecting with it would wrongly empty the mask; it is left
    // out instead.
    if (m.bounds.enabled) {
      const int x0 = std::max(own.x, m.bounds.x), y0 = std::max(own.y, m.bounds.y);
      const int x1 = std::min(own.x + own.width, m.bounds.x + m.bounds.width);
      const int y1 = std::min(own.y + own.height, m.bounds.y + m.bounds.height);
      own.x = x0;
      own.y = y0;
      own.width = x1 - x0;
      own.height = y1 - y0;
    }
    // A mask off the target or outside its clip ends up with a negative size. Zero marks it as
    // showing nothing, and SubmitMasked then skips its batches.
    own.width = std::max(0, own.width);
    own.height = std::max(0, own.height);
    m.bounds = own;
    masks_.push_back(m);
    return static_cast<int>(masks_.size()) - 1;
  }
  return -1;
}

void UIRenderer::BuildOrder() {
  const ui_detail::Cache& c = ui_detail::EnsureCache();
  // Order, clips, alphas and mask bounds are all reused while the generation is unchanged, so a
  // change to any of them shows up only once the generation moves.
  if (orderGeneration_ == c.generation) return;
  orderGeneration_ = c.generation;
  // Items refer to masks_ by index, so the two lists are emptied and refilled together.
  items_.clear();
  masks_.clear();
  for (std::size_t i = 0; i < c.graphics.size(); ++i) {
    const ui_detail::GraphicEntry& e = c.graphics[i];
    if (e.culled || e.hiddenMaskGraphic || !e.sortingRoot || e.graphic->drawsNothing()) continue;
    Item item;
    item.entry = static_cast<int>(i);
    Graphic* g = e.graphic;
    // The kind is settled here once, so AddGraphic can use static_cast on each build. The casts
    // also accept derived classes.
    if (dynamic_cast<Image*>(g)) item.kind = Kind::Image;
    else if (dynamic_cast<RawImage*>(g)) item.kind = Kind::RawImage;
    else if (dynamic_cast<Text*>(g)) item.kind = Kind::Text;
    else if (dynamic_cast<RichText*>(g)) item.kind = Kind::RichText;
    // Canvas-group alpha changes bump the cache's generation, so it is read once per generation.
    item.alpha = CanvasGroup::Alpha(g->gameObject());
    item.clip = ClipOf(c, e.clip, device_.height());
    item.mask = ShapedMaskAbove(g);
    items_.push_back(item);
  }
  // Sorted back to front, as later items are painted over earlier ones. Each key matters only when
  // those before it are equal, and a stable sort leaves full ties in cache order.
  std::stable_sort(items_.begin(), items_.end(), [&c](const Item& a, const Item& b) {
    const ui_detail::GraphicEntry& x = c.graphics[static_cast<std::size_t>(a.entry)];
    const ui_detail::GraphicEntry& y = c.graphics[static_cast<std::size_t>(b.entry)];
    // Overlay graphics go last, whatever their sorting layer or order.
    if (x.overlay != y.overlay) return !x.overlay;
    if (x.sortingLayerValue != y.sortingLayerValue)
      return x.sortingLayerValue < y.sortingLayerValue;
    if (x.sortingOrder != y.sortingOrder) return x.sortingOrder < y.sortingOrder;
    if (x.rootVisit != y.rootVisit) return x.rootVisit < y.rootVisit;
    return x.depth < y.depth;
  });
}

// Call this before appending vertices: it extends or opens a batch and returns the number to add
// to the new indices. Indices count from the batch's first vertex, so a batch starting at vertex
// 40 with 52 stored returns 12.
int UIRenderer::Push(SDL_Texture* texture, const ClipRect& clip, int mask) {
  const int vertexCount = static_cast<int>(vertices_.size());
  const int indexCount = static_cast<int>(indices_.size());
  if (!batches_.empty()) {
    Batch& last = batches_.back();
    // Only the last batch is a candidate for merging. Joining an earlier one would paint this
    // geometry beneath what came in between.
    if (last.texture == texture && last.clip == clip && last.mask == mask)
      return vertexCount - last.firstVertex;
    // A batch's index count is known only when the next one starts; Build closes the final one.
    last.indexCount = indexCount - last.firstIndex;
    // A batch that received no indices is overwritten in place, so it costs no draw.
    if (last.indexCount == 0) {
      last = {texture, clip, vertexCount, indexCount, 0, mask};
      return 0;
    }
  }
  batches_.push_back({texture, clip, vertexCount, indexCount, 0, mask});
  return 0;
}

void UIRenderer::AppendMesh(const UIMesh& mesh, const Mapping& map, SDL_Texture* texture,
                            const Item& item) {
  // Leaving before Push avoids opening a batch, and perhaps splitting another, for a mesh that
  // draws nothing.
  if (mesh.indices.empty()) return;
  const int base = Push(texture, item.clip, item.mask);
  for (const UIVertex& v : mesh.vertices)
    vertices_.push_back(
        {map(v.position.x, v.position.y), ToSdl(v.color, item.alpha), {v.uv.x, 1.0f - v.uv.y}});
  for (uint32_t i : mesh.indices) indices_.push_back(base + static_cast<int>(i));
}

// The rectangle is already in target pixels, so no Mapping is applied. The null texture means
// plain vertex colour, and -1 means no shaped mask.
void UIRenderer::AddRectangle(SDL_FRect r, SDL_Color color, const ClipRect& clip) {
  if (color.a == 0 || r.w <= 0 || r.h <= 0) return;
  const int base = Push(nullptr, clip, -1);
  const SDL_FPoint corners[4] = {
      {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  for (const SDL_FPoint& p : corners) vertices_.push_back({p, color, {0, 0}});
  for (int i : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + i);
}

// The border patches as the sliced mesh has them (stretched), the middle as tiles of the sprite's
// middle, one quad each; the last row and column are cut, geometry and texture coordinates alike.
void UIRenderer::AddTiled(const Item& item, const Image& image, const Mapping& map) {
  // Needs a sprite with an image; AddGraphic checks both, and that the texture exists, before
  // calling.
  const Sprite* s = image.sprite();
  const ImageData& pixels = *s->image();
  SDL_Texture* texture = device_.TextureFor(s->image());
  const Rect r = image.rectTransform()->rect();
  const float ppu = image.pixelsPerUnit();
  const Vector2 bmin = image.m_BorderMin, bmax = image.m_BorderMax;
  // The middle of the rect, with the borders squeezed as the sliced mesh squeezes them.
  const auto [left, bottom, right, top] = image.SqueezedBorders({r.width, r.height});
  const Rect middle{r.x + left, r.y + bottom, r.width - left - right, r.height - bottom - top};
  const float spriteW = s->rect().width - bmin.x - bmax.x;
  const float spriteH = s->rect().height - bmin.y - bmax.y;
  // Size of one tile in rect units. A sprite 64 pixels wide with borders of 8 and 8, at 2 pixels
  // per unit, gives (64 - 16) / 2 = 24.
  const float tw = spriteW / ppu, th = spriteH / ppu;
  constexpr float kMaxTiles = 10000;  // a tiny sprite on a large rect stretches instead
  // tw and th are the loop steps below, so zero would never finish. Writing the test as !(tw > 0)
  // also catches NaN.
  if (!(tw > 0) || !(th > 0) || (middle.width / tw) * (middle.height / th) > kMaxTiles) {
    AppendMesh(image.mesh(), map, texture, item);
    return;
  }
  // Every quad of the mesh but the middle one.
  const UIMesh& mesh = image.mesh();
  const SDL_Color color = ToSdl(image.color(), item.alpha);
  // One Push serves every quad here because texture, clip and mask stay the same; `base` then
  // advances by 4 per quad.
  int base = Push(texture, item.clip, item.mask);
  auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
  // The mesh is read as groups of four vertices, with vertex 0 at the lower-left corner and vertex
  // 2 at the opposite one. Those two are enough to recognise the middle quad, within a small
  // tolerance for float rounding.
  for (std::size_t q = 0; q + 3 < mesh.vertices.size(); q += 4) {
    const UIVertex* v = &mesh.vertices[q];
    if (same(v[0].position.x, middle.xMin()) && same(v[0].position.y, middle.yMin()) &&
        same(v[2].position.x, middle.xMax()) && same(v[2].position.y, middle.yMax()))
      continue;
    for (int i = 0; i < 4; ++i)
      vertices_.push_back(
          {map(v[i].position.x, v[i].position.y), color, {v[i].uv.x, 1.0f - v[i].uv.y}});
    for (int i : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + i);
    base += 4;
  }
  if (!image.fillCenter()) return;
  const float u0 = (s->rect().x + bmin.x) / static_cast<float>(pixels.width);
  const float v0 = (s->rect().y + bmin.y) / static_cast<float>(pixels.height);
  const float du = spriteW / static_cast<float>(pixels.width);
  const float dv = spriteH / static_cast<float>(pixels.height);
  // The small margin stops rounding in the repeated additions from adding a sliver of a tile at
  // the edge. For a middle 100 wide and tiles of 24, columns start at 0, 24, 48, 72 and 96; the
  // last is 4 wide and shows 4 / 24 of the texture span.
  for (float y = middle.yMin(); y < middle.yMax() - 1e-4f; y += th) {
    const float y1 = std::min(y + th, middle.yMax());
    const float fv = (y1 - y) / th;
    for (float x = middle.xMin(); x < middle.xMax() - 1e-4f; x += tw) {
      const float x1 = std::min(x + tw, middle.xMax());
      const float fu = (x1 - x) / tw;
      const float ua = u0, ub = u0 + du * fu;
      const float va = 1.0f - v0, vb = 1.0f - (v0 + dv * fv);  // flipped: rows run downwards
      vertices_.push_back({map(x, y), color, {ua, va}});
      vertices_.push_back({map(x, y1), color, {ua, vb}});
      vertices_.push_back({map(x1, y1), color, {ub, vb}});
      vertices_.push_back({map(x1, y), color, {ub, va}});
      for (int i : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + i);
      base += 4;
    }
  }
}

// On false `map` is left untouched and the caller must not use it. A zero width or height is
// refused because both are divisors below: e1 and e2 span the whole rect, and dividing turns them
// into steps per local unit.
bool UIRenderer::MappingOf(const ui_detail::GraphicEntry& e, Mapping& map) const {
  const RectTransform* rt = e.graphic->rectTransform();
  if (!rt || !e.quad.valid) return false;
  const Rect r = rt->rect();
  if (r.width == 0 || r.height == 0) return false;
  map = {e.quad.origin.x,
         e.quad.origin.y,
         e.quad.e1.x / r.width,
         e.quad.e1.y / r.width,
         e.quad.e2.x / r.height,
         e.quad.e2.y / r.height,
         r.x,
         r.y,
         static_cast<float>(device_.height())};
  return true;
}

// Must follow BuildOrder, which fills masks_. Mask geometry has its own arrays, apart from the
// visible batches, because it is drawn only to measure coverage.
void UIRenderer::BuildMasks() {
  maskVertices_.clear();
  maskIndices_.clear();
  for (ShapedMask& m : masks_) {
    const ui_detail::GraphicEntry& e = cache_->graphics[static_cast<std::size_t>(m.entry)];
    // The cast holds because ShapedMaskAbove records a mask only when its graphic is an Image.
    const auto* image = static_cast<const Image*>(e.graphic);
    m.firstVertex = static_cast<int>(maskVertices_.size());
    m.firstIndex = static_cast<int>(maskIndices_.size());
    m.texture = image->sprite() ? device_.TextureFor(image->sprite()->image()) : nullptr;
    Mapping map{};
    if (MappingOf(e, map))
      for (const UIVertex& v : image->mesh().vertices)
        maskVertices_.push_back(
            {map(v.position.x, v.position.y), ToSdl(v.color, 1), {v.uv.x, 1.0f - v.uv.y}});
    m.vertexCount = static_cast<int>(maskVertices_.size()) - m.firstVertex;
    // Without vertices the indices are left out too. The count of 0 then makes SubmitMasked skip
    // everything below this mask.
    if (m.vertexCount > 0)
      for (uint32_t i : image->mesh().indices) maskIndices_.push_back(static_cast<int>(i));
    m.indexCount = static_cast<int>(maskIndices_.size()) - m.firstIndex;
  }
}

void UIRenderer::AddGraphic(const Item& item) {
  const ui_detail::GraphicEntry& e = cache_->graphics[static_cast<std::size_t>(item.entry)];
  Graphic* g = e.graphic;
  Mapping map{};
  if (!MappingOf(e, map)) return;
  // Stays null for graphics without an image, which are then drawn in their vertex colours.
  SDL_Texture* texture = nullptr;
  switch (item.kind) {
    case Kind::Image: {
      const auto* image = static_cast<const Image*>(g);
      const Sprite* s = image->sprite();
      if (s && s->image()) {
        texture = device_.TextureFor(s->image());
        // Tiling needs the texture; if the device could not make one, the ordinary mesh is drawn
        // untextured.
        if (texture && image->type() == Image::Type::Tiled) {
          AddTiled(item, *image, map);
          return;
        }
      }
      break;
    }
    case Kind::RawImage:
      if (const Texture2D* t = static_cast<const RawImage*>(g)->texture())
        texture = device_.TextureFor(t->image());
      break;
    case Kind::Text: {
      const auto* text = static_cast<const Text*>(g);
      AddText(item, text->layout(), text->font(), Color::white(), map);
      return;
    }
    case Kind::RichText: {
      const auto* text = static_cast<const RichText*>(g);
      AddText(item, text->layout(), text->font(), Color::white(), map);
      return;
    }
    case Kind::Plain: break;
  }
  AppendMesh(g->mesh(), map, texture, item);
}

namespace {
// Blank characters have nothing to draw, so they skip the atlas lookup. Besides the ASCII ones
// these are the ideographic space (0x3000) and the no-break space (0xA0).
bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0 || c == '\n'; }
Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Only bold and italic select a different glyph; other flags are dropped here.
FontStyle StyleOf(FontStyleFlags f) {
  return MakeFontStyle((f & FontStyleFlags::Bold) != FontStyleFlags::Normal,
                       (f & FontStyleFlags::Italic) != FontStyleFlags::Normal);
}
}  // namespace

void UIRenderer::AddText(const Item& item, const TextLayoutResult& layout, const Font* font,
                         Color tint, const Mapping& map) {
  if (!font) return;
  // Glyphs are drawn at the size they have on screen, so they stay sharp on scaled canvases; on
  // unrotated canvases each glyph lands on whole pixels.
  const float scale = std::sqrt(map.ax * map.ax + map.ay * map.ay);
  // A collapsed canvas would give a division by zero below, so its text is skipped.
  if (!(scale > 0)) return;
  // True when the mapping has no rotation, skew or mirroring. Only then can glyph quads be aligned
  // to whole pixels.
  const bool upright = map.ay == 0 && map.bx == 0 && map.by > 0 && map.ax > 0;
  for (const TextGlyph& tg : layout.glyphs) {
    if (IsBlank(tg.character)) continue;
    // A font size of 20 on a canvas scaled by 1.5 asks the atlas for 30-pixel glyphs. The minimum
    // of 1 keeps tiny text from asking for size 0.
    const int pixels =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(tg.fontSize) * scale)));
    const GlyphAtlas::Glyph& glyph = atlas_.Find(*font, tg.character, pixels, StyleOf(tg.style));
    if (!glyph.texture) continue;
    const SDL_Color color = ToSdl(Times(tg.color, tint), item.alpha);
    const int base = Push(glyph.texture, item.clip, item.mask);
    SDL_FPoint p[4];  // top-left, top-right, bottom-right, bottom-left in target pixels
    if (upright) {
      // The pen is rounded once and the glyph's own offsets are added after, so the quad matches
      // the glyph's pixels one to one. y runs down here, hence `top` is subtracted.
      const SDL_FPoint pen = map(tg.box.x, tg.baseline);
      const float x0 = std::round(pen.x) + static_cast<float>(glyph.left);
      const float y0 = std::round(pen.y) - static_cast<float>(glyph.top);
      const float x1 = x0 + static_cast<float>(glyph.width),
                  y1 = y0 + static_cast<float>(glyph.height);
      p[0] = {x0, y0};
      p[1] = {x1, y0};
      p[2] = {x1, y1};
      p[3] = {x0, y1};
    } else {
      // Glyph measures are in pixels and are turned back into local units before mapping: at scale
      // 2, a 10-pixel glyph is 5 units wide. Local y runs up, so `top` is added and the height
      // subtracted.
      const float inv = 1.0f / scale;
      const float x0 = tg.box.x + static_cast<float>(glyph.left) * inv;
      const float y0 = tg.baseline + static_cast<float>(glyph.top) * inv;
      const float x1 = x0 + static_cast<float>(glyph.width) * inv;
      const float y1 = y0 - static_cast<float>(glyph.height) * inv;
      p[0] = map(x0, y0);
      p[1] = map(x1, y0);
      p[2] = map(x1, y1);
      p[3] = map(x0, y1);
    }
    vertices_.push_back({p[0], color, {glyph.u0, glyph.v0}});
    vertices_.push_back({p[1], color, {glyph.u1, glyph.v0}});
    vertices_.push_back({p[2], color, {glyph.u1, glyph.v1}});
    vertices_.push_back({p[3], color, {glyph.u0, glyph.v1}});
    for (int i : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + i);
  }
  if (layout.decorations.empty()) return;
  float u = 0, v = 0;
  // All four corners of a decoration use this one texture point, giving a flat colour. Where it
  // shares a texture with the glyphs before it, Push can keep one batch.
  SDL_Texture* solid = atlas_.solid(u, v);
  for (const TextDecoration& d : layout.decorations) {
    const SDL_Color color = ToSdl(Times(d.color, tint), item.alpha);
    const int base = Push(solid, item.clip, item.mask);
    // Lines are at least one pixel thick on screen. At scale 0.5 a thickness of 1 is raised to 1 /
    // 0.5 = 2 units, which maps to one pixel.
    const float half = std::max(d.thickness, 1.0f / scale) / 2;
    const SDL_FPoint p[4] = {map(d.from.x, d.from.y + half), map(d.to.x, d.to.y + half),
                             map(d.to.x, d.to.y - half), map(d.from.x, d.from.y - half)};
    for (const SDL_FPoint& q : p) vertices_.push_back({q, color, {u, v}});
    for (int i : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + i);
  }
}

void UIRenderer::AddGUIText(const std::string& text, int size, Color color, SDL_FRect box,
                            const ClipRect& clip, bool centred) {
  const Font* font = Font::GetDefault();
  if (!font || text.empty()) return;
  DecodeUtf8(text, decoded_);
  const FontMetrics& m = font->GetMetrics(size);
  float width = 0;
  // The full width is summed before any glyph is placed, since centring needs it.
  for (char32_t c : decoded_) width += font->GetAdvance(c, size);
  float x = centred ? box.x + (box.w - width) / 2 : box.x + 2;
  // Centres the ascender-to-descender span in the box. With y 10, height 20, ascender 12 and
  // descender -4, the baseline is 10 + 28 / 2 = 24, so the text covers 12 to 28 around the centre,
  // 20.
  const float baseline = std::round(box.y + (box.h + m.ascender + m.descender) / 2);
  const SDL_Color col = ToSdl(color, 1);
  for (char32_t c : decoded_) {
    const float advance = font->GetAdvance(c, size);
    if (!IsBlank(c)) {
      const GlyphAtlas::Glyph& g = atlas_.Find(*font, c, size, FontStyle::Normal);
      if (g.texture) {
        const int base = Push(g.texture, clip, -1);
        // Only the drawn position is rounded. `x` keeps its fraction, so rounding errors do not
        // build up along the line.
        const float x0 = std::round(x) + static_cast<float>(g.left);
        const float y0 = baseline - static_cast<float>(g.top);
        const float x1 = x0 + static_cast<float>(g.width), y1 = y0 + static_cast<float>(g.height);
        vertices_.push_back({{x0, y0}, col, {g.u0, g.v0}});
        vertices_.push_back({{x1, y0}, col, {g.u1, g.v0}});
        vertices_.push_back({{x1, y1}, col, {g.u1, g.v1}});
        vertices_.push_back({{x0, y1}, col, {g.u0, g.v1}});
        for (int i : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + i);
      }
    }
    x += advance;
  }
}

// Runs after the UI graphics, so the GUI is painted over them. Its rectangles are used directly as
// target pixels with y down.
void UIRenderer::AddGUI() {
  const float titleHeight = GUI::skin().windowTitleHeight;
  for (const GUIDrawCommand& cmd : GUI::drawList()) {
    ClipRect clip{static_cast<int>(std::lround(cmd.clip.x)),
                  static_cast<int>(std::lround(cmd.clip.y)),
                  static_cast<int>(std::lround(cmd.clip.width)),
                  static_cast<int>(std::lround(cmd.clip.height)), true};
    const SDL_FRect r{cmd.rect.x, cmd.rect.y, cmd.rect.width, cmd.rect.height};
    // The command's alpha fades the fixed background colours below; its red, green and blue reach
    // only the text.
    const float a = cmd.color.a;
    switch (cmd.kind) {
      case GUIDrawKind::Box: AddRectangle(r, ToSdl({0, 0, 0, 0.5f}, a), clip); break;
      case GUIDrawKind::Button: AddRectangle(r, ToSdl({0.26f, 0.27f, 0.3f, 0.92f}, a), clip); break;
      case GUIDrawKind::Window:
        AddRectangle(r, ToSdl({0.08f, 0.08f, 0.1f, 0.86f}, a), clip);
        AddRectangle({r.x, r.y, r.w, std::min(titleHeight, r.h)},
                     ToSdl({0.2f, 0.22f, 0.28f, 0.95f}, a), clip);
        break;
      case GUIDrawKind::Label: break;
    }
    const bool centred = cmd.kind == GUIDrawKind::Button;
    SDL_FRect textBox = r;
    // A window's text is its title, so it is centred in the title strip rather than the whole
    // body.
    if (cmd.kind == GUIDrawKind::Window) textBox.h = std::min(titleHeight, r.h);
    AddGUIText(cmd.text, cmd.fontSize, cmd.color, textBox, clip,
               centred || cmd.kind == GUIDrawKind::Window);
  }
}

void UIRenderer::Build() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
  // The order matters from here: ShapedMaskAbove reads cache_ inside BuildOrder, BuildMasks needs
  // the masks BuildOrder finds, and the atlas frame must begin before text asks for glyphs.
  cache_ = &ui_detail::EnsureCache();
  atlas_.BeginFrame();
  BuildOrder();
  BuildMasks();
  for (const Item& item : items_) AddGraphic(item);
  AddGUI();
  // No later Push will close the last batch, so its index count is set here.
  if (!batches_.empty())
    batches_.back().indexCount = static_cast<int>(indices_.size()) - batches_.back().firstIndex;
}

void UIRenderer::DrawBatch(std::size_t i) {
  const Batch& b = batches_[i];
  if (b.indexCount <= 0) return;
  const std::size_t first = static_cast<std::size_t>(b.firstVertex);
  // A batch stores no vertex count: its vertices end where the next batch's begin, or at the end
  // of the array.
  const std::size_t last = i + 1 < batches_.size()
                               ? static_cast<std::size_t>(batches_[i + 1].firstVertex)
                               : vertices_.size();
  device_.Draw(std::span<const SDL_Vertex>(vertices_).subspan(first, last - first),
               std::span<const int>(indices_).subspan(static_cast<std::size_t>(b.firstIndex),
                                                      static_cast<std::size_t>(b.indexCount)),
               b.texture, BlendMode::Blend, b.clip);
}

void UIRenderer::Submit() {
  for (std::size_t i = 0; i < batches_.size();) {
    const int mask = batches_[i].mask;
    if (mask < 0) {
      DrawBatch(i++);
      continue;
    }
    // Only neighbouring batches are grouped, which keeps the painting order. Masks -1, 0, 0, -1, 0
    // give a direct draw, a masked run of two, a direct draw and a second run for mask 0.
    std::size_t end = i;
    while (end < batches_.size() && batches_[end].mask == mask) ++end;
    SubmitMasked(mask, i, end);
    i = end;
  }
}

// Batches [first, last) below a shaped mask: drawn into a target, their alpha multiplied by the
// coverage of the mask graphic drawn alone into the same target, then drawn onto the screen.
void UIRenderer::SubmitMasked(int mask, std::size_t first, std::size_t last) {
  const ShapedMask& m = masks_[static_cast<std::size_t>(mask)];
  // A mask that covers nothing hides all that is below it, so the batches are dropped, not drawn
  // unmasked.
  if (m.bounds.width <= 0 || m.bounds.height <= 0 || m.indexCount == 0) return;
  const int w = device_.width(), h = device_.height();
  // The target is as large as the screen, so batches keep their usual coordinates and clips. Both
  // textures are made again when the size changes.
  if (!maskTarget_ || maskTargetW_ != w || maskTargetH_ != h) {
    device_.DestroyTexture(maskTarget_);
    device_.DestroyTexture(maskResult_);
    maskTarget_ = device_.CreateTarget(w, h);
    maskResult_ = device_.CreateStreamingTexture(w, h);
    maskTargetW_ = w;
    maskTargetH_ = h;
  }
  if (!maskTarget_ || !maskResult_) return;
  const SDL_Rect area{m.bounds.x, m.bounds.y, m.bounds.width, m.bounds.height};
  device_.SetTarget(maskTarget_);
  device_.Clear(Color::clear());
  // Drawn without blending: each pixel keeps the mask's own alpha (texture alpha x colour alpha).
  device_.Draw(
      std::span<const SDL_Vertex>(maskVertices_)
          .subspan(static_cast<std::size_t>(m.firstVertex),
                   static_cast<std::size_t>(m.vertexCount)),
      std::span<const int>(maskIndices_)
          .subspan(static_cast<std::size_t>(m.firstIndex), static_cast<std::size_t>(m.indexCount)),
      m.texture, BlendMode::Opaque, m.bounds);
  // Coverage has to be read before the next Clear, because the content is drawn into the same
  // target.
  const bool readMask = device_.ReadPixels(coverage_, &area);
  device_.Clear(Color::clear());
  for (std::size_t i = first; i < last; ++i) DrawBatch(i);
  const bool readContent = device_.ReadPixels(content_, &area);
  // The screen is restored before the early return below; otherwise later batches would land in
  // the mask target.
  device_.SetTarget(nullptr);
  if (!readMask || !readContent) return;
  // Blending into a transparent target leaves colours multiplied by their alpha: undo that, then
  // apply the coverage.
  std::vector<uint8_t>& px = content_.rgba;
  const std::vector<uint8_t>& cov = coverage_.rgba;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const int a = px[i + 3];
    // Skipping empty pixels also avoids dividing by zero below.
    if (a == 0) continue;
    // Example: colour 200 at alpha 128 is stored as about 100, and (100 * 255 + 64) / 128 brings
    // back 199. Rounding can overshoot, as with 101 at alpha 100, which gives 258; hence the limit
    // of 255.
    for (int c = 0; c < 3; ++c)
      px[i + c] = static_cast<uint8_t>(std::min(255, (px[i + c] * 255 + a / 2) / a));
    // Adding 127 rounds the division. Content alpha 128 under coverage 128 becomes (16384 + 127) /
    // 255 = 64.
    px[i + 3] = static_cast<uint8_t>((a * cov[i + 3] + 127) / 255);
  }
  device_.UpdateTexture(maskResult_, &area, px.data(), area.w * 4);
  // Only `area` of the result texture was refreshed, so the quad's texture coordinates and corners
  // are confined to it; the rest may hold pixels of an earlier mask.
  const float u0 = static_cast<float>(area.x) / w, v0 = static_cast<float>(area.y) / h;
  const float u1 = static_cast<float>(area.x + area.w) / w;
  const float v1 = static_cast<float>(area.y + area.h) / h;
  const float x0 = static_cast<float>(area.x), y0 = static_cast<float>(area.y);
  const float x1 = x0 + static_cast<float>(area.w), y1 = y0 + static_cast<float>(area.h);
  const SDL_Color white{255, 255, 255, 255};
  const SDL_Vertex quad[4] = {{{x0, y0}, white, {u0, v0}},
                              {{x1, y0}, white, {u1, v0}},
                              {{x1, y1}, white, {u1, v1}},
                              {{x0, y1}, white, {u0, v1}}};
  static constexpr int kQuad[6] = {0, 1, 2, 2, 3, 0};
  // No clip is needed: the quad is the mask's bounds, and the content was clipped when drawn into
  // the target.
  device_.Draw(quad, kQuad, maskResult_, BlendMode::Blend, ClipRect{});
}

// BeginFrame comes first because it clears the screen and frees stale textures before Build asks
// for new ones. The frame is not presented here; that is left to the caller.
void UIRenderer::Render(Color clear) {
  device_.BeginFrame(clear);
  Build();
  Submit();
}

}  // namespace engine
