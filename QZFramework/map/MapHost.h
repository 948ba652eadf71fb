#pragma once
// MapHost: what a Map needs from the map manager, in one record the manager owns and fills (the
// screen and view sizes, the scene objects, the providers and callbacks scripts set, the pending
// view centre, the dragger). A Map reads it at every use, never copies it, so the manager may
// change a callback while a map is loaded; the record outlives every map made with it. Tests fill
// one directly.
//
// - screenSize, viewSize: in screen-size units (the map's pixels at scale 1); read when a map
//   finishes loading (its bounds) and by the view queries.
// - mapContainer: the object whose local position scrolls the map (its local coordinates are map
//   coordinates). Without one, the view and container operations read the origin and move nothing.
// - getMapSizeFunction, getMapBuildSet, isPolygonMask: read while a map loads. Without a size
//   provider the size is (0, 0); without a building-set provider there are no buildings; without
//   the mask predicate no grid is a mask.
// - isCurrent: whether this map is still the manager's current one when its load finishes; only
//   then are its drag handlers installed on `dragger` and mapLoadCompleteProcess called. Unset:
//   every map counts as current.
// - viewCenterMapPosition: a view centre to apply to every map that finishes loading.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QZUtility/input/Dragger.h"
#include "QZUtility/net/ILuaSwitchCaller.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

class Map;

// A building's properties: shared, so the dictionary handed to the scripts is the one that
// ChangeBuildPosition rewrites.
using MapBuildData = std::map<std::string, ScriptValue>;
using MapBuildDataPtr = std::shared_ptr<MapBuildData>;

struct MapHost {
  engine::Vector2 screenSize{};
  engine::Vector2 viewSize{};
  engine::Ref<engine::Transform> mapContainer;

  std::function<engine::Vector2(engine::GameObject*)> getMapSizeFunction;
  std::function<std::vector<MapBuildDataPtr>(engine::GameObject*)> getMapBuildSet;
  std::function<bool(engine::PolygonCollider2D*)> isPolygonMask;

  std::function<void(const std::vector<MapBuildDataPtr>&)> mapLoadCompleteProcess;
  std::function<void(engine::Vector2, MapBuildDataPtr)> clickProcess;
  std::function<void(engine::Vector3)> dragBeginProcess;
  std::function<void(engine::Vector3)> dragEndProcess;

  std::function<bool(const Map*)> isCurrent;
  std::optional<engine::Vector2> viewCenterMapPosition;
  engine::Ref<Dragger> dragger;
};

}  // namespace QZ::Framework
