#pragma once
// WorldRenderer: turns the world's renderers (engine::Renderer: sprites, skeleton meshes,
// particles) into batches of triangles for a RenderDevice, as the main camera sees them.
//
// What is drawn
// - Every visible renderer (Renderer::isVisible) of the scene whose bounds() meet the main
//   camera's view (Camera::main(): orthographic, centred on its transform; the view's world box
//   when the camera is turned). No main camera, or an orthographic size of 0, draws no world.
// - World units become screen pixels as Camera::WorldToScreenPoint has them (the screen's height
//   is 2 x orthographicSize units); z is ignored.
// Order (bottom first)
// - By the sorting layer's value, then sortingOrder. A renderer under a SortingGroup takes the
//   group's layer and order, so the group's subtree sorts as one piece among the others; inside
//   it the renderers sort by their own layer value and order. Only the nearest group counts
//   (Renderer::sortingGroup()): a group inside a group sorts among the outer group's peers.
// - Ties go by the hierarchy's visit order (roots in order, parents before children, components
//   in order; a group by its own object's place), so a later one draws above.
// What each renderer looks like
// - SpriteRenderer: one quad of the sprite's rectangle of its texture, its pivot on the object's
//   position, SpriteRenderer::kPixelsPerUnit pixels per unit through the object's transform
//   (scale and rotation), mirrored about the pivot by flipX / flipY, the texture times its colour.
// - SkeletonMeshRenderer: the skeleton's mesh (SkeletonMeshRenderer::mesh()) through the object's
//   transform, in vertex colours (skeleton data carries no texture).
// - ParticleSystemRenderer: one square per live particle of its object's ParticleSystem, of the
//   particle's size, in the system's start colour (particles carry no colour of their own).
// - Other renderers draw nothing.
// The frame draws the world first and every canvas over it (UIRenderer.h: camera canvases, then
// overlays, then the immediate-mode GUI): canvases do not sort against world renderers.
// Build reuses its arrays: in a steady state a frame allocates nothing.
#include <SDL.h>

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class GameObject;
class Renderer;

class WorldRenderer {
 public:
  explicit WorldRenderer(RenderDevice& device);

  // The frame's batches from the scene as it is now.
  void Build();
  // Draws them into the current target (over what it holds).
  void Submit();

  struct Batch {
    SDL_Texture* texture = nullptr;
    int firstVertex = 0;  // indices count from here
    int firstIndex = 0;
    int indexCount = 0;
  };
  // The renderers the last Build drew, bottom first.
  const std::vector<const Renderer*>& drawOrder() const { return drawOrder_; }
  const std::vector<SDL_Vertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  const std::vector<Batch>& batches() const { return batches_; }

 private:
  struct Item {
    const Renderer* renderer = nullptr;
    int layer = 0, order = 0;  // the group's when under one
    int groupVisit = 0;        // the group's visit, or the renderer's own
    int innerLayer = 0, innerOrder = 0;
    int visit = 0;
  };
  struct Group {
    int layer = 0, order = 0, visit = 0;
    bool set = false;
  };
  // Local xy of a renderer's object to target pixels: origin + ex * x + ey * y.
  struct Mapping {
    float ox, oy, ax, ay, bx, by;
    SDL_FPoint operator()(float x, float y) const {
      return {ox + ax * x + bx * y, oy + ay * x + by * y};
    }
  };
  void Collect(const GameObject* go, Group group);
  bool Visible(const Renderer& r) const;
  Mapping MappingOf(const Renderer& r) const;
  int Push(SDL_Texture* texture);
  void AddSprite(const Renderer& r);
  void AddSkeleton(const Renderer& r);
  void AddParticles(const Renderer& r);

  RenderDevice& device_;
  std::vector<Item> items_;
  std::vector<const Renderer*> drawOrder_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<Batch> batches_;
  int visit_ = 0;
  // This frame's camera: the view's world box, and world to target pixels.
  Rect view_;
  Vector3 cameraAt_, right_, up_;
  float pixelsPerUnit_ = 0, halfWidth_ = 0, halfHeight_ = 0, targetHeight_ = 0;
};

}  // namespace engine
