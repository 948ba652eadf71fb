/*
 * Answers the geometric questions asked of the walkable mesh: whether a point lies in a convex
 * polygon, how far it is from the boundary, and which grid of a region holds it or comes nearest.
 * The polygon tests share one edge walk, ForEachEdge, so which edge is seen first depends on the
 * vertex order. A region leaves the exact tests to its grids and keeps its box, the parent links
 * and the search stamps in step as grids are added or merged.
 */
#include "QZFramework/map/MapGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QZ::Framework {

namespace {

using engine::Vector2;

Vector2 ToVector(const MapGridPoint* p) {
  return {static_cast<float>(p->x), static_cast<float>(p->y)};
}

// Calls fn(start, end) for every edge in the mesh's walking order, skipping edges whose two ends
// are the same welded vertex; fn returns false to stop.
template <class Fn>
void ForEachEdge(const std::vector<MapGridPoint*>& points, Fn&& fn) {
  const std::size_t n = points.size();
  if (n == 0) return;
  const MapGridPoint* s = points[0];
  for (std::size_t i = n; i-- > 0;) {
    const MapGridPoint* e = points[i];
    if (s != e && !fn(ToVector(s), ToVector(e))) return;
    s = e;
  }
}

// t is the projection of p scaled by the squared edge length, so the two end cases need no
// division. For s = (0, 0), e = (10, 0) and p = (4, 3), t is 40 and len2 is 100, which gives (4,
// 0).
Vector2 Nearest(Vector2 p, Vector2 s, Vector2 e) {
  const Vector2 d = e - s;
  const float t = (p.x - s.x) * d.x + (p.y - s.y) * d.y;
  if (t <= 0) return s;
  const float len2 = d.x * d.x + d.y * d.y;
  if (t >= len2) return e;
  return s + d * (t / len2);
}

float Dist2(Vector2 a, Vector2 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

void Extend(Vector2& min, Vector2& max, Vector2 lo, Vector2 hi) {
  min.x = std::min(min.x, lo.x);
  min.y = std::min(min.y, lo.y);
  max.x = std::max(max.x, hi.x);
  max.y = std::max(max.y, hi.y);
}

}  // namespace

void MapGrid::AddPoint(MapGridPoint* point) {
  pointList.push_back(point);
  const Vector2 v = ToVector(point);
  Extend(minPoint, maxPoint, v, v);
}

bool MapGrid::Contain(Vector2 p) const {
  if (p.x < minPoint.x || p.x > maxPoint.x || p.y < minPoint.y || p.y > maxPoint.y) return false;
  bool inside = true, haveFirst = false;
  float firstC = 0;
  ForEachEdge(pointList, [&](Vector2 s, Vector2 e) {
    // The sign of this cross product tells the side of the edge on which p lies. An inner point
    // has every edge on the same side, so comparing with the first sign works for either winding.
    const float c = (p.y - s.y) * (e.x - s.x) - (p.x - s.x) * (e.y - s.y);
    if (c == 0 && p.x >= std::min(s.x, e.x) && p.x <= std::max(s.x, e.x) &&
        p.y >= std::min(s.y, e.y) && p.y <= std::max(s.y, e.y))
      return false;  // on this edge: inside
    if (!haveFirst) {
      haveFirst = true;
      firstC = c;
    } else if (firstC * c <= 0) {
      inside = false;
      return false;
    }
    return true;
  });
  return inside;
}

Vector2 MapGrid::GetMinDisPt(Vector2 p) const {
  Vector2 best{};
  float bestDis = std::numeric_limits<float>::infinity();
  bool any = false;
  ForEachEdge(pointList, [&](Vector2 s, Vector2 e) {
    const Vector2 q = Nearest(p, s, e);
    const float d = Dist2(p, q);
    if (!any || d < bestDis) {
      best = q;
      bestDis = d;
      any = true;
    }
    return true;
  });
  return best;
}

float MapGrid::GetMinDis2(Vector2 p) const {
  float best = std::numeric_limits<float>::quiet_NaN();
  bool any = false, decreased = false;
  ForEachEdge(pointList, [&](Vector2 s, Vector2 e) {
    const float d = Dist2(p, Nearest(p, s, e));
    if (!any) {
      best = d;
      any = true;
      return true;
    }
    if (d < best) {
      best = d;
      decreased = true;
      return true;
    }
    // Rises before the first drop do not stop the walk: distances 9, 12, 4, 6 give 4, and the 6
    // ends it.
    return !decreased;
  });
  return best;
}

void MapGridSet::AddGrid(MapGrid* grid) {
  Extend(minPoint, maxPoint, grid->minPoint, grid->maxPoint);
  grid->parent = this;
  grid->FPFlag = FPFlag;
  gridList.push_back(grid);
}

// `other` must be a different region: merging one with itself would end with its own list cleared.
void MapGridSet::Merge(MapGridSet& other) {
  for (std::size_t i = other.gridList.size(); i-- > 0;) AddGrid(other.gridList[i]);
  Extend(minPoint, maxPoint, other.minPoint, other.maxPoint);
  other.gridList.clear();
}

MapGrid* MapGridSet::GetContainGrid(Vector2 point) const {
  for (MapGrid* g : gridList)
    if (g->Contain(point)) return g;
  return nullptr;
}

MapGrid* MapGridSet::GetNearestGrid(Vector2 point) const {
  MapGrid* best = nullptr;
  float bestDis = std::numeric_limits<float>::max();
  for (MapGrid* g : gridList) {
    const float d = g->GetMinDis2(point);
    if (d < bestDis) {  // false for NaN
      bestDis = d;
      best = g;
    }
  }
  return best;
}

bool MapGridSet::Contain(Vector2 p) const {
  return p.x - minPoint.x > -1 && maxPoint.x - p.x > -1 && p.y - minPoint.y > -1 &&
         maxPoint.y - p.y > -1;
}

}  // namespace QZ::Framework
