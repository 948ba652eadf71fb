/*
 * Keeps one process-wide list of colliders and answers point queries from it. Register appends and
 * Unregister removes, so list position is enabling order; both queries scan the whole list and let
 * each live collider test the point itself. They apply the same topmost rule in different ways, so
 * a change to it has to be made in both.
 */
#include "engine/physics2d/Physics2D.h"

#include <algorithm>

#include "engine/physics2d/Collider2D.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// Enabled colliders on active objects, in the order they were enabled (the tie rule needs it).
std::vector<Ref<Collider2D>>& enabledColliders() {
  static std::vector<Ref<Collider2D>> list;
  return list;
}
}  // namespace

void Physics2D::Register(Collider2D* collider) { enabledColliders().emplace_back(collider); }

void Physics2D::Unregister(Collider2D* collider) {
  auto& list = enabledColliders();
  // Removal keeps the order of the rest, and entries whose collider is gone leave with it.
  std::erase_if(list, [collider](const Ref<Collider2D>& r) { return r.get() == collider || !r; });
}

void Physics2D::OverlapPointAll(Vector2 point, std::vector<Collider2D*>& results) {
  results.clear();
  struct Hit {
    Collider2D* collider;
    float z;
    std::size_t order;
  };
  std::vector<Hit> hits;
  const auto& list = enabledColliders();
  for (std::size_t i = 0; i < list.size(); ++i) {
    Collider2D* c = list[i].get();
    if (c && c->OverlapPoint(point)) hits.push_back({c, c->transform()->position().z, i});
  }
  // Since order is unique, no two hits tie. Hits A (z 0), B (z 0, enabled later) and C (z -1) come
  // out as C, B, A.
  std::sort(hits.begin(), hits.end(),
            [](const Hit& a, const Hit& b) { return a.z != b.z ? a.z < b.z : a.order > b.order; });
  results.reserve(hits.size());
  for (const Hit& h : hits) results.push_back(h.collider);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point) {
  Collider2D* best = nullptr;
  float bestZ = 0;
  for (const auto& r : enabledColliders()) {
    Collider2D* c = r.get();
    if (!c || !c->OverlapPoint(point)) continue;
    const float z = c->transform()->position().z;
    if (!best || z <= bestZ) {  // <=: a later-enabled collider wins a tie
      best = c;
      bestZ = z;
    }
  }
  return best;
}

}  // namespace engine
