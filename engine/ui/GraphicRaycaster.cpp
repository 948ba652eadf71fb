/*
 * Turns a screen point into a sorted list of UI hits. Both entry points first bring the shared
 * cache up to date, then let CollectHits append raw hits, sort them with HitOrder and let Finish
 * complete them. Until Finish runs, a hit's index names its cache entry, which the comparison
 * needs, so sorting must come before finishing. The list of enabled raycasters is shared by all
 * instances and maintained by OnEnable and OnDisable.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>

#include "engine/input/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
std::vector<GraphicRaycaster*>& enabledRaycasters() {
  static std::vector<GraphicRaycaster*> list;
  return list;
}

// Top first. Overlays draw over camera canvases whatever their layers.
struct HitOrder {
  // Must be the same cache build the hits were collected from, because a.index and b.index are
  // positions in its graphics list.
  const ui_detail::Cache& cache;
  bool operator()(const RaycastResult& a, const RaycastResult& b) const {
    const ui_detail::GraphicEntry& ea = cache.graphics[static_cast<std::size_t>(a.index)];
    const ui_detail::GraphicEntry& eb = cache.graphics[static_cast<std::size_t>(b.index)];
    if (ea.overlay != eb.overlay) return ea.overlay;
    if (ea.sortingLayerValue != eb.sortingLayerValue)
      return ea.sortingLayerValue > eb.sortingLayerValue;
    if (ea.sortingOrder != eb.sortingOrder) return ea.sortingOrder > eb.sortingOrder;
    if (ea.rootVisit != eb.rootVisit) return ea.rootVisit > eb.rootVisit;
    if (ea.depth != eb.depth) return ea.depth > eb.depth;
    return ea.distance < eb.distance;
  }
};

// World positions cost a plane intersection; only hits pay it.
void Finish(std::vector<RaycastResult>& out, std::size_t from, bool renumber) {
  for (std::size_t k = from; k < out.size(); ++k) {
    RaycastResult& h = out[k];
    if (const RectTransform* rt = h.graphic->rectTransform()) {
      Vector3 w;
      if (ScreenPointToWorldPointInRectangle(*rt, h.screenPosition, h.canvas->eventCamera(), w))
        h.worldPosition = w;
    }
    // Overwrites the cache index with the output position, so these hits can't be sorted with
    // HitOrder again. Without renumber the count starts at `from`: with 3 earlier results in
    // `out`, the first new hit gets 0.
    h.index = renumber ? static_cast<int>(k) : static_cast<int>(k - from);
  }
}
}  // namespace

void GraphicRaycaster::CollectHits(const ui_detail::Cache& c, Vector2 screen,
                                   std::vector<RaycastResult>& out) const {
  // The slot is only meaningful for the build that assigned it. A raycaster the current build
  // didn't register has an old generation and contributes nothing, rather than reading another
  // raycaster's list.
  if (cacheGeneration_ != c.generation || cacheSlot_ < 0) return;
  const bool skipReversed = m_IgnoreReversedGraphics;
  for (const int i : c.byRaycaster[static_cast<std::size_t>(cacheSlot_)]) {
    const ui_detail::GraphicEntry& e = c.graphics[static_cast<std::size_t>(i)];
    // Flag tests come first because they are cheaper than the quad and clip tests, and the virtual
    // Raycast runs last.
    if (!e.raycastTarget || e.blocked || e.behind || (skipReversed && e.reversed)) continue;
    if (!e.quad.Contains(screen) || !c.ClipAllows(e.clip, screen)) continue;
    const Camera* cam = e.canvas->eventCamera();
    // Subclasses may refine the test; the base repeats only the cheap cached checks.
    if (!e.graphic->Raycast(screen, cam)) continue;
    RaycastResult hit;
    hit.graphic = e.graphic;
    hit.gameObject = e.graphic->gameObject();
    hit.canvas = e.canvas;
    hit.module = const_cast<GraphicRaycaster*>(this);
    hit.depth = e.depth;
    hit.sortingLayer = e.sortingLayerId;
    hit.sortingOrder = e.sortingOrder;
    hit.distance = e.distance;
    hit.screenPosition = screen;
    hit.index = i;
    out.push_back(hit);
  }
}

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

const Camera* GraphicRaycaster::eventCamera() const {
  const Canvas* c = canvas();
  return c ? c->eventCamera() : nullptr;
}

void GraphicRaycaster::Raycast(Vector2 screen, std::vector<RaycastResult>& out) const {
  const ui_detail::Cache& c = ui_detail::EnsureCache();
  const std::size_t from = out.size();
  CollectHits(c, screen, out);
  // Sorts only the newly appended part; results the caller already had in `out` keep their place
  // and index.
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), HitOrder{c});
  Finish(out, from, false);
}

void GraphicRaycaster::RaycastAll(Vector2 screen, std::vector<RaycastResult>& out) {
  out.clear();
  const ui_detail::Cache& c = ui_detail::EnsureCache();
  for (const GraphicRaycaster* r : enabledRaycasters()) r->CollectHits(c, screen, out);
  // Stability settles full ties: equal hits stay in the order their raycasters were enabled.
  std::stable_sort(out.begin(), out.end(), HitOrder{c});
  Finish(out, 0, true);
}

const std::vector<GraphicRaycaster*>& GraphicRaycaster::all() { return enabledRaycasters(); }

void GraphicRaycaster::OnEnable() {
  UIBehaviour::OnEnable();
  enabledRaycasters().push_back(this);
}

void GraphicRaycaster::OnDisable() {
  std::erase(enabledRaycasters(), this);
  UIBehaviour::OnDisable();
}

}  // namespace engine
