/*
 * Draws the scene in two steps. Build fixes the main camera's numbers, which Visible and MappingOf
 * read, then Collect walks the hierarchy and notes an item per active, visible renderer. The items
 * are sorted, those outside the view are passed over, and the rest append to shared vertex and
 * index arrays. Push, called before vertices are appended, decides whether they join the open
 * batch or begin a new one. Submit only reads what the last Build left.
 */
#include "engine/render/WorldRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/SkeletonComponents.h"
#include "engine/core/Screen.h"
#include "engine/input/Camera.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/ui/SortingLayer.h"

namespace engine {

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr int kQuad[6] = {0, 1, 2, 2, 3, 0};
}  // namespace

WorldRenderer::WorldRenderer(RenderDevice& device) : device_(device) {}

// The group is passed by value: a SortingGroup here replaces it for this object and its children,
// while siblings still see the parent's. It takes its visit number before the object's components
// do, so it ranks by its own object's place.
void WorldRenderer::Collect(const GameObject* go, Group group) {
  if (!go->activeSelf()) return;  // hides the subtree
  if (const SortingGroup* g = go->GetComponent<SortingGroup>())
    group = {SortingLayer::GetLayerValueFromID(g->sortingLayerID()), g->sortingOrder(), visit_++,
             true};
  for (const auto& c : go->components()) {
    const auto* r = dynamic_cast<const Renderer*>(c.get());
    if (!r || !r->isVisible()) continue;
    Item item;
    item.renderer = r;
    item.visit = visit_++;
    const int layer = SortingLayer::GetLayerValueFromID(r->sortingLayerID());
    // Under a group of layer 2 and order 5, a renderer with order 1 gets layer 2, order 5 and
    // innerOrder 1, so its own values matter only within the group.
    if (group.set) {
      item.layer = group.layer;
      item.order = group.order;
      item.groupVisit = group.visit;
      item.innerLayer = layer;
      item.innerOrder = r->sortingOrder();
    } else {
      item.layer = layer;
      item.order = r->sortingOrder();
      item.groupVisit = item.visit;
    }
    items_.push_back(item);
  }
  for (const auto& child : go->children()) Collect(child.get(), group);
}

bool WorldRenderer::Visible(const Renderer& r) const {
  const Rect b = r.bounds();
  return b.xMax() >= view_.xMin() && b.xMin() <= view_.xMax() && b.yMax() >= view_.yMin() &&
         b.yMin() <= view_.yMax();
}

// Transforms the origin and two unit axes once, so each vertex costs only a few multiplications.
// With 800 x 600 pixels for both screen and target and an orthographicSize of 6, a unit is 300 / 6
// = 50 pixels; an origin 2 units right of and 1 above the camera lands at x = 2 * 50 + 400 = 500,
// y = 600 - (50 + 300) = 250.
WorldRenderer::Mapping WorldRenderer::MappingOf(const Renderer& r) const {
  const Transform* t = r.transform();
  const Vector3 o = t->TransformPoint({0, 0, 0});
  const Vector3 ex = t->TransformPoint({1, 0, 0}) - o;
  const Vector3 ey = t->TransformPoint({0, 1, 0}) - o;
  const Vector3 d = o - cameraAt_;
  const float k = pixelsPerUnit_;
  // Target pixels run down: y is flipped.
  return {Dot(d, right_) * k + halfWidth_,
          targetHeight_ - (Dot(d, up_) * k + halfHeight_),
          Dot(ex, right_) * k,
          -Dot(ex, up_) * k,
          Dot(ey, right_) * k,
          -Dot(ey, up_) * k};
}

// Returns the next vertex's offset within its batch, to be added to local indices. The same
// texture as the last batch continues it; another closes it by fixing its indexCount.
int WorldRenderer::Push(SDL_Texture* texture) {
  const int vertexCount = static_cast<int>(vertices_.size());
  const int indexCount = static_cast<int>(indices_.size());
  if (!batches_.empty()) {
    Batch& last = batches_.back();
    if (last.texture == texture) return vertexCount - last.firstVertex;
    last.indexCount = indexCount - last.firstIndex;
    // A batch that got no indices, such as one opened for particles that all have size 0, is
    // overwritten instead of left as an empty draw.
    if (last.indexCount == 0) {
      last = {texture, vertexCount, indexCount, 0};
      return 0;
    }
  }
  batches_.push_back({texture, vertexCount, indexCount, 0});
  return 0;
}

