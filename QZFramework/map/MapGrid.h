#pragma once
// The walkable mesh of a map: vertices (MapGridPoint), convex polygons (MapGrid), the shared edges
// between them (MapGridNear) and connected regions (MapGridSet). Map builds them while it loads and
// owns them; everything here points into the map's lists and lives as long as they do.
//
// - Coordinates are map pixels, y up. Vertices are ints (the mesh is welded on a pixel grid).
// - Edges are always walked in one order: (vertex 0, last), (last, last - 1), …, (1, 0). An edge
//   whose two ends are the same welded vertex has no direction and is skipped by every walk.
// - Boxes (minPoint, maxPoint) start at (0, 0), not at the first vertex, so they always contain
//   the origin. They are only a quick reject; the polygon tests decide.
// - Search stamps: a grid counts as visited in the running search when its FPFlag equals its
//   region's FPFlag, so a search needs no reset of the grids (see Map::FindPathNew).
#include <vector>

#include "engine/core/Math.h"

namespace QZ::Framework {

class MapGrid;
class MapGridSet;

struct MapGridPoint {
  int x = 0;
  int y = 0;
  std::vector<MapGrid*> gridList;  // the grids that use this vertex, in mesh order
};

struct MapGridNear {
  MapGrid* grid = nullptr;  // the neighbour
  MapGridPoint* point1 = nullptr;
  MapGridPoint* point2 = nullptr;
};

class MapGrid {
 public:
  void AddPoint(MapGridPoint* point);

  // Convex polygon test, inclusive of the box and of points on an edge.
  bool Contain(engine::Vector2 point) const;
  // The point of the boundary nearest to `point` (a later edge wins only when strictly nearer).
  engine::Vector2 GetMinDisPt(engine::Vector2 point) const;
  // The squared boundary distance, walking the edges until the distance, once it has decreased,
  // stops decreasing. NaN for a grid without edges.
  float GetMinDis2(engine::Vector2 point) const;

  MapGridSet* parent = nullptr;
  std::vector<MapGridPoint*> pointList;
  std::vector<MapGridNear> nearList;
  engine::Vector2 maxPoint{};
  engine::Vector2 minPoint{};
  int FPFlag = 0;
  MapGrid* pathFromGrid = nullptr;
  int pathFromGridIndex = 0;
};

class MapGridSet {
 public:
  // Adds a grid: its box widens the region's, it takes the region as parent and its stamp.
  void AddGrid(MapGrid* grid);
  // Moves every grid of `other` (last to first) into this region.
  void Merge(MapGridSet& other);

  // The first grid containing `point`, or null.
  MapGrid* GetContainGrid(engine::Vector2 point) const;
  // The grid with the smallest boundary distance (NaN never wins), or null.
  MapGrid* GetNearestGrid(engine::Vector2 point) const;
  // `point` within the box widened by 1 on every side.
  bool Contain(engine::Vector2 point) const;

  std::vector<MapGrid*> templeGridSet;
  std::vector<MapGridPoint*> templeLineSet;
  std::vector<MapGrid*> gridList;
  engine::Vector2 maxPoint{};
  engine::Vector2 minPoint{};
  int FPFlag = 0;
};

}  // namespace QZ::Framework
