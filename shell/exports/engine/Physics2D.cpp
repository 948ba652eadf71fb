// The engine's 2D colliders and point queries (the map's hit areas and polygon masks are built on
// them). 3D physics does not exist in the engine (see the absent kinds in Core.cpp).
#include <vector>

#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Components.h"
#include "shell/exports/engine/Values.h"

namespace qz::lua {

namespace {
using namespace engine;

/*# Physics2D.OverlapPointAll(point) -> array — every collider containing the world point, topmost
    first (smaller z first; on equal z the one enabled last). Only enabled colliders on active
    objects take part. */
std::vector<Collider2D*> OverlapPointAll(Vector2 point) {
  std::vector<Collider2D*> out;
  Physics2D::OverlapPointAll(point, out);
  return out;
}
}  // namespace

void OpenEnginePhysics2D(LuaState& state) {
  /*# Collider2D — a shape in its object's local xy plane: offset (Vector2, read/write), bounds
      (Rect in world space, read only); OverlapPoint(worldPoint) -> bool (boundary inside; also
      asked of a disabled collider). */
  EngineClass<Collider2D, Behaviour>(state, "Collider2D")
      .Property<&Collider2D::offset, &Collider2D::set_offset>("offset")
      .Property<&Collider2D::bounds>("bounds")
      .Method<&Collider2D::OverlapPoint>("OverlapPoint");
  /*# BoxCollider2D — size (Vector2, read/write; default 1 x 1, centred on offset). */
  EngineClass<BoxCollider2D, Collider2D, kAddable>(state, "BoxCollider2D")
      .Property<&BoxCollider2D::size, &BoxCollider2D::set_size>("size");
  /*# PolygonCollider2D — points (array of Vector2 in local space, read/write; a closed outline,
      even-odd rule; fewer than three points contain nothing). */
  EngineClass<PolygonCollider2D, Collider2D, kAddable>(state, "PolygonCollider2D")
      .Property<&PolygonCollider2D::points, &PolygonCollider2D::set_points>("points");
  /*# CircleCollider2D — radius (read/write; default 0.5; scales with the larger xy scale). */
  EngineClass<CircleCollider2D, Collider2D, kAddable>(state, "CircleCollider2D")
      .Property<&CircleCollider2D::radius, &CircleCollider2D::set_radius>("radius");
  /*# Physics2D.OverlapPoint(point) -> collider or nil — the topmost collider containing the world
      point. */
  state.Class<Physics2D>("Physics2D")
      .Function<&Physics2D::OverlapPoint>("OverlapPoint")
      .Function<&OverlapPointAll>("OverlapPointAll");
}

}  // namespace qz::lua
