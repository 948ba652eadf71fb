#include "engine/render/UIRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/gui/GUI.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color ToSdl(Color c, float alpha) {
  return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alpha)};
}

// Screen bounds (engine space) of a clip chain to target pixels (y down).
ClipRect ClipOf(const ui_detail::Cache& c, int clip, int targetHeight) {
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
  out.width = std::max(0, right - left);
  out.height = std::max(0, top - bottom);
  return out;
}
}  // namespace

// Local rect space to target pixels: origin + e1 * u + e2 * v, y flipped.
struct UIRenderer::Mapping {
  float ox, oy, ax, ay, bx, by, rx, ry;
  float height;
  SDL_FPoint operator()(float x, float y) const {
    const float u = x - rx, v = y - ry;
    return {ox + ax * u + bx * v, height - (oy + ay * u + by * v)};
  }
};

UIRenderer::UIRenderer(RenderDevice& device) : device_(device), atlas_(device) {}
UIRenderer::~UIRenderer() = default;

void UIRenderer::BuildOrder() {
  const ui_detail::Cache& c = ui_detail::EnsureCache();
  if (orderGeneration_ == c.generation) return;
  orderGeneration_ = c.generation;
  items_.clear();
  for (std::size_t i = 0; i < c.graphics.size(); ++i) {
    const ui_detail::GraphicEntry& e = c.graphics[i];
    if (e.culled || e.hiddenMaskGraphic || !e.sortingRoot || e.graphic->drawsNothing()) continue;
    Item item;
    item.entry = static_cast<int>(i);
    Graphic* g = e.graphic;
    if (dynamic_cast<Image*>(g)) item.kind = Kind::Image;
    else if (dynamic_cast<RawImage*>(g)) item.kind = Kind::RawImage;
    else if (dynamic_cast<Text*>(g)) item.kind = Kind::Text;
    else if (dynamic_cast<RichText*>(g)) item.kind = Kind::RichText;
    // Canvas-group alpha changes bump the cache's generation, so it is read once per generation.
    item.alpha = CanvasGroup::Alpha(g->gameObject());
    item.clip = ClipOf(c, e.clip, device_.height());
    items_.push_back(item);
  }
  std::stable_sort(items_.begin(), items_.end(), [&c](const Item& a, const Item& b) {
    const ui_detail::GraphicEntry& x = c.graphics[static_cast<std::size_t>(a.entry)];
    const ui_detail::GraphicEntry& y = c.graphics[static_cast<std::size_t>(b.entry)];
    if (x.overlay != y.overlay) return !x.overlay;
    if (x.sortingLayerValue != y.sortingLayerValue)
      return x.sortingLayerValue < y.sortingLayerValue;
    if (x.sortingOrder != y.sortingOrder) return x.sortingOrder < y.sortingOrder;
    if (x.rootVisit != y.rootVisit) return x.rootVisit < y.rootVisit;
    return x.depth < y.depth;
  });
}

