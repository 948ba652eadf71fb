/*
 * Thins a path as it grows; each test is against the last kept point, so small steps add up.
 */
#include "QZFramework/map/MapPath.h"

#include <cmath>

namespace QZ::Framework {

void MapPath::AddPoint(engine::Vector2 point) {
  const engine::Vector2 last = pointList.empty() ? begin : pointList.back();
  if (std::fabs(point.x - last.x) < 2 && std::fabs(point.y - last.y) < 2) return;
  pointList.push_back(point);
}

}  // namespace QZ::Framework
