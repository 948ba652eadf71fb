#pragma once
// PathManager: maps resource names to resource paths before the resource manager looks anything up
// (every lookup and every file location goes through GetPath). The map is the content file
// "__sys/ResourceMap", loaded at the end of resource initialisation; until then every name maps to
// itself, which is how the manager loads that file and the content manifest in the first place.
//
// Wildcard paths: an entry "$prefix$wildcard$suffix" maps to prefix + the wildcard's current value
// + suffix ("default" while the wildcard is unset). With "gen" set to "en", "$UI/Lang/$gen$/Title"
// maps to "UI/Lang/en/Title". Results are cached per name until the next wildcard change.
//
// Main thread only.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "QZFramework/resources/PathHash.h"
#include "QZFramework/update/VersionConfigData.h"
#include "engine/core/Engine.h"

namespace QZ::Framework {

class PathManager {
 public:
  using ResourceNameMap = std::unordered_map<std::string, std::string, PathHash, PathEqual>;

  // The resource path of the name map.
  static constexpr std::string_view ResourceNameMapLocalPath = "__sys/ResourceMap";

  // Stores the map (nullopt: no map) and starts over with no wildcard values and an empty cache.
  static void SetResourceMap(std::optional<ResourceNameMap> resourceMap);

  // The mapped path; a name without an entry maps to itself.
  // - The view points into `name`, into the map, or into the cache: it stays valid until the next
  //   SetResourceMap or SetWildcardValue (and, when it is `name`, as long as `name`). Copy it to keep it.
  // - Allocates only the first time a wildcard entry is computed.
  // - The HashedPath form takes the name with its HashPath, for callers that hashed it already.
  static std::string_view GetPath(std::string_view name);
  static std::string_view GetPath(const HashedPath& name);
  // Whether the map has an entry for `name`; false while there is no map.
  static bool Contain(std::string_view name);

  // "default" for an empty wildcard name or an unset wildcard.
  static std::string_view GetWildcardValue(std::string_view wildcard);
  // Both must be non-empty; then the value replaces any earlier one and the cache is cleared.
  // Otherwise "SetWildCardValue: invalid parameters(wildcard: <w>, value: <v>)" goes to the engine's
  // log and nothing changes.
  static void SetWildcardValue(std::string_view wildcard, std::string_view value);

  // Resolves a wildcard path (it starts with '$'). Without a second and a third '$' the engine's log
  // gets `path format error : "<path>"` and the path comes back unchanged.
  static std::string CalcMappedPath(std::string_view path);

 private:
  static ResourceNameMap& _wildcardResourceNameMapCache;
  static std::optional<ResourceNameMap>& _resourceNameMap;
  static ResourceNameMap& _wildcardMap;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    ResourceNameMap _wildcardResourceNameMapCache;
    std::optional<ResourceNameMap> _resourceNameMap;
    ResourceNameMap _wildcardMap;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
