#pragma once
// Canvas: the root of a UI tree, which places it on the screen and orders its drawing.
//
// Render modes:
// - ScreenSpaceOverlay: world space is screen pixels. The root canvas's rect covers the screen:
//   size = screen size / scaleFactor, local scale = scaleFactor, centre at the screen's centre.
// - ScreenSpaceCamera: the canvas sits `planeDistance` in front of `worldCamera`, facing it, scaled
//   so it fills the camera's view: world units per canvas unit = 2 * orthographicSize /
//   Screen::height() * scaleFactor. Screen points map through the camera. Without a camera it acts
//   as an overlay.
// - WorldSpace: the rect transform is left alone; screen points map through worldCamera (or
//   Camera::main()).
// Root and nested canvases:
// - A canvas with an enabled canvas above it is nested: it takes the root's placement and, unless
//   overrideSorting, its parent's sorting layer and order. A nested canvas with overrideSorting is a
//   sorting root of its own (its graphics get their own depths and it sorts by its own values).
// Updates:
// - A root canvas drives its rect transform (anchors, pivot, size, position, rotation, scale). The
//   values it had before are kept aside and come back when it becomes nested, so an object made at
//   the scene root and then moved under a canvas with SetParent(p, false) is laid out by p's rect
//   as if it had been made there.
// - Root canvases are placed and sized when enabled, when their settings change, and in the
//   per-frame canvas update (WillRender hook, after LateUpdate): place root canvases (scalers),
//   rebuild dirty layouts, then rebuild dirty graphics and draw orders. ForceUpdateCanvases runs
//   that update now.
// - willRenderCanvases() is raised at the start of each such update.
#include <string>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/input/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {


enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public UIBehaviour {
 public:
  RenderMode renderMode() const { return m_RenderMode; }
  void set_renderMode(RenderMode mode);
  Camera* worldCamera() const { return m_Camera.get(); }
  void set_worldCamera(Camera* camera);
  float planeDistance() const { return m_PlaneDistance; }
  void set_planeDistance(float d);

  // Sorting: a nested canvas without overrideSorting reports its parent's values.
  const std::string& sortingLayerName() const;
  void set_sortingLayerName(const std::string& name);
  int sortingLayerID() const;
  void set_sortingLayerID(int id);
  int sortingOrder() const;
  void set_sortingOrder(int order);
  bool overrideSorting() const { return m_OverrideSorting; }
  void set_overrideSorting(bool v);
  // The layer's value (for comparisons across canvases).
  int sortingLayerValue() const;

  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // The canvas whose sorting this one uses: itself if root or overriding, else its parent's.
  Canvas* sortingRoot() const;
  // Canvas units to screen pixels. Set by a CanvasScaler (root canvases only; nested canvases
  // report their root's).
  float scaleFactor() const;
  void set_scaleFactor(float f);
  float referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
  void set_referencePixelsPerUnit(float v) { m_ReferencePixelsPerUnit = v; }

  // The camera that maps screen points for this canvas: null for overlays (and camera mode
  // without a camera); the world camera, or Camera::main(), for world space.
  const Camera* eventCamera() const;

  // Drawable graphics of this canvas's sorting root in drawing order (bottom first), without
  // culled graphics and those that draw nothing. Clears `out` first.
  void GetDrawList(std::vector<Graphic*>& out) const;

  static void ForceUpdateCanvases();
  // Enabled canvases, in the order they were enabled.
  static const std::vector<Canvas*>& all();
  static Event<>& willRenderCanvases();

  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

  // Authored fields.
  RenderMode m_RenderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> m_Camera;
  float m_PlaneDistance = 100;
  std::string m_SortingLayerName = "Default";
  int m_SortingOrder = 0;
  bool m_OverrideSorting = false;
  float m_ReferencePixelsPerUnit = 100;

 private:
  friend struct ui_detail::CacheBuilder;
  friend class GraphicRegistry;
  // Places and sizes a root canvas per its render mode (nested canvases: nothing).
  void PlaceRoot();
  // The canvas update (frame hook and ForceUpdateCanvases).
  static void UpdateAll();
  Canvas* parentCanvas() const;

  // The rect transform's own values, kept while PlaceRoot drives them.
  struct AuthoredRect {
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    float z = 0;
    Quaternion localRotation;
    Vector3 localScale;
  };
  AuthoredRect authored_;
  bool driving_ = false;

  float scaleFactor_ = 1;
  uint64_t cacheGeneration_ = 0;
  int cacheSlot_ = -1;
  int nextDepth_ = 0;
};

}  // namespace engine