void WorldRenderer::AddSprite(const Renderer& r) {
  const auto& sr = static_cast<const SpriteRenderer&>(r);
  const Sprite* s = sr.sprite().get();
  if (!s || !s->image() || s->image()->width <= 0 || s->image()->height <= 0) return;
  SDL_Texture* texture = device_.TextureFor(s->image());
  if (!texture) return;
  const Rect rect = s->rect();
  const Vector2 pivot = s->pivot();
  constexpr float ppu = SpriteRenderer::kPixelsPerUnit;
  // The corners about the pivot in the object's space; a flip mirrors the picture about it.
  const float fx = sr.flipX() ? -1.0f : 1.0f, fy = sr.flipY() ? -1.0f : 1.0f;
  // A rectangle 64 pixels wide with pivot.x 0.25 runs from -16 / ppu to 48 / ppu; with flipX, from
  // 16 / ppu to -48 / ppu. The texture coordinates stay with their corners, which is what mirrors
  // the picture.
  const float x0 = -pivot.x * rect.width / ppu * fx, x1 = (1 - pivot.x) * rect.width / ppu * fx;
  const float y0 = -pivot.y * rect.height / ppu * fy, y1 = (1 - pivot.y) * rect.height / ppu * fy;
  // Sprite rectangles count rows from the bottom; texture coordinates from the top.
  const float w = static_cast<float>(s->image()->width), h = static_cast<float>(s->image()->height);
  const float u0 = rect.x / w, u1 = (rect.x + rect.width) / w;
  // In an image 100 rows high, a rectangle with y 10 and height 30 gives vTop = 1 - 40 / 100 = 0.6
  // and vBottom = 0.9.
  const float vTop = 1 - (rect.y + rect.height) / h, vBottom = 1 - rect.y / h;
  const Mapping map = MappingOf(r);
  const SDL_Color color = ToSdl(sr.color());
  const int base = Push(texture);
  vertices_.push_back({map(x0, y0), color, {u0, vBottom}});
  vertices_.push_back({map(x1, y0), color, {u1, vBottom}});
  vertices_.push_back({map(x1, y1), color, {u1, vTop}});
  vertices_.push_back({map(x0, y1), color, {u0, vTop}});
  for (int i : kQuad) indices_.push_back(base + i);
}

void WorldRenderer::AddSkeleton(const Renderer& r) {
  const auto* mr = dynamic_cast<const anim::SkeletonMeshRenderer*>(&r);
  if (!mr) return;
  const anim::SkeletonMesh& mesh = mr->mesh();
  if (mesh.indices.empty()) return;
  const Mapping map = MappingOf(r);
  const int base = Push(nullptr);
  for (const anim::SkeletonVertex& v : mesh.vertices)
    vertices_.push_back({map(v.position.x, v.position.y), ToSdl(v.color), {v.uv.x, v.uv.y}});
  const auto count = static_cast<uint32_t>(mesh.vertices.size());
  for (uint32_t i : mesh.indices)
    if (i < count) indices_.push_back(base + static_cast<int>(i));
}

void WorldRenderer::AddParticles(const Renderer& r) {
  const auto* ps = r.GetComponent<ParticleSystem>();
  if (!ps || ps->particleCount() == 0) return;
  const ParticleArrays& p = ps->particles();
  const Mapping map = MappingOf(r);
  const SDL_Color color = ToSdl(ps->startColor());
  if (color.a == 0) return;
  int base = Push(nullptr);
  for (std::size_t i = 0; i < p.count(); ++i) {
    const float half = p.size[i] / 2;
    if (!(half > 0)) continue;
    const float x = p.x[i], y = p.y[i];
    vertices_.push_back({map(x - half, y - half), color, {0, 0}});
    vertices_.push_back({map(x + half, y - half), color, {0, 0}});
    vertices_.push_back({map(x + half, y + half), color, {0, 0}});
    vertices_.push_back({map(x - half, y + half), color, {0, 0}});
    for (int k : kQuad) indices_.push_back(base + k);
    // Moves on only after a square was appended, so base stays in step with vertices_ when
    // particles are skipped.
    base += 4;
  }
}

