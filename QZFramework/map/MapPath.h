#pragma once
// MapPath: a walking path being built. `begin` is the start point and is not part of the result;
// `pointList` holds the points to walk through after it.
#include <vector>

#include "engine/core/Math.h"

namespace QZ::Framework {

class MapPath {
 public:
  explicit MapPath(engine::Vector2 theBegin) : begin(theBegin) {}

  // Drops a point that lies strictly within 2 units, in both x and y, of the last point (of
  // `begin` while the path is empty).
  void AddPoint(engine::Vector2 point);

  engine::Vector2 begin;
  std::vector<engine::Vector2> pointList;
};

}  // namespace QZ::Framework
