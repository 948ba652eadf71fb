#pragma once
// Graphic: a drawable UI element on a canvas (colour, material, raycast target, a mesh).
//
// - A graphic belongs to the nearest enabled Canvas above it (its own object included); while
//   enabled it is listed for that canvas (GraphicRegistry) so the raycaster and the draw list find
//   it. Without a canvas above it a graphic draws nothing and is never hit.
// - depth(): its drawing order among the graphics of its canvas's sorting root (hierarchy order,
//   parents before children, earlier siblings first); -1 when it is on no canvas.
// - depth(), culled(), Raycast() and the draw list read the raycast cache: free while nothing has
//   moved since the last query, one walk over all canvases after any transform or hierarchy change
//   (so do not interleave them with rect changes in a loop). canvas() is a plain walk up.
// - Dirty flags are cheap to set; the canvas update before drawing (every frame, or
//   Canvas::ForceUpdateCanvases) rebuilds the mesh of graphics whose vertices are dirty.
// - Subclasses fill the mesh in OnPopulateMesh (local space of the rect transform, relative to its
//   pivot) and may override Raycast for a finer test (the rect and clipping are tested first).
// - Overriding OnEnable/OnDisable: call Graphic::OnEnable()/Graphic::OnDisable().
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/graphics/Material.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;
class Canvas;
class Graphic;
class GraphicRaycaster;

namespace ui_detail {
struct CacheBuilder;
void RebuildDirtyGraphics();

// A rect as seen on screen: a parallelogram, tested through its inverse basis.
struct ScreenQuad {
  Vector2 origin;
  Vector2 e1, e2;  // edges along the rect's x and y (the renderer maps by them)
  float ia = 0, ib = 0, ic = 0, id = 0;  // inverse of [e1 e2]
  Vector2 min, max;                      // bounds
  bool valid = false;
  bool Contains(Vector2 p) const {
    const float dx = p.x - origin.x, dy = p.y - origin.y;
    const float u = ia * dx + ib * dy, v = ic * dx + id * dy;
    return valid && u >= 0 && u <= 1 && v >= 0 && v <= 1;
  }
};

// What the raycaster and the draw list know about one enabled graphic under a canvas. Rebuilt
// when transforms, the hierarchy or UI settings change.
struct GraphicEntry {
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;       // nearest canvas
  Canvas* sortingRoot = nullptr;  // the canvas whose sorting applies
  const GraphicRaycaster* raycaster = nullptr;
  ScreenQuad quad;
  float distance = 0;
  int depth = 0;
  int clip = -1;  // innermost clipper above, index into Cache::clips
  int sortingLayerValue = 0;
  int sortingLayerId = 0;
  int sortingOrder = 0;
  int rootVisit = 0;    // sorting roots in visit order (later draws above at equal sorting)
  bool overlay = true;  // drawn over camera canvases
  bool raycastTarget = true;
  bool blocked = false;   // a canvas group above does not block raycasts
  bool behind = false;    // behind the canvas's camera
  bool reversed = false;  // seen from its back
  bool culled = false;    // behind the camera or wholly outside a RectMask2D
  bool hiddenMaskGraphic = false;
};

struct ClipEntry {
  ScreenQuad quad;
  int parent = -1;
};

struct Cache {
  std::vector<GraphicEntry> graphics;
  std::vector<ClipEntry> clips;
  std::vector<std::vector<int>> byRaycaster;
  std::vector<std::vector<Graphic*>> byCanvas;
  uint64_t generation = 1;
  bool ClipAllows(int clip, Vector2 p) const {
    for (; clip >= 0; clip = clips[static_cast<std::size_t>(clip)].parent)
      if (!clips[static_cast<std::size_t>(clip)].quad.Contains(p)) return false;
    return true;
  }
};

// Brings the cache up to date (cheap when nothing changed).
const Cache& EnsureCache();
const GraphicEntry* EntryOf(const Graphic* g);
}  // namespace ui_detail

struct UIVertex {
  Vector3 position;
  Color color;
  Vector2 uv;
};

