/*
 * Builds the mesh of a sprite image and reports its preferred size. Setters store a value and mark
 * the graphic dirty; OnPopulateMesh later works out the drawing rect and the sprite's uv rect,
 * then appends a plain quad, a nine-part grid or a partial fill. Sprite pixels become canvas units
 * through pixelsPerUnit, which the preferred sizes, SetNativeSize and the borders share. The
 * populate helpers only append to the mesh, and PopulateSliced relies on its caller having checked
 * that a sprite exists.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ui/Canvas.h"

namespace engine {

namespace {
constexpr float kSpritePixelsPerUnit = 100;

// Carries a point's relative place in r over to uv. A rect with no width or height maps to the low
// uv edge instead of dividing by zero.
Vector2 MapUV(Vector2 p, Rect r, Rect uv) {
  const float u = r.width == 0 ? 0 : (p.x - r.x) / r.width;
  const float v = r.height == 0 ? 0 : (p.y - r.y) / r.height;
  return {uv.x + u * uv.width, uv.y + v * uv.height};
}

// Where a ray from `c` (inside the rect or on its edge) leaves the rect.
Vector2 RayExit(Vector2 c, float angle, Rect r) {
  const float dx = std::cos(angle), dy = std::sin(angle);
  constexpr float kFar = 1e30f;
  float tx = kFar, ty = kFar;
  // Nearly axis-parallel rays ignore the other axis. In float, sin(pi) is a tiny nonzero value;
  // from a centre on the bottom edge, dividing by it would give an exit distance of 0 and collapse
  // the point onto the centre.
  if (dx > 1e-6f) tx = (r.xMax() - c.x) / dx;
  else if (dx < -1e-6f) tx = (r.xMin() - c.x) / dx;
  if (dy > 1e-6f) ty = (r.yMax() - c.y) / dy;
  else if (dy < -1e-6f) ty = (r.yMin() - c.y) / dy;
  const float t = std::max(0.0f, std::min(tx, ty));
  return {c.x + dx * t, c.y + dy * t};
}
}  // namespace

void Image::set_sprite(Ref<Sprite> s) {
  if (s == m_Sprite) return;
  m_Sprite = s;
  SetAllDirty();
}
// The type decides whether the preferred size comes from the borders or the whole sprite, so a
// change dirties everything and not just the vertices.
void Image::set_type(Type t) {
  if (t == m_Type) return;
  m_Type = t;
  SetAllDirty();
}
// Preferred sizes ignore the aspect setting, so only the mesh needs rebuilding.
void Image::set_preserveAspect(bool v) {
  if (v == m_PreserveAspect) return;
  m_PreserveAspect = v;
  SetVerticesDirty();
}
void Image::set_fillCenter(bool v) {
  if (v == m_FillCenter) return;
  m_FillCenter = v;
  SetVerticesDirty();
}
void Image::set_fillMethod(FillMethod m) {
  if (m == m_FillMethod) return;
  m_FillMethod = m;
  SetVerticesDirty();
}
// Clamps before comparing, so pushing a full image from 1 to 1.5 triggers no rebuild.
void Image::set_fillAmount(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  if (v == m_FillAmount) return;
  m_FillAmount = v;
  SetVerticesDirty();
}
void Image::set_fillClockwise(bool v) {
  if (v == m_FillClockwise) return;
  m_FillClockwise = v;
  SetVerticesDirty();
}
void Image::set_fillOrigin(int v) {
  if (v == m_FillOrigin) return;
  m_FillOrigin = v;
  SetVerticesDirty();
}
void Image::set_border(Vector2 leftBottom, Vector2 rightTop) {
  m_BorderMin = leftBottom;
  m_BorderMax = rightTop;
  SetAllDirty();
}

// Sprite pixels per canvas unit. A canvas reference of 50 gives 100 / 50 = 2, so a 64-pixel sprite
// measures 32 units; no canvas, or a reference of zero or below, gives 1.
float Image::pixelsPerUnit() const {
  const Canvas* c = canvas();
  const float ref = c ? c->referencePixelsPerUnit() : kSpritePixelsPerUnit;
  return ref > 0 ? kSpritePixelsPerUnit / ref : 1;
}

// A sliced or tiled image asks only for room for its two side borders, since the centre can shrink
// to nothing.
float Image::preferredWidth() const {
  const Sprite* s = sprite();
  if (!s) return 0;
  if (m_Type == Type::Sliced || m_Type == Type::Tiled)
    return (m_BorderMin.x + m_BorderMax.x) / pixelsPerUnit();
  return s->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const {
  const Sprite* s = sprite();
  if (!s) return 0;
  if (m_Type == Type::Sliced || m_Type == Type::Tiled)
    return (m_BorderMin.y + m_BorderMax.y) / pixelsPerUnit();
  return s->rect().height / pixelsPerUnit();
}

void Image::SetNativeSize() {
  const Sprite* s = sprite();
  RectTransform* rt = rectTransform();
  if (!s || !rt) return;
  const float ppu = pixelsPerUnit();
  // Brings the anchors together first, so that sizeDelta is the size itself and not an offset from
  // a stretched anchor span.
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta({s->rect().width / ppu, s->rect().height / ppu});
  SetAllDirty();
}

Rect Image::DrawingRect() const {
  const RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect{};
  const Sprite* s = sprite();
  if (!m_PreserveAspect || !s || s->rect().height <= 0 || r.height <= 0 || r.width <= 0) return r;
  if (m_Type != Type::Simple && m_Type != Type::Filled) return r;
  const float spriteAspect = s->rect().width / s->rect().height;
  const Vector2 pivot = rt->pivot();
  // The rect is wider than the sprite, so the width shrinks. The space freed is split by the
  // pivot, which keeps the pivot point still: 200x100 with a square sprite and pivot 0.5 becomes
  // 100 wide, moved right by 50.
  if (r.width / r.height > spriteAspect) {
    const float old = r.width;
    r.width = r.height * spriteAspect;
    r.x += (old - r.width) * pivot.x;
  } else {
    const float old = r.height;
    r.height = r.width / spriteAspect;
    r.y += (old - r.height) * pivot.y;
  }
  return r;
}

Rect Image::OuterUV() const {
  const Sprite* s = sprite();
  const Texture2D* t = s ? s->texture().get() : nullptr;
  // Without a usable texture the whole 0..1 range is returned, so callers always get a valid uv
  // rect.
  if (!s || !t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
  const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
  const Rect r = s->rect();
  return {r.x / w, r.y / h, r.width / w, r.height / h};
}

void Image::OnPopulateMesh(UIMesh& mesh) {
  const Rect r = DrawingRect();
  const Rect uv = OuterUV();
  // Without a sprite the type is ignored: even a Filled image draws its full rect in plain colour.
  if (!sprite()) {
    mesh.AddRect(r, uv, m_Color);
    return;
  }
  switch (m_Type) {
    case Type::Simple: mesh.AddRect(r, uv, m_Color); break;
    case Type::Sliced:
    case Type::Tiled: PopulateSliced(mesh, r, uv); break;
    case Type::Filled: PopulateFilled(mesh, r, uv); break;
  }
}

Image::Borders Image::SqueezedBorders(Vector2 size) const {
  const float ppu = pixelsPerUnit();
  Borders b{m_BorderMin.x / ppu, m_BorderMin.y / ppu, m_BorderMax.x / ppu, m_BorderMax.y / ppu};
  // Borders too big for the rect shrink in proportion until they just meet. Borders of 30 and 10
  // in a width of 20 scale by 0.5 to 15 and 5. Each axis is handled separately.
  if (b.left + b.right > size.x && b.left + b.right > 0) {
    const float k = size.x / (b.left + b.right);
    b.left *= k;
    b.right *= k;
  }
  if (b.bottom + b.top > size.y && b.bottom + b.top > 0) {
    const float k = size.y / (b.bottom + b.top);
    b.bottom *= k;
    b.top *= k;
  }
  return b;
}

void Image::PopulateSliced(UIMesh& mesh, Rect r, Rect uv) const {
  const auto [left, bottom, right, top] = SqueezedBorders({r.width, r.height});
  const Sprite* s = sprite();
  const float su = s->rect().width > 0 ? uv.width / s->rect().width : 0;
  const float sv = s->rect().height > 0 ? uv.height / s->rect().height : 0;
  const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
  // The uv cuts use the unsqueezed borders, so squeezed corners still show their whole border art,
  // only smaller.
  const float us[4] = {uv.xMin(), uv.xMin() + m_BorderMin.x * su, uv.xMax() - m_BorderMax.x * su,
                       uv.xMax()};
  const float vs[4] = {uv.yMin(), uv.yMin() + m_BorderMin.y * sv, uv.yMax() - m_BorderMax.y * sv,
                       uv.yMax()};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1 && !m_FillCenter) continue;
      // Drops cells without area, such as the edge cells of a zero border or the centre when
      // squeezed borders meet.
      if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
      mesh.AddRect({xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]},
                   {us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]}, m_Color);
    }
}

void Image::PopulateFilled(UIMesh& mesh, Rect r, Rect uv) const {
  const float amount = m_FillAmount;
  if (amount <= 0) return;
  if (m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical) {
    Rect part = r;
    const bool fromEnd = m_FillOrigin == 1;
    if (m_FillMethod == FillMethod::Horizontal) {
      part.width = r.width * amount;
      if (fromEnd) part.x = r.xMax() - part.width;
    } else {
      part.height = r.height * amount;
      if (fromEnd) part.y = r.yMax() - part.height;
    }
    // Cuts the uv to match the part, so the sprite is revealed and not squashed. At amount 0.25
    // from the right of a 200-wide rect, the part covers the last 50 units and the last quarter of
    // the uv width.
    const Vector2 a = MapUV({part.xMin(), part.yMin()}, r, uv),
                  b = MapUV({part.xMax(), part.yMax()}, r, uv);
    mesh.AddRect(part, {a.x, a.y, b.x - a.x, b.y - a.y}, m_Color);
    return;
  }

  // Radial fills: a fan from the sweep's centre over the part the sweep has passed. Angles are
  // taken in the unit square mapped onto the rect, so half a quarter sweep ends on the diagonal.
  const Rect full = r;
  r = {0, 0, 1, 1};
  constexpr float kPi = std::numbers::pi_v<float>;
  const float clockwise = m_FillClockwise ? -1.0f : 1.0f;  // angles grow counter-clockwise
  // Wraps any integer into 0..3 for the table lookups below; -1 becomes 3.
  const int origin = ((m_FillOrigin % 4) + 4) % 4;
  // Bottom-left, top-left, top-right, bottom-right: also the Radial90 origins.
  const Vector2 rectCorners[4] = {
      {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  Vector2 c;
  float start = 0, sweep = 0;
  switch (m_FillMethod) {
    case FillMethod::Radial90: {
      // The quadrant opens into the rect from the origin corner.
      const float low[4] = {0, -kPi / 2, kPi, kPi / 2};
      c = rectCorners[origin];
      sweep = kPi / 2;
      // low holds the smallest angle of each quadrant, so a clockwise sweep starts at the other
      // end. From the bottom-left, clockwise at amount 0.5 runs from 90 degrees down to 45, ending
      // on the opposite corner.
      start = m_FillClockwise ? low[origin] + sweep : low[origin];
      break;
    }
    case FillMethod::Radial180: {
      // Origins: bottom, left, top, right edge; start a quarter turn off the inward direction.
      const Vector2 centres[4] = {{r.center().x, r.yMin()},
                                  {r.xMin(), r.center().y},
                                  {r.center().x, r.yMax()},
                                  {r.xMax(), r.center().y}};
      const float inward[4] = {kPi / 2, 0, -kPi / 2, kPi};
      c = centres[origin];
      sweep = kPi;
      start = inward[origin] - clockwise * kPi / 2;
      break;
    }
    default: {
      // Origins: bottom, right, top, left.
      const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};
      c = r.center();
      sweep = 2 * kPi;
      start = starts[origin];
      break;
    }
  }
  const float total = sweep * amount;
  auto vertex = [&](Vector2 p) {
    const Vector2 q{full.x + p.x * full.width, full.y + p.y * full.height};
    return UIVertex{{q.x, q.y, 0}, m_Color, MapUV(p, r, uv)};
  };
  std::vector<std::pair<float, Vector2>> boundary;  // (angle from start along the sweep, point)
  boundary.emplace_back(0.0f, RayExit(c, start, r));
  for (const Vector2& k : rectCorners) {
    const Vector2 d = k - c;
    // For Radial90 the centre is itself a corner, which has no direction and would give a
    // meaningless angle.
    if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f) continue;
    float rel = (std::atan2(d.y, d.x) - start) * clockwise;
    // fmod keeps the sign of its input, so negative results are lifted into 0..2 pi, the distance
    // travelled along the sweep in its own direction.
    rel = std::fmod(rel, 2 * kPi);
    if (rel < 0) rel += 2 * kPi;
    // Corners that coincide with the start or end ray are left out, because those points are added
    // separately and would produce empty triangles.
    if (rel > 1e-5f && rel < total - 1e-5f) boundary.emplace_back(rel, k);
  }
  boundary.emplace_back(total, RayExit(c, start + clockwise * total, r));
  // The corners were visited in rect order, not sweep order. The first and last entries stay fixed
  // as the ends of the sweep.
  std::sort(boundary.begin() + 1, boundary.end() - 1,
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto base = static_cast<uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back(vertex(c));
  for (const auto& [angle, p] : boundary) mesh.vertices.push_back(vertex(p));
  // Joins the centre to each neighbouring pair of boundary points. A full-circle fill from the
  // bottom at amount 0.5 has its start, two corners and its end: four points, so three triangles.
  for (uint32_t i = 1; i < static_cast<uint32_t>(boundary.size()); ++i) {
    mesh.indices.push_back(base);
    mesh.indices.push_back(base + i);
    mesh.indices.push_back(base + i + 1);
  }
}

}  // namespace engine
