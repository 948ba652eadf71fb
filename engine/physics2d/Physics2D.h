#pragma once
// Physics2D: which collider lies under a world point.
//
// - Candidates are the colliders that are enabled on objects active in the hierarchy.
// - Topmost first: the smaller world z wins (cameras look along +z, so a smaller z is nearer the
//   viewer). On equal z the collider enabled most recently wins, as later content lies over
//   earlier content.
// - Returned pointers are valid until the next destruction; keep a Ref across frames.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider2D;

class Physics2D {
 public:
  // The topmost collider containing `point`, or null.
  static Collider2D* OverlapPoint(Vector2 point);
  // Every collider containing `point`, topmost first; `results` is cleared first.
  static void OverlapPointAll(Vector2 point, std::vector<Collider2D*>& results);

 private:
  friend class Collider2D;
  static void Register(Collider2D* collider);
  static void Unregister(Collider2D* collider);
};

}  // namespace engine
