#pragma once
// 2D colliders: shapes in an object's local xy plane, tested against world points.
//
// - A collider takes part in queries (Physics2D, pointer input) while it is enabled and its object
//   is active in the hierarchy; a disabled one still answers OverlapPoint when asked directly.
// - Shapes live in the transform's local space, shifted by `offset`; the transform's position,
//   rotation and scale (through all parents) place them in the world. Only rotation about z is
//   meaningful for 2D shapes; the world point is taken at the collider's own depth.
// - Boundaries count as inside. A shape with zero area (a zero size, fewer than three points, a
//   zero scale axis) contains nothing.
// - A circle stays a circle under non-uniform scale: its radius scales by the larger of the two
//   absolute xy scales, as 2D physics engines commonly do.
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider2D : public Behaviour {
 public:
  Vector2 offset() const { return offset_; }
  void set_offset(Vector2 offset) { offset_ = offset; }

  // True when the world point lies inside the shape (boundary included).
  virtual bool OverlapPoint(Vector2 world) const = 0;
  // The world-space axis-aligned box around the shape.
  virtual Rect bounds() const = 0;

  // Registration with the query registry; derived shapes must not take these over.
  void OnEnable() final;
  void OnDisable() final;

 protected:
  Collider2D() = default;
  // The world point in the shape's frame (local space minus offset); false for a degenerate
  // (zero-scale) transform.
  bool ToShapeSpace(Vector2 world, Vector2& shape) const;
  Vector2 ToWorld(Vector2 shape) const;
  Rect BoundsOf(const Vector2* shapePoints, std::size_t count) const;

 private:
  Vector2 offset_{};
};

// An axis-aligned box in local space: `size` wide and high, centred on `offset`. Default 1 x 1.
class BoxCollider2D : public Collider2D {
 public:
  Vector2 size() const { return size_; }
  void set_size(Vector2 size) { size_ = size; }

  bool OverlapPoint(Vector2 world) const override;
  Rect bounds() const override;

 private:
  Vector2 size_{1, 1};
};

// A closed polygon through `points` (local space, plus `offset`), convex or not; the even-odd
// rule decides self-intersecting outlines. Default: the outline of a 1 x 1 box.
class PolygonCollider2D : public Collider2D {
 public:
  const std::vector<Vector2>& points() const { return points_; }
  void set_points(std::vector<Vector2> points) { points_ = std::move(points); }

  bool OverlapPoint(Vector2 world) const override;
  Rect bounds() const override;

 private:
  std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// A circle of `radius` around `offset`. Default radius 0.5.
class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void set_radius(float radius) { radius_ = radius; }

  bool OverlapPoint(Vector2 world) const override;
  Rect bounds() const override;

 private:
  Vector2 WorldCentre() const;
  float WorldRadius() const;

  float radius_ = 0.5f;
};

}  // namespace engine