int UIRenderer::Push(SDL_Texture* texture, const ClipRect& clip, int mask) {
  const int vertexCount = static_cast<int>(vertices_.size());
  const int indexCount = static_cast<int>(indices_.size());
  if (!batches_.empty()) {
    Batch& last = batches_.back();
    if (last.texture == texture && last.clip == clip && last.mask == mask)
      return vertexCount - last.firstVertex;
    last.indexCount = indexCount - last.firstIndex;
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
  if (mesh.indices.empty()) return;
  const int base = Push(texture, item.clip, item.mask);
  for (const UIVertex& v : mesh.vertices)
    vertices_.push_back(
        {map(v.position.x, v.position.y), ToSdl(v.color, item.alpha), {v.uv.x, 1.0f - v.uv.y}});
  for (uint32_t i : mesh.indices) indices_.push_back(base + static_cast<int>(i));
}

void UIRenderer::AddRectangle(SDL_FRect r, SDL_Color color, const ClipRect& clip) {
  if (color.a == 0 || r.w <= 0 || r.h <= 0) return;
  const int base = Push(nullptr, clip, -1);
  const SDL_FPoint corners[4] = {
      {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  for (const SDL_FPoint& p : corners) vertices_.push_back({p, color, {0, 0}});
  for (int i : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + i);
}

void UIRenderer::AddTiled(const Item& item, const Image& image, const Mapping& map) {
  const Sprite* s = image.sprite();
  const ImageData& pixels = *s->image();
  const Rect r = image.rectTransform()->rect();
  const float ppu = image.pixelsPerUnit();
  const float tw = s->rect().width / ppu, th = s->rect().height / ppu;
  constexpr float kMaxTiles = 10000;  // a tiny sprite on a large rect stretches instead
  if (!(tw > 0) || !(th > 0) || (r.width / tw) * (r.height / th) > kMaxTiles) {
    AppendMesh(image.mesh(), map, device_.TextureFor(s->image()), item);
    return;
  }
  const float u0 = s->rect().x / static_cast<float>(pixels.width);
  const float v0 = s->rect().y / static_cast<float>(pixels.height);
  const float du = s->rect().width / static_cast<float>(pixels.width);
  const float dv = s->rect().height / static_cast<float>(pixels.height);
  const SDL_Color color = ToSdl(image.color(), item.alpha);
  const int base0 = Push(device_.TextureFor(s->image()), item.clip, item.mask);
  int base = base0;
  for (float y = r.yMin(); y < r.yMax() - 1e-4f; y += th) {
    const float y1 = std::min(y + th, r.yMax());
    const float fv = (y1 - y) / th;
    for (float x = r.xMin(); x < r.xMax() - 1e-4f; x += tw) {
      const float x1 = std::min(x + tw, r.xMax());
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

void UIRenderer::AddGraphic(const Item& item) {
  const ui_detail::GraphicEntry& e = cache_->graphics[static_cast<std::size_t>(item.entry)];
  Graphic* g = e.graphic;
  const RectTransform* rt = g->rectTransform();
  if (!rt || !e.quad.valid) return;
  const Rect r = rt->rect();
  if (r.width == 0 || r.height == 0) return;
  const Mapping map{e.quad.origin.x,
                    e.quad.origin.y,
                    e.quad.e1.x / r.width,
                    e.quad.e1.y / r.width,
                    e.quad.e2.x / r.height,
                    e.quad.e2.y / r.height,
                    r.x,
                    r.y,
                    static_cast<float>(device_.height())};
  SDL_Texture* texture = nullptr;
  switch (item.kind) {
    case Kind::Image: {
      const auto* image = static_cast<const Image*>(g);
      const Sprite* s = image->sprite();
      if (s && s->image()) {
        texture = device_.TextureFor(s->image());
        const bool bordered = image->m_BorderMin.x > 0 || image->m_BorderMin.y > 0 ||
                              image->m_BorderMax.x > 0 || image->m_BorderMax.y > 0;
        if (texture && image->type() == Image::Type::Tiled && !bordered) {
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
bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0 || c == '\n'; }
Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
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
  if (!(scale > 0)) return;
  const bool upright = map.ay == 0 && map.bx == 0 && map.by > 0 && map.ax > 0;
  for (const TextGlyph& tg : layout.glyphs) {
    if (IsBlank(tg.character)) continue;
    const int pixels =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(tg.fontSize) * scale)));
    const GlyphAtlas::Glyph& glyph = atlas_.Find(*font, tg.character, pixels, StyleOf(tg.style));
    if (!glyph.texture) continue;
    const SDL_Color color = ToSdl(Times(tg.color, tint), item.alpha);
    const int base = Push(glyph.texture, item.clip, item.mask);
    SDL_FPoint p[4];  // top-left, top-right, bottom-right, bottom-left in target pixels
    if (upright) {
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
  SDL_Texture* solid = atlas_.solid(u, v);
  for (const TextDecoration& d : layout.decorations) {
    const SDL_Color color = ToSdl(Times(d.color, tint), item.alpha);
    const int base = Push(solid, item.clip, item.mask);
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
  for (char32_t c : decoded_) width += font->GetAdvance(c, size);
  float x = centred ? box.x + (box.w - width) / 2 : box.x + 2;
  const float baseline = std::round(box.y + (box.h + m.ascender + m.descender) / 2);
  const SDL_Color col = ToSdl(color, 1);
  for (char32_t c : decoded_) {
    const float advance = font->GetAdvance(c, size);
    if (!IsBlank(c)) {
      const GlyphAtlas::Glyph& g = atlas_.Find(*font, c, size, FontStyle::Normal);
      if (g.texture) {
        const int base = Push(g.texture, clip, -1);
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

void UIRenderer::AddGUI() {
  const float titleHeight = GUI::skin().windowTitleHeight;
  for (const GUIDrawCommand& cmd : GUI::drawList()) {
    ClipRect clip{static_cast<int>(std::lround(cmd.clip.x)),
                  static_cast<int>(std::lround(cmd.clip.y)),
                  static_cast<int>(std::lround(cmd.clip.width)),
                  static_cast<int>(std::lround(cmd.clip.height)), true};
    const SDL_FRect r{cmd.rect.x, cmd.rect.y, cmd.rect.width, cmd.rect.height};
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
    if (cmd.kind == GUIDrawKind::Window) textBox.h = std::min(titleHeight, r.h);
    AddGUIText(cmd.text, cmd.fontSize, cmd.color, textBox, clip,
               centred || cmd.kind == GUIDrawKind::Window);
  }
}

void UIRenderer::Build() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
  cache_ = &ui_detail::EnsureCache();
  atlas_.BeginFrame();
  BuildOrder();
  for (const Item& item : items_) AddGraphic(item);
  AddGUI();
  if (!batches_.empty())
    batches_.back().indexCount = static_cast<int>(indices_.size()) - batches_.back().firstIndex;
}

void UIRenderer::Submit() {
  for (std::size_t i = 0; i < batches_.size(); ++i) {
    const Batch& b = batches_[i];
    if (b.indexCount <= 0) continue;
    const std::size_t first = static_cast<std::size_t>(b.firstVertex);
    const std::size_t last = i + 1 < batches_.size()
                                 ? static_cast<std::size_t>(batches_[i + 1].firstVertex)
                                 : vertices_.size();
    device_.Draw(std::span<const SDL_Vertex>(vertices_).subspan(first, last - first),
                 std::span<const int>(indices_).subspan(static_cast<std::size_t>(b.firstIndex),
                                                        static_cast<std::size_t>(b.indexCount)),
                 b.texture, BlendMode::Blend, b.clip);
  }
}

void UIRenderer::Render(Color clear) {
  device_.BeginFrame(clear);
  Build();
  Submit();
}

}  // namespace engine