// Triangles of a graphic. AddQuad takes corners bottom-left, top-left, top-right, bottom-right.
struct UIMesh {
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  void AddQuad(const UIVertex (&corners)[4]);
  // A quad over `r` with uv over `uv`, all one colour.
  void AddRect(Rect r, Rect uv, Color color);
  int quadCount() const { return static_cast<int>(indices.size() / 6); }
};

class Graphic : public UIBehaviour {
 public:
  // One graphic per object: its rect transform registers one, and a second add is refused.
  using DisallowMultipleComponent = Graphic;

  Color color() const { return m_Color; }
  void set_color(Color c);
  // Fades the colour from its current value to `target` over `duration` seconds (scaled time, or
  // unscaled when ignoreTimeScale), alpha too when useAlpha, one step per frame; a new fade
  // replaces a running one. A duration <= 0 sets it at once (ColorTween.cpp).
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
  bool raycastTarget() const { return m_RaycastTarget; }
  void set_raycastTarget(bool v);
  // Material by name; empty means the default UI material.
  const std::string& material() const { return m_Material; }
  void set_material(std::string name);
  // A material object given by code (engine/graphics/Material.h), shared between graphics; null
  // (the default) leaves the named material above in charge. Not authored.
  Material* sharedMaterial() const { return sharedMaterial_.get(); }
  void set_sharedMaterial(Material* material);

  Canvas* canvas() const;
  int depth() const;
  // Colour alpha times the alpha of the canvas groups above (drawing only).
  float inheritedAlpha() const;

  virtual void SetVerticesDirty();
  // Marks this object's layout root for rebuild (its preferred size may have changed).
  virtual void SetLayoutDirty();
  virtual void SetMaterialDirty();
  void SetAllDirty();
  bool verticesDirty() const { return verticesDirty_; }

  // True when `screen` is inside the rect, the graphic is in front of the camera, and no mask or
  // rect mask above it clips the point away. raycastTarget and canvas groups are the raycaster's
  // business, not this test's.
  virtual bool Raycast(Vector2 screen, const Camera* eventCamera) const;
  // Hook for graphics that only catch pointers (EmptyGraphic): left out of the draw list.
  virtual bool drawsNothing() const { return false; }
  // True when a RectMask2D above cuts it away entirely, or it lies behind the canvas's camera.
  bool culled() const;

  // The mesh as of the last canvas update (local space).
  const UIMesh& mesh() const { return mesh_; }
  // Rebuilds the mesh now if the vertices are dirty (the canvas update calls this).
  void Rebuild();

  void OnEnable() override;
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override;
  void OnTransformParentChanged() override;

  // Authored fields (templates write them directly; code uses the setters).
  Color m_Color = Color::white();
  bool m_RaycastTarget = true;
  std::string m_Material;

 protected:
  // Default: one quad over the rect in the graphic's colour.
  virtual void OnPopulateMesh(UIMesh& mesh);

 private:
  friend class GraphicRegistry;
  friend struct ui_detail::CacheBuilder;
  friend void ui_detail::RebuildDirtyGraphics();
  friend const ui_detail::GraphicEntry* ui_detail::EntryOf(const Graphic* g);

  UIMesh mesh_;
  Ref<Material> sharedMaterial_;
  uint64_t cacheGeneration_ = 0;
  int cacheIndex_ = -1;
  bool verticesDirty_ = true;
  bool queued_ = false;
};

// Graphics listed per canvas. The canvas owns nothing; the lists hold enabled graphics only.
class GraphicRegistry {
 public:
  static const std::vector<Graphic*>& GetGraphicsForCanvas(const Canvas* canvas);
};

// Catches pointers and draws nothing: a raycast target for invisible hit areas.
class EmptyGraphic : public Graphic {
 public:
  bool drawsNothing() const override { return true; }

 protected:
  void OnPopulateMesh(UIMesh& mesh) override { mesh.Clear(); }
};

// Internal to the UI layer.
namespace ui_detail {
// Invalidates the cached raycast/draw data for changes transforms do not see (components enabled
// or disabled, canvas group or mask or sorting settings).
void BumpVersion();
}  // namespace ui_detail

}  // namespace engine
