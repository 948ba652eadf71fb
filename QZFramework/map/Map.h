#pragma once
// Map: one loaded tile map (an imported TMX template): its size and container limits, its
// buildings, its walkable mesh with path search, and the screen/map conversions and container
// moves of the view. The map manager creates, replaces and unloads maps; what it gives a map is
// the MapHost record (MapHost.h).
//
// Map coordinates: the map's pixels, origin at its bottom-left corner, y up (the file's y-down
// values are flipped with the map height). The container's local coordinates are map coordinates.
//
// - Lifetime: held by shared_ptr, which _LoadAsync needs (the load completion and the drag handlers
//   hold it weakly). _Unload clears the drag handlers, drops the mesh, destroys the scene object.
// - Loading (_LoadAsync, or _OnLoadComplete with an instance made elsewhere): size, buildings,
//   bounds, sorting of the "db" and "object" layers' sprites, the mesh from the "mesh" layer's
//   polygon colliders. A polygon with a non-finite point is left out of the mesh (logged).
// - Queries before the load finished see an empty map: no buildings, no grids, bounds at 0.
// - FindPath never fails loudly: unreachable or unresolvable ends give [begin].
// - ChangeBuildPosition / ChangeBuildEnable log "找不到建筑：" + name when no building has it.
#include <memory>
#include <optional>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "QZFramework/map/MapGrid.h"
#include "QZFramework/map/MapHost.h"
#include "QZFramework/map/MapPath.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

struct MapBuild {
  float x = 0, y = 0;        // lower-left corner
  float right = 0, top = 0;  // exclusive upper edges
  bool enable = true;
  MapBuildDataPtr data;
};

class Map : public std::enable_shared_from_this<Map> {
 public:
  using FindPathResultProcess = std::function<void(const std::vector<engine::Vector2>&)>;

  // Creates the map's scene object, named `path`, at the scene root (the manager re-parents it).
  Map(std::string path, MapHost& host);
  ~Map();
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  // Asks the resource manager for the tile map instance and processes it on completion.
  void _LoadAsync(std::string path);
  // Processes a loaded map instance (the load completion; tests call it with an instance).
  void _OnLoadComplete(engine::GameObject* instance);
  void _Unload();

  engine::Vector2 ConvertOriginalPosition(engine::Vector2 original) const;
  engine::Vector2 Screen2Map(engine::Vector2 screenPosition) const;
  engine::Vector2 Map2Screen(engine::Vector2 mapPosition) const;
  void SetViewCenterTo(engine::Vector2 mapPosition);
  engine::Vector2 GetViewCenter() const;
  engine::Rect GetViewRect() const;

  void FindPath(engine::Vector2 begin, engine::Vector2 end,
                const FindPathResultProcess& findPathResultProcess);
  // True when a mask grid contains the point; the hit grid moves to the front of the mask list.
  bool IsPositionMask(engine::Vector2 mapPosition);

  void ChangeBuildPosition(const std::string& name, engine::Vector2 position);
  void ChangeBuildEnable(const std::string& name, bool enable);
  // The data of the first enabled building with x <= m.x < right and y <= m.y < top, or null.
  MapBuildDataPtr _GetBuildData(engine::Vector2 mapPosition) const;

  // Drag handlers (z ignored), installed on the dragger while the map is current.
  void _Move(engine::Vector3 offset);
  void _OnClick(engine::Vector3 screenPosition);
  void _OnDragBegin(engine::Vector3 screenPosition);
  void _OnDragEnd(engine::Vector3 screenPosition);

  // The container position clamped to the limits (logs a NaN result, and returns it).
  engine::Vector3 _CorrectPosition(engine::Vector3 p) const;

  // Rebuilds the mesh (vertices, grids, masks, regions) from the polygon colliders under the
  // instance's child "mesh" with the current size; loading calls it, the benchmark times it alone.
  void _BuildMesh(engine::GameObject* instance);

  // Read-only views for the manager and tests.
  engine::GameObject* gameObject() const { return gameObject_.get(); }
  bool isLoadComplete() const { return _isLoadComplete; }
  engine::Vector2 size() const { return _size; }
  engine::Vector2 minBounds() const { return {_minBounds.x, _minBounds.y}; }
  engine::Vector2 maxBounds() const { return {_maxBounds.x, _maxBounds.y}; }
  engine::Vector2 minLimit() const { return _minLimit; }
  engine::Vector2 maxLimit() const { return _maxLimit; }
  const std::vector<MapBuild>& buildList() const { return _buildList; }
  const std::vector<std::unique_ptr<MapGridPoint>>& pointList() const { return _pointList; }
  const std::vector<std::unique_ptr<MapGrid>>& gridList() const { return _gridList; }
  const std::vector<MapGrid*>& maskGridList() const { return _maskGridList; }
  const std::vector<MapGridSet*>& gridSetList() const { return _gridSetList; }

 private:
  void _BuildPolygons(engine::GameObject* instance);
  void _BuildAdjacency();
  MapGridPoint* _GetPoint(int x, int y);
  MapGrid* _GetSameOwner(MapGridPoint* point1, MapGridPoint* point2, MapGrid* grid) const;
  MapGridSet* _NewGridSet();
  bool FindPathNew(MapPath& path, MapGrid* beginGrid, engine::Vector2 begin, MapGrid* endGrid,
                   engine::Vector2 end);
  // String pulling over the edges srcIdx … dstIdx of `lines` (two vertices per edge).
  void GetCCPt(const std::vector<MapGridPoint*>& lines, MapPath& path, int srcIdx,
               engine::Vector2 begin, int dstIdx, engine::Vector2 end);
  void _InstallDragHandlers();
  void _ClearDragHandlers();
  engine::Vector3 _ContainerPosition() const;

  MapHost& host_;
  engine::Ref<engine::GameObject> gameObject_;
  bool _isLoadComplete = false;
  bool handlersInstalled_ = false;
  engine::Vector2 _size{};
  engine::Vector3 _minBounds{}, _maxBounds{};
  engine::Vector2 _minLimit{}, _maxLimit{};
  std::vector<MapBuild> _buildList;
  std::vector<std::unique_ptr<MapGridPoint>> _pointList;
  std::vector<std::unique_ptr<MapGrid>> _gridList;
  std::vector<MapGrid*> _maskGridList;
  std::vector<MapGridSet*> _gridSetList;
  std::vector<std::unique_ptr<MapGridSet>> gridSetStore_;  // owns every region, live or merged
  // Vertex welding: cells of kWeldCell pixels, each listing its vertices' indices in order.
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> weldCells_;
  std::vector<MapGridSet*> tmpArr;
};

}  // namespace QZ::Framework
