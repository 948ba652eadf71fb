/*
 * Tests world points against box, polygon and circle shapes, and computes their world boxes. Box
 * and polygon carry the point back into the shape's frame with ToShapeSpace and compare it there,
 * while the circle compares in world space with a scaled radius. Bounds go the other way, through
 * ToWorld. Enabling and disabling a collider enters it in Physics2D and takes it out.
 */
#include "engine/physics2d/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/physics2d/Physics2D.h"
#include "engine/scene/Transform.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Collider2D
// ---------------------------------------------------------------------------------------------
void Collider2D::OnEnable() { Physics2D::Register(this); }
void Collider2D::OnDisable() { Physics2D::Unregister(this); }

bool Collider2D::ToShapeSpace(Vector2 world, Vector2& shape) const {
  const Transform* t = transform();
  const Vector3 scale = t->lossyScale();
  // The inverse of a flattened axis maps every world point onto the shape; nothing is inside.
  if (scale.x == 0 || scale.y == 0) return false;
  // Uses the transform's own depth for z, so the point lies in the collider's plane. The offset is
  // in local units and comes off only after the inverse; ToWorld adds it before transforming.
  const Vector3 local = t->InverseTransformPoint({world.x, world.y, t->position().z});
  shape = Vector2{local.x, local.y} - offset_;
  return true;
}

Vector2 Collider2D::ToWorld(Vector2 shape) const {
  return static_cast<Vector2>(transform()->TransformPoint(Vector3(shape + offset_)));
}

// Transforms each point before taking the extremes, so rotation widens the box: a 1 x 1 square
// turned by 45 degrees is about 1.41 wide.
Rect Collider2D::BoundsOf(const Vector2* shapePoints, std::size_t count) const {
  if (count == 0) {
    const Vector2 at = ToWorld({});
    return {at.x, at.y, 0, 0};
  }
  Vector2 lo = ToWorld(shapePoints[0]), hi = lo;
  for (std::size_t i = 1; i < count; ++i) {
    const Vector2 p = ToWorld(shapePoints[i]);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] BoxCollider2D
// ---------------------------------------------------------------------------------------------
bool BoxCollider2D::OverlapPoint(Vector2 world) const {
  if (!(size_.x > 0 && size_.y > 0)) return false;
  Vector2 p;
  if (!ToShapeSpace(world, p)) return false;
  return std::abs(p.x) <= size_.x / 2 && std::abs(p.y) <= size_.y / 2;
}

Rect BoxCollider2D::bounds() const {
  const float hx = size_.x / 2, hy = size_.y / 2;
  const Vector2 corners[] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  return BoundsOf(corners, 4);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] PolygonCollider2D
// ---------------------------------------------------------------------------------------------
namespace {
bool OnSegment(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab = b - a, ap = p - a;
  const float length = ab.magnitude();
  // The cross product is the distance from the line times the edge length. For an edge of length
  // 10 the limit below is 1e-3, a distance of 1e-4.
  const float cross = ab.x * ap.y - ab.y * ap.x;
  // Relative tolerance: points computed through a transform land a few ulps off the edge.
  if (std::abs(cross) > 1e-5f * std::max(length, 1.0f) * std::max(length, 1.0f)) return false;
  const float dot = ab.x * ap.x + ab.y * ap.y;
  return dot >= 0 && dot <= length * length;
}
}  // namespace

bool PolygonCollider2D::OverlapPoint(Vector2 world) const {
  const std::size_t n = points_.size();
  if (n < 3) return false;
  // The shoelace sum gives 2 for the default 1 x 1 box. Winding only changes its sign, and the
  // offset cannot change it, so raw points will do.
  float doubleArea = 0;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++)
    doubleArea += points_[j].x * points_[i].y - points_[i].x * points_[j].y;
  if (doubleArea == 0) return false;
  Vector2 p;
  if (!ToShapeSpace(world, p)) return false;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vector2 a = points_[i], b = points_[j];
    // Edges are tested first because the crossing count alone would take in some boundary points
    // and leave out others.
    if (OnSegment(p, a, b)) return true;
    // Counts edges crossed by a ray towards +x. From the centre of the default box only the right
    // edge counts, so the point is inside. The first test also skips horizontal edges, which would
    // divide by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

Rect PolygonCollider2D::bounds() const { return BoundsOf(points_.data(), points_.size()); }

// ---------------------------------------------------------------------------------------------
// [SECTION] CircleCollider2D
// ---------------------------------------------------------------------------------------------
Vector2 CircleCollider2D::WorldCentre() const { return ToWorld({}); }

float CircleCollider2D::WorldRadius() const {
  const Vector3 s = transform()->lossyScale();
  // Mirrored axes count by size: radius 0.5 at scale (2, -3) gives 1.5.
  return radius_ * std::max(std::abs(s.x), std::abs(s.y));
}

bool CircleCollider2D::OverlapPoint(Vector2 world) const {
  const float r = WorldRadius();
  if (!(r > 0)) return false;
  const Vector2 d = world - WorldCentre();
  return d.x * d.x + d.y * d.y <= r * r;
}

Rect CircleCollider2D::bounds() const {
  const Vector2 c = WorldCentre();
  // A negative radius yields an empty box at the centre instead of an inverted one.
  const float r = std::max(WorldRadius(), 0.0f);
  return {c.x - r, c.y - r, 2 * r, 2 * r};
}

}  // namespace engine
