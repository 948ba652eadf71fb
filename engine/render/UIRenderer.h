#pragma once
// UIRenderer: turns the engine's UI and immediate-mode GUI into batches of triangles for a
// RenderDevice, in the engine's drawing order.
//
// Order (bottom first):
// - camera canvases before overlays; then by sorting layer value, sorting order, and the visit
//   order of sorting roots (a later root draws above at equal sorting); within a sorting root, the
//   graphics by depth (hierarchy order). Nested canvases without overrideSorting are part of their
//   parent's root; with it they sort on their own.
// - Culled graphics (behind the camera, as hidden windows are, or wholly outside a RectMask2D),
//   hidden mask graphics and graphics that draw nothing are left out.
// - The immediate-mode GUI draws last, over every canvas, in its call order.
// What a graphic looks like:
// - Its mesh (local space) mapped through its rect's screen quad; vertex colours times the alpha
//   of the canvas groups above. Images draw their sprite's texture, raw images their texture,
//   anything without one its vertex colours.
// - Tiled images: the border patches as in Sliced, the middle one quad per tile of the sprite's
//   middle (SDL's geometry has no wrap mode); the last row and column of tiles are cut, geometry
//   and texture coordinates alike.
// - Texts and rich labels through the glyph atlas (GlyphAtlas.h).
// - Clipping: the intersection of the RectMask2D and Mask rectangles above, as a clip rectangle;
//   a Mask whose graphic has a sprite is a shaped mask (its subtree is drawn into a target texture
//   whose alpha is multiplied by the mask's coverage).
// Build reuses its arrays: in a steady state a frame allocates nothing.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/GlyphAtlas.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/Graphic.h"

namespace engine {


class UIRenderer {
 public:
  explicit UIRenderer(RenderDevice& device);
  ~UIRenderer();

  // The frame's batches from the current UI state (run the canvas update first; the engine's
  // frame does) and the GUI's draw list.
  void Build();
  void Submit();
  // Build + Submit into the current target, after clearing it.
  void Render(Color clear);

  struct Batch {
    SDL_Texture* texture = nullptr;
    ClipRect clip;
    int firstVertex = 0;  // indices count from here
    int firstIndex = 0;
    int indexCount = 0;
    int mask = -1;  // shaped mask section (index into masks_), -1 for the screen
  };
  const std::vector<SDL_Vertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  const std::vector<Batch>& batches() const { return batches_; }
  GlyphAtlas& atlas() { return atlas_; }

 private:
  struct Mapping;
  enum class Kind : uint8_t { Plain, Image, RawImage, Text, RichText };
  struct Item {
    int entry = 0;
    Kind kind = Kind::Plain;
    float alpha = 1;
    ClipRect clip;
    int mask = -1;
  };
  // A Mask whose graphic has a sprite: what lies below it is drawn into a target texture whose
  // alpha is then multiplied by the mask graphic's own coverage (no stencil in SDL's software
  // renderer). Only the innermost shaped mask applies; outer ones still clip by their rect.
  struct ShapedMask {
    int entry = -1;  // the mask graphic's cache entry
    ClipRect bounds;
    // This frame's geometry of the mask graphic, in maskVertices_ / maskIndices_.
    SDL_Texture* texture = nullptr;
    int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
  };
  int ShapedMaskAbove(const Graphic* g);
  bool MappingOf(const ui_detail::GraphicEntry& e, Mapping& map) const;
  void DrawBatch(std::size_t i);
  void BuildMasks();
  void SubmitMasked(int mask, std::size_t first, std::size_t last);
  void BuildOrder();
  void AddGraphic(const Item& item);
  void AddGUI();
  void AddTiled(const Item& item, const class Image& image, const Mapping& map);
  // Makes the batch for (texture, clip, mask) the last one; returns the base to add to indices
  // of vertices appended now.
  int Push(SDL_Texture* texture, const ClipRect& clip, int mask);
  void AppendMesh(const UIMesh& mesh, const Mapping& map, SDL_Texture* texture, const Item& item);
  void AddRectangle(SDL_FRect r, SDL_Color color, const ClipRect& clip);
  void AddText(const Item& item, const struct TextLayoutResult& layout, const Font* font,
               Color tint, const Mapping& map);
  // One line of GUI text in target pixels (top-left origin), clipped.
  void AddGUIText(const std::string& text, int size, Color color, SDL_FRect box,
                  const ClipRect& clip, bool centred);

  RenderDevice& device_;
  GlyphAtlas atlas_;
  std::u32string decoded_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<Batch> batches_;
  std::vector<Item> items_;
  std::vector<ShapedMask> masks_;
  std::vector<SDL_Vertex> maskVertices_;
  std::vector<int> maskIndices_;
  SDL_Texture* maskTarget_ = nullptr;
  SDL_Texture* maskResult_ = nullptr;
  int maskTargetW_ = 0, maskTargetH_ = 0;
  ImageData coverage_, content_;
  const ui_detail::Cache* cache_ = nullptr;
  uint64_t orderGeneration_ = 0;
};

}  // namespace engine