void WorldRenderer::Build() {
  items_.clear();
  drawOrder_.clear();
  vertices_.clear();
  indices_.clear();
  batches_.clear();
  const Camera* camera = Camera::main();
  // The arrays are already empty, so returning here draws nothing instead of last frame's world.
  // The negated test also turns away a NaN size.
  if (!camera || !(camera->orthographicSize() > 0) || Screen::width() <= 0 || Screen::height() <= 0)
    return;
  const Transform* ct = camera->transform();
  const Quaternion rot = ct->rotation();
  cameraAt_ = ct->position();
  right_ = rot * Vector3{1, 0, 0};
  up_ = rot * Vector3{0, 1, 0};
  halfWidth_ = static_cast<float>(Screen::width()) / 2;
  halfHeight_ = static_cast<float>(Screen::height()) / 2;
  pixelsPerUnit_ = halfHeight_ / camera->orthographicSize();
  targetHeight_ = static_cast<float>(device_.height());
  // The view's world box: around its four corners (a turned camera sees a turned rectangle).
  const float hw = halfWidth_ / pixelsPerUnit_, hh = camera->orthographicSize();
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (const float sx : {-1.0f, 1.0f})
    for (const float sy : {-1.0f, 1.0f}) {
      // With hw 8 and hh 6, a camera turned by 90 degrees about z gets a box 12 wide and 16 high.
      const Vector3 c = cameraAt_ + right_ * (sx * hw) + up_ * (sy * hh);
      minX = std::min(minX, c.x);
      maxX = std::max(maxX, c.x);
      minY = std::min(minY, c.y);
      maxY = std::max(maxY, c.y);
    }
  view_ = {minX, minY, maxX - minX, maxY - minY};

  visit_ = 0;
  for (const auto& root : SceneManager::roots()) Collect(root.get(), Group{});
  // Every key ends in the unique visit, so the plain sort is stable (and allocates nothing).
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    // Compared before the inner values, so two groups of equal layer and order never interleave,
    // whatever the orders inside them.
    if (a.groupVisit != b.groupVisit) return a.groupVisit < b.groupVisit;
    if (a.innerLayer != b.innerLayer) return a.innerLayer < b.innerLayer;
    if (a.innerOrder != b.innerOrder) return a.innerOrder < b.innerOrder;
    return a.visit < b.visit;
  });
  for (const Item& item : items_) {
    const Renderer& r = *item.renderer;
    // Culling comes before Push, so a renderer out of sight cannot split a batch. drawOrder_
    // records what passes here, even a sprite that then adds no geometry.
    if (!Visible(r)) continue;
    drawOrder_.push_back(&r);
    switch (r.kind()) {
      case Renderer::Kind::Sprite: AddSprite(r); break;
      case Renderer::Kind::Mesh:
      case Renderer::Kind::SkinnedMesh: AddSkeleton(r); break;
      case Renderer::Kind::Particle: AddParticles(r); break;
      case Renderer::Kind::Other: break;
    }
  }
  // Push closes a batch only when another follows, so the last one gets its count here; without it
  // Submit would skip that batch.
  if (!batches_.empty())
    batches_.back().indexCount = static_cast<int>(indices_.size()) - batches_.back().firstIndex;
}

void WorldRenderer::Submit() {
  for (std::size_t i = 0; i < batches_.size(); ++i) {
    const Batch& b = batches_[i];
    if (b.indexCount <= 0) continue;
    const auto first = static_cast<std::size_t>(b.firstVertex);
    // A batch stores no vertex count, so its range ends where the next one starts: with starts at
    // 0 and 8 and 20 vertices in all, the ranges are 0 to 8 and 8 to 20.
    const std::size_t last = i + 1 < batches_.size()
                                 ? static_cast<std::size_t>(batches_[i + 1].firstVertex)
                                 : vertices_.size();
    device_.Draw(std::span<const SDL_Vertex>(vertices_).subspan(first, last - first),
                 std::span<const int>(indices_).subspan(static_cast<std::size_t>(b.firstIndex),
                                                        static_cast<std::size_t>(b.indexCount)),
                 b.texture, BlendMode::Blend, ClipRect{});
  }
}

}  // namespace engine
