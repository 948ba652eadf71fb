/*
 * Turns a loaded tile map into a scrollable view with clickable buildings and a walkable polygon
 * mesh, and finds paths over that mesh. On load the map size comes first, since its height flips
 * building and mesh coordinates to y up; the scroll limits, the mesh, the view centre and the drag
 * handlers follow. Polygon corners are welded so that neighbours share vertices, shared edges link
 * polygons, and linked polygons form regions. FindPath picks the start and end polygons,
 * FindPathNew searches breadth first between them, and GetCCPt pulls the route straight through
 * the crossed edges.
 */
#include "QZFramework/map/Map.h"

#include <algorithm>
#include <cmath>

#include "QZFramework/resources/ResourceManager.h"
#include "QZUtility/log/Common.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/Transform.h"
#include "engine/sprites/SpriteRenderer.h"

namespace QZ::Framework {

namespace {

using engine::Vector2;
using engine::Vector3;

// Welding reuses a vertex within this distance in both axes.
constexpr int kWeldDistance = 4;
// Cells of the welding hash: a query looks at the 3 x 3 cells around its own.
constexpr int kWeldCell = 2 * kWeldDistance + 1;

// Going through uint32 keeps a negative cy from spreading its sign bits over the cx half of the
// key: cell (1, -1) gives 0x1FFFFFFFF.
std::int64_t CellKey(int cx, int cy) {
  return (static_cast<std::int64_t>(cx) << 32) ^ static_cast<std::uint32_t>(cy);
}

// Rounds down, also below zero: 8 is in cell 0, -1 and -9 are in cell -1, -10 is in cell -2. Plain
// division would put -8 to 8 all in cell 0, nearly twice the size of the others.
int CellOf(int v) { return v >= 0 ? v / kWeldCell : -((-v + kWeldCell - 1) / kWeldCell); }

float Number(const MapBuildData& data, const char* key) {
  const auto it = data.find(key);
  if (it == data.end()) return 0;
  const double* n = it->second.get_if<double>();
  return n ? static_cast<float>(*n) : 0.0f;
}

bool HasNaN(Vector2 v) { return std::isnan(v.x) || std::isnan(v.y); }

// The sign tells on which side of u the vector v lies; the size is v's distance from the line
// along u, times the length of u. Results for the same u therefore rank like distances.
float Cross(Vector2 u, Vector2 v) { return u.y * v.x - u.x * v.y; }

Vector2 ToVector(const MapGridPoint* p) {
  return {static_cast<float>(p->x), static_cast<float>(p->y)};
}

// A vertex coordinate that an int holds (finite and within range).
bool Convertible(float v) { return std::isfinite(v) && std::fabs(v) < 2147483520.0f; }

}  // namespace

Map::Map(std::string path, MapHost& host) : host_(host) {
  gameObject_ = engine::GameObject::Create(std::move(path));
}

Map::~Map() { _ClearDragHandlers(); }

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

void Map::_LoadAsync(std::string path) {
  std::weak_ptr<Map> weak = weak_from_this();
  [[maybe_unused]] auto task =
      ResourceManager::CreateTileMapAsync(std::move(path), [weak](engine::GameObject* instance) {
        // A map that is gone takes nothing: its late instance is not left in the scene.
        if (const auto self = weak.lock()) self->_OnLoadComplete(instance);
        else if (instance) engine::Destroy(instance);
      });
}

void Map::_OnLoadComplete(engine::GameObject* instance) {
  if (!instance) return;
  if (!gameObject_) {  // unloaded while loading: the late instance is not kept
    engine::Destroy(instance);
    return;
  }
  _isLoadComplete = true;
  _size = host_.getMapSizeFunction ? host_.getMapSizeFunction(instance) : Vector2{};

  // Buildings: the provider's y is the file's bottom edge (y down); flip it with the height.
  _buildList.clear();
  if (host_.getMapBuildSet) {
    for (MapBuildDataPtr& data : host_.getMapBuildSet(instance)) {
      if (!data) continue;
      // With a height of 1000, a file y of 300 becomes 700. The flipped value is written back into
      // the provider's data, so callbacks that receive the data see the same y as the hit test.
      const float y = _size.y - Number(*data, "y");
      (*data)["y"] = ScriptValue(y);
      MapBuild build;
      build.x = Number(*data, "x");
      build.y = y;
      build.right = build.x + Number(*data, "width");
      build.top = y + Number(*data, "height");
      build.data = std::move(data);
      _buildList.push_back(std::move(build));
    }
  }

  gameObject_->transform()->set_localPosition(Vector3(0, _size.y / 100, 0));

  // Computes the container's range for a view of size s. For a map of 2000 and a view of 1000,
  // both axes run from -1500 to -500, but in x minB holds the larger end and in y the smaller one.
  // An axis where the map does not exceed the view gets a single value, which centres it.
  const auto bounds = [this](Vector2 s, Vector2& minB, Vector2& maxB) {
    if (_size.x > s.x) {
      minB.x = -s.x / 2;
      maxB.x = s.x / 2 - _size.x;
    } else {
      minB.x = maxB.x = -_size.x / 2;
    }
    if (_size.y > s.y) {
      minB.y = s.y / 2 - _size.y;
      maxB.y = -s.y / 2;
    } else {
      minB.y = maxB.y = -_size.y / 2;
    }
  };
  Vector2 minB, maxB;
  bounds(host_.screenSize, minB, maxB);
  _minBounds = Vector3(minB.x, minB.y, 0);
  _maxBounds = Vector3(maxB.x, maxB.y, 0);
  // _minBounds and _maxBounds come from the screen size and serve the coordinate conversions;
  // these limits come from the view size and serve _CorrectPosition, so they must be set before
  // the container is moved below.
  bounds(host_.viewSize, _minLimit, _maxLimit);

  instance->transform()->SetParent(gameObject_->transform(), false);
  if (host_.mapContainer)
    host_.mapContainer->set_localPosition(_CorrectPosition(host_.mapContainer->localPosition()));

  const auto sortLayer = [instance](const char* name, int order) {
    engine::Transform* layer = instance->transform()->Find(name);
    if (!layer) return;
    std::vector<engine::SpriteRenderer*> sprites;
    layer->gameObject()->GetComponentsInChildren(sprites, true);
    for (engine::SpriteRenderer* sprite : sprites) sprite->set_sortingOrder(order);
  };
  sortLayer("db", -1);
  sortLayer("object", 0);

  _BuildMesh(instance);

  if (host_.viewCenterMapPosition) SetViewCenterTo(*host_.viewCenterMapPosition);

  if (!host_.isCurrent || host_.isCurrent(this)) {
    _InstallDragHandlers();
    if (host_.mapLoadCompleteProcess) {
      std::vector<MapBuildDataPtr> builds;
      builds.reserve(_buildList.size());
      for (const MapBuild& b : _buildList) builds.push_back(b.data);
      host_.mapLoadCompleteProcess(builds);
    }
  }
}

void Map::_BuildMesh(engine::GameObject* instance) {
  _BuildPolygons(instance);
  _BuildAdjacency();
}

void Map::_BuildPolygons(engine::GameObject* instance) {
  _pointList.clear();
  _gridList.clear();
  _maskGridList.clear();
  _gridSetList.clear();
  gridSetStore_.clear();
  weldCells_.clear();
  engine::Transform* mesh = instance->transform()->Find("mesh");
  if (!mesh) return;
  std::vector<engine::PolygonCollider2D*> colliders;
  mesh->gameObject()->GetComponentsInChildren(colliders);
  std::vector<std::pair<float, float>> vertices;
  for (engine::PolygonCollider2D* collider : colliders) {
    const Vector3 l = collider->gameObject()->transform()->localPosition();
    vertices.clear();
    bool finite = true;
    for (const Vector2 p : collider->points()) {
      const float x = (l.x + p.x) * 100;
      // One collider unit is 100 map units, and local y is measured from the map's top edge: with
      // a height of 1000, a local y of -2.5 becomes 750.
      const float y = _size.y + (l.y + p.y) * 100;
      if (!Convertible(x) || !Convertible(y)) {
        finite = false;
        break;
      }
      vertices.emplace_back(x, y);
    }
    // A vertex that no int holds would make the grid meaningless: the polygon is left out.
    if (!finite) {
      Common::LogError("地图网格顶点异常：{0}", collider->gameObject()->name());
      continue;
    }
    auto grid = std::make_unique<MapGrid>();
    for (const auto& [x, y] : vertices) {
      MapGridPoint* point = _GetPoint(static_cast<int>(x), static_cast<int>(y));  // toward zero
      grid->AddPoint(point);
      point->gridList.push_back(grid.get());
    }
    if (host_.isPolygonMask && host_.isPolygonMask(collider)) _maskGridList.push_back(grid.get());
    _gridList.push_back(std::move(grid));
  }
  weldCells_.clear();
}

// The first vertex keeps its own coordinates: after (100, 100), a corner at (104, 97) reuses it,
// while (105, 100) gets a vertex of its own. A cell is wider than the weld distance, so a match
// cannot lie outside the 3 x 3 cells.
MapGridPoint* Map::_GetPoint(int x, int y) {
  // The lowest-index vertex within the distance, as a scan of the list in order would find.
  const int cx = CellOf(x), cy = CellOf(y);
  std::uint32_t found = UINT32_MAX;
  for (int i = cx - 1; i <= cx + 1; ++i) {
    for (int j = cy - 1; j <= cy + 1; ++j) {
      const auto it = weldCells_.find(CellKey(i, j));
      if (it == weldCells_.end()) continue;
      for (const std::uint32_t index : it->second) {
        if (index >= found) break;  // each cell lists its vertices in index order
        const MapGridPoint& v = *_pointList[index];
        if (std::abs(static_cast<std::int64_t>(v.x) - x) <= kWeldDistance &&
            std::abs(static_cast<std::int64_t>(v.y) - y) <= kWeldDistance) {
          found = index;
          break;
        }
      }
    }
  }
  if (found != UINT32_MAX) return _pointList[found].get();
  auto point = std::make_unique<MapGridPoint>();
  point->x = x;
  point->y = y;
  weldCells_[CellKey(cx, cy)].push_back(static_cast<std::uint32_t>(_pointList.size()));
  _pointList.push_back(std::move(point));
  return _pointList.back().get();
}

// Finds the polygon on the other side of an edge, as one that also lists both end points. A point
// with a single owner settles it at once; otherwise the owners added last are tried first.
MapGrid* Map::_GetSameOwner(MapGridPoint* point1, MapGridPoint* point2, MapGrid* grid) const {
  if (point1->gridList.size() <= 1 || point2->gridList.size() <= 1) return nullptr;
  for (std::size_t i = point1->gridList.size(); i-- > 0;) {
    MapGrid* candidate = point1->gridList[i];
    if (candidate == grid) continue;
    for (std::size_t j = point2->gridList.size(); j-- > 0;)
      if (point2->gridList[j] == candidate) return candidate;
  }
  return nullptr;
}

// gridSetStore_ owns the sets and _gridSetList names those in use. A set merged into another
// leaves only the list, so pointers to it stay valid until the mesh is rebuilt or unloaded.
MapGridSet* Map::_NewGridSet() {
  gridSetStore_.push_back(std::make_unique<MapGridSet>());
  _gridSetList.push_back(gridSetStore_.back().get());
  return _gridSetList.back();
}

void Map::_BuildAdjacency() {
  for (const auto& owned : _gridList) {
    MapGrid* g = owned.get();
    const auto& points = g->pointList;
    if (!points.empty()) {
      MapGridPoint* a = points[0];
      // Walks the closed outline backwards: four points give the edges 0-3, 3-2, 2-1 and 1-0.
      // Equal neighbours, as welding can produce, are no edge.
      for (std::size_t i = points.size(); i-- > 0;) {
        MapGridPoint* b = points[i];
        if (a != b) {
          if (MapGrid* n = _GetSameOwner(a, b, g)) {
            g->nearList.push_back({n, a, b});
            // Keeps one region per connected group of polygons: a polygon without a region joins
            // its neighbour's, two different regions become one, and two polygons without any
            // start a new one.
            if (g->parent && !n->parent) {
              g->parent->AddGrid(n);
            } else if (g->parent && n->parent) {
              if (g->parent != n->parent) {
                MapGridSet* other = n->parent;
                g->parent->Merge(*other);
                _gridSetList.erase(std::find(_gridSetList.begin(), _gridSetList.end(), other));
              }
            } else if (n->parent) {
              n->parent->AddGrid(g);
            } else {
              MapGridSet* set = _NewGridSet();
              set->AddGrid(g);
              set->AddGrid(n);
            }
          }
        }
        a = b;
      }
    }
    // A polygon without neighbours still needs a region, because FindPath looks for polygons only
    // through _gridSetList.
    if (!g->parent) _NewGridSet()->AddGrid(g);
  }
}

void Map::_Unload() {
  _ClearDragHandlers();
  _pointList.clear();
  _gridList.clear();
  _maskGridList.clear();
  _gridSetList.clear();
  gridSetStore_.clear();
  tmpArr.clear();
  if (gameObject_) engine::Destroy(gameObject_.get());
  gameObject_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Drag handlers
// ---------------------------------------------------------------------------------------------

void Map::_InstallDragHandlers() {
  Dragger* dragger = host_.dragger.get();
  if (!dragger) return;
  // Null when no shared_ptr owns the map; the handlers are then bound to the bare pointer and rely
  // on the destructor to take them out.
  const std::shared_ptr<Map> self = weak_from_this().lock();
  const auto bind = [&]<auto Method>() {
    return self ? Dragger::Process::Bind<Method>(self) : Dragger::Process::Bind<Method>(this);
  };
  dragger->moveProcess = bind.template operator()<&Map::_Move>();
  dragger->clickProcess = bind.template operator()<&Map::_OnClick>();
  dragger->dragBeginProcess = bind.template operator()<&Map::_OnDragBegin>();
  dragger->dragEndProcess = bind.template operator()<&Map::_OnDragEnd>();
  handlersInstalled_ = true;
}

// Only the map that installed the handlers clears them: a map that never became current leaves
// the current map's handlers alone.
void Map::_ClearDragHandlers() {
  if (!handlersInstalled_) return;
  handlersInstalled_ = false;
  Dragger* dragger = host_.dragger.get();
  if (!dragger) return;
  dragger->moveProcess = {};
  dragger->clickProcess = {};
  dragger->dragBeginProcess = {};
  dragger->dragEndProcess = {};
}

Vector3 Map::_ContainerPosition() const {
  return host_.mapContainer ? host_.mapContainer->localPosition() : Vector3{};
}

void Map::_Move(Vector3 offset) {
  if (!host_.mapContainer) return;
  const Vector3 c = _ContainerPosition();
  host_.mapContainer->set_localPosition(
      _CorrectPosition(Vector3(c.x + offset.x, c.y + offset.y, c.z)));
}

void Map::_OnClick(Vector3 screenPosition) {
  const Vector2 m = Screen2Map(Vector2(screenPosition.x, screenPosition.y));
  if (host_.clickProcess) host_.clickProcess(m, _GetBuildData(m));
}

void Map::_OnDragBegin(Vector3 screenPosition) {
  const Vector2 m = Screen2Map(Vector2(screenPosition.x, screenPosition.y));
  if (host_.dragBeginProcess) host_.dragBeginProcess(Vector3(m.x, m.y, 0));
}

void Map::_OnDragEnd(Vector3 screenPosition) {
  const Vector2 m = Screen2Map(Vector2(screenPosition.x, screenPosition.y));
  if (host_.dragEndProcess) host_.dragEndProcess(Vector3(m.x, m.y, 0));
}

// ---------------------------------------------------------------------------------------------
// View and conversions
// ---------------------------------------------------------------------------------------------

Vector2 Map::ConvertOriginalPosition(Vector2 original) const {
  return _isLoadComplete ? Vector2(original.x, _size.y - original.y) : original;
}

Vector2 Map::Screen2Map(Vector2 s) const {
  const Vector3 c = _ContainerPosition();
  // For a map larger than the screen, _minBounds.x and _maxBounds.y are the container position
  // that shows the map's lower left corner. With a map of 2000 and a screen of 1000, container x
  // -500 puts map x 0 at the left edge, and -1500 puts 1000 there.
  return {s.x + _minBounds.x - c.x, s.y + _maxBounds.y - c.y};
}

Vector2 Map::Map2Screen(Vector2 m) const {
  const Vector3 c = _ContainerPosition();
  return {m.x - (_minBounds.x - c.x), m.y - (_maxBounds.y - c.y)};
}

Vector2 Map::GetViewCenter() const { return Screen2Map(host_.screenSize * 0.5f); }

engine::Rect Map::GetViewRect() const {
  const Vector2 c = GetViewCenter();
  return {c.x - host_.viewSize.x / 2, c.y - host_.viewSize.y / 2, host_.viewSize.x,
          host_.viewSize.y};
}

void Map::SetViewCenterTo(Vector2 m) {
  if (HasNaN(m)) Common::LogError("SetViewCenterTo 传入的坐标异常");
  const Vector2 offset = GetViewCenter() - m;
  if (HasNaN(offset)) Common::LogError("offset 计算异常");
  if (!host_.mapContainer) return;
  const Vector3 c = _ContainerPosition();
  host_.mapContainer->set_localPosition(
      _CorrectPosition(Vector3(c.x + offset.x, c.y + offset.y, c.z)));
}

Vector3 Map::_CorrectPosition(Vector3 p) const {
  Vector3 r = p;
  // The x limits are in reverse order, as computed at load: with a range of -1500 to -500, -300 is
  // pulled back to the -500 held in _minLimit.x, while in y _minLimit is the lower end.
  if (_minLimit.x == _maxLimit.x || p.x > _minLimit.x) r.x = _minLimit.x;
  else if (p.x < _maxLimit.x) r.x = _maxLimit.x;
  if (p.y < _minLimit.y) r.y = _minLimit.y;
  else if (p.y > _maxLimit.y) r.y = _maxLimit.y;
  if (std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z))
    Common::LogError("position 校正位置异常");
  return r;
}

// ---------------------------------------------------------------------------------------------
// Buildings and masks
// ---------------------------------------------------------------------------------------------

MapBuildDataPtr Map::_GetBuildData(Vector2 m) const {
  // The ranges are half open, so buildings that touch do not both claim a point: x 100 with width
  // 50 takes 100 but not 150. Where enabled buildings overlap, the first in the list wins.
  for (const MapBuild& b : _buildList)
    if (b.enable && b.x <= m.x && m.x < b.right && b.y <= m.y && m.y < b.top) return b.data;
  return nullptr;
}

namespace {
MapBuild* FindBuild(std::vector<MapBuild>& builds, const std::string& name) {
  for (MapBuild& b : builds) {
    if (!b.data) continue;
    const auto it = b.data->find("name");
    if (it == b.data->end()) continue;
    const std::string* text = it->second.get_if<std::string>();
    if (text && *text == name) return &b;
  }
  return nullptr;
}
}  // namespace

void Map::ChangeBuildPosition(const std::string& name, Vector2 position) {
  MapBuild* b = FindBuild(_buildList, name);
  if (!b) {
    Common::LogError("找不到建筑：" + name);
    return;
  }
  (*b->data)["x"] = ScriptValue(position.x);
  (*b->data)["y"] = ScriptValue(position.y);
  // The position is taken in map coordinates with y up and is not flipped again. Width and height
  // are read anew from the data, so the hit box follows changes made there.
  b->x = position.x;
  b->y = position.y;
  b->right = position.x + Number(*b->data, "width");
  b->top = position.y + Number(*b->data, "height");
}

void Map::ChangeBuildEnable(const std::string& name, bool enable) {
  MapBuild* b = FindBuild(_buildList, name);
  if (!b) {
    Common::LogError("找不到建筑：" + name);
    return;
  }
  b->enable = enable;
}

bool Map::IsPositionMask(Vector2 m) {
  for (std::size_t i = 0; i < _maskGridList.size(); ++i) {
    if (!_maskGridList[i]->Contain(m)) continue;
    // The polygon that matched moves to the front, so repeated queries in the same area end early;
    // nothing here depends on the order of this list.
    if (i > 0) std::swap(_maskGridList[0], _maskGridList[i]);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------

void Map::FindPath(Vector2 begin, Vector2 end, const FindPathResultProcess& findPathResultProcess) {
  // Past this check the callback runs exactly once, before FindPath returns. A list holding the
  // start alone means that no path was found or that the end is less than 4 units away.
  if (!findPathResultProcess) return;
  const std::vector<Vector2> onlyBegin{begin};
  if ((end - begin).magnitude() < 4) return findPathResultProcess(onlyBegin);

  tmpArr.clear();
  // Only regions that contain the start are considered, for the end as well, because FindPathNew
  // cannot cross between regions.
  for (MapGridSet* set : _gridSetList)
    if (set->Contain(begin)) tmpArr.push_back(set);
  if (tmpArr.empty()) return findPathResultProcess(onlyBegin);

  MapGrid* beginGrid = nullptr;
  std::optional<Vector2> beginProjection;
  for (MapGridSet* set : tmpArr) {
    if ((beginGrid = set->GetContainGrid(begin))) break;
  }
  if (!beginGrid) {
    float best = 0;
    // A region may contain the start although none of its polygons does; the nearest point found
    // on a polygon then becomes the second point of the path.
    for (MapGridSet* set : tmpArr) {
      MapGrid* g = set->GetNearestGrid(begin);
      if (!g) continue;
      const Vector2 q = g->GetMinDisPt(begin);
      const float d = (q - begin).magnitude();
      if (!beginGrid || d < best) {
        beginGrid = g;
        best = d;
        beginProjection = q;
      }
    }
  }
  if (!beginGrid) return findPathResultProcess(onlyBegin);

  MapGrid* endGrid = nullptr;
  Vector2 endPoint = end;
  // An end outside the polygons of these regions is replaced by the nearest point found on one of
  // them, and the path stops there.
  for (MapGridSet* set : tmpArr) {
    if ((endGrid = set->GetContainGrid(end))) break;
  }
  if (!endGrid) {
    float best = 0;
    for (MapGridSet* set : tmpArr) {
      MapGrid* g = set->GetNearestGrid(end);
      if (!g) continue;
      const Vector2 q = g->GetMinDisPt(end);
      const float d = (q - end).magnitude();
      if (!endGrid || d < best) {
        endGrid = g;
        best = d;
        endPoint = q;
      }
    }
  }
  if (!endGrid) return findPathResultProcess(onlyBegin);

  MapPath path(begin);
  Vector2 searchBegin = begin;
  if (beginProjection) {
    path.AddPoint(*beginProjection);
    searchBegin = *beginProjection;
  }
  if (FindPathNew(path, beginGrid, searchBegin, endGrid, endPoint))
    findPathResultProcess(path.pointList);
  else findPathResultProcess(onlyBegin);
}

bool Map::FindPathNew(MapPath& path, MapGrid* beginGrid, Vector2 begin, MapGrid* endGrid,
                      Vector2 end) {
  if (beginGrid != endGrid) {
    MapGridSet* set = beginGrid->parent;
    // An end in another region is unreachable; its stamp belongs to another counter and could
    // equal this one by chance.
    if (!set || endGrid->parent != set) return false;
    // A polygon counts as visited when its stamp has reached the current counter, so a new search
    // need not clear the stamps: in the second search, with flag 2, the 1s left by the first are
    // stale. They are reset only while the region's counter is 0.
    if (set->FPFlag == 0)
      for (MapGrid* g : set->gridList) g->FPFlag = 0;
    const int flag = ++set->FPFlag;
    const std::size_t gridCount = set->gridList.size();

    auto& queue = set->templeGridSet;
    queue.clear();
    beginGrid->FPFlag = flag;
    queue.push_back(beginGrid);
    std::size_t head = 0;
    bool found = false;
    for (std::size_t level = 0; level < gridCount && head < queue.size() && !found; ++level) {
      const std::size_t levelEnd = queue.size();
      for (; head < levelEnd && !found; ++head) {
        MapGrid* g = queue[head];
        for (std::size_t i = g->nearList.size(); i-- > 0;) {
          MapGrid* n = g->nearList[i].grid;
          if (n->FPFlag >= flag) continue;
          // Stamping on entry lets a polygon into the queue once, with the predecessor that
          // reached it over the fewest polygons; the index remembers which edge was crossed.
          n->FPFlag = flag;
          n->pathFromGrid = g;
          n->pathFromGridIndex = static_cast<int>(i);
          queue.push_back(n);
          if (n == endGrid) {
            found = true;
            break;
          }
        }
      }
    }
    if (endGrid->FPFlag != flag || !endGrid->pathFromGrid) return false;

    queue.clear();
    MapGrid* g = endGrid;
    queue.push_back(g);
    for (std::size_t steps = 0; g != beginGrid && steps < gridCount; ++steps) {
      g = g->pathFromGrid;
      if (!g) return false;
      queue.push_back(g);
    }
    if (g != beginGrid) return false;
    std::reverse(queue.begin(), queue.end());
    auto& lines = set->templeLineSet;
    lines.clear();
    for (std::size_t i = 1; i < queue.size(); ++i) {
      // Collects the crossed edges from start to end, two points each: three polygons give two
      // edges and four points, so the last edge index passed below is 4 / 2 - 1 = 1.
      const MapGridNear& near = queue[i]->pathFromGrid->nearList[queue[i]->pathFromGridIndex];
      lines.push_back(near.point1);
      lines.push_back(near.point2);
    }
    GetCCPt(lines, path, 0, begin, static_cast<int>(lines.size() / 2) - 1, end);
  }
  path.AddPoint(end);
  return true;
}

// Adds only the bends between begin and end. The straight line is tested against each edge; the
// edge it misses by most gets a bend at its nearer end point, and the stretches before and after
// are handled the same way. From (0, 0) to (10, 0) past an edge (4, 2)-(4, 5), the bend is (4, 2).
void Map::GetCCPt(const std::vector<MapGridPoint*>& lines, MapPath& path, int srcIdx, Vector2 begin,
                  int dstIdx, Vector2 end) {
  while (srcIdx <= dstIdx) {
    const Vector2 u = end - begin;
    int chosen = -1;
    float chosenDistance = 0;
    Vector2 w{};
    for (int i = srcIdx; i <= dstIdx; ++i) {
      const Vector2 a = ToVector(lines[2 * i]), b = ToVector(lines[2 * i + 1]);
      const float dA = Cross(u, a - begin), dB = Cross(u, b - begin);
      if (dA * dB <= 0) continue;  // the straight line passes this edge
      const float nearer = std::min(std::fabs(dA), std::fabs(dB));
      if (chosen < 0 || nearer > chosenDistance) {
        chosen = i;
        chosenDistance = nearer;
        w = std::fabs(dA) <= std::fabs(dB) ? a : b;
      }
    }
    if (chosen < 0) return;
    // The earlier stretch must be done before w is added, as points enter the path in travel
    // order; the later one continues in the loop. Both leave out the chosen edge, so the range
    // shrinks each time.
    if (chosen - 1 >= srcIdx) GetCCPt(lines, path, srcIdx, begin, chosen - 1, w);
    path.AddPoint(w);
    srcIdx = chosen + 1;
    begin = w;
  }
}

}  // namespace QZ::Framework
