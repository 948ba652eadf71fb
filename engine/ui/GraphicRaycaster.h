#pragma once
// GraphicRaycaster: finds the graphics of one canvas under a screen point; RaycastAll does it for
// every canvas and sorts the hits top first. The event system calls RaycastAll.
//
// A graphic is hit when: it is enabled on an active object, raycastTarget is set, it lies on this
// raycaster's canvas (a nested canvas without its own raycaster is searched by the nearest one
// above), every canvas group above blocks raycasts, the point is inside its rect and inside every
// Mask / RectMask2D above it, and (camera canvases) it is in front of the camera — graphics behind
// the camera are never hit. With ignoreReversedGraphics a graphic seen from behind is skipped.
// Ordering, top first: higher sorting layer value, then higher sorting order, then higher depth
// (later in the hierarchy), then nearer distance, then raycaster order.
// Cost: world rects are cached per canvas and rebuilt only after transforms or the hierarchy
// change; a raycast allocates nothing beyond growing `out`.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;
class Canvas;
class Graphic;

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  class GraphicRaycaster* module = nullptr;
  int depth = 0;
  int sortingLayer = 0;  // the sorting layer id (compare with SortingLayer::GetLayerValueFromID)
  int sortingOrder = 0;
  float distance = 0;  // from the camera along its view; 0 for overlays
  Vector2 screenPosition;
  Vector3 worldPosition;
  int index = 0;  // position in the sorted output
  bool isValid() const { return gameObject != nullptr && graphic != nullptr; }
};

class GraphicRaycaster : public UIBehaviour {
 public:
  enum class BlockingObjects { None = 0, TwoD = 1, ThreeD = 2, All = 3 };

  Canvas* canvas() const;
  const Camera* eventCamera() const;
  bool ignoreReversedGraphics() const { return m_IgnoreReversedGraphics; }
  void set_ignoreReversedGraphics(bool v) { m_IgnoreReversedGraphics = v; }
  BlockingObjects blockingObjects() const { return m_BlockingObjects; }
  void set_blockingObjects(BlockingObjects b) { m_BlockingObjects = b; }
  int blockingMask() const { return m_BlockingMask; }
  void set_blockingMask(int mask) { m_BlockingMask = mask; }

  // Appends this canvas's hits, sorted top first.
  void Raycast(Vector2 screen, std::vector<RaycastResult>& out) const;
  // Clears `out`, then fills it with the hits of every enabled raycaster, sorted top first, with
  // `index` set to the position.
  static void RaycastAll(Vector2 screen, std::vector<RaycastResult>& out);
  static const std::vector<GraphicRaycaster*>& all();

  void OnEnable() override;
  void OnDisable() override;

  // Authored fields. Blocking by physics objects is not done (kept for templates).
  bool m_IgnoreReversedGraphics = true;
  BlockingObjects m_BlockingObjects = BlockingObjects::None;
  int m_BlockingMask = -1;

 private:
  friend struct ui_detail::CacheBuilder;
  // Appends hits unsorted; `index` holds the cache entry until the caller sorts.
  void CollectHits(const ui_detail::Cache& c, Vector2 screen,
                   std::vector<RaycastResult>& out) const;
  uint64_t cacheGeneration_ = 0;
  int cacheSlot_ = -1;
};

}  // namespace engine
