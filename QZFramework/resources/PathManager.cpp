/*
 * Turns names into paths in up to three steps: the name map, then, for an entry starting with '$',
 * the cache, then CalcMappedPath, whose result is cached under the name. Both setters empty that
 * cache, because a cached path has the old wildcard values built in.
 */
#include "QZFramework/resources/PathManager.h"

#include "engine/core/Log.h"

namespace QZ::Framework {

// These references bind once, during static initialisation, so they rely on the engine-owned State
// keeping its address.
PathManager::ResourceNameMap& PathManager::_wildcardResourceNameMapCache =
    s()._wildcardResourceNameMapCache;
std::optional<PathManager::ResourceNameMap>& PathManager::_resourceNameMap = s()._resourceNameMap;
PathManager::ResourceNameMap& PathManager::_wildcardMap = s()._wildcardMap;

namespace {
constexpr std::string_view kDefaultWildcardValue = "default";
}

void PathManager::SetResourceMap(std::optional<ResourceNameMap> resourceMap) {
  _resourceNameMap = std::move(resourceMap);
  _wildcardMap.clear();
  _wildcardResourceNameMapCache.clear();
}

std::string_view PathManager::GetPath(std::string_view name) {
  if (!_resourceNameMap) return name;
  return GetPath(HashedPath{name, HashPath(name)});
}

std::string_view PathManager::GetPath(const HashedPath& hashed) {
  const std::string_view name = hashed.text;
  if (!_resourceNameMap) return name;
  const auto entry = _resourceNameMap->find(hashed);
  if (entry == _resourceNameMap->end()) return name;
  const std::string& mapped = entry->second;
  // An empty mapping is returned as an empty path; testing it first keeps front() off an empty
  // string.
  if (mapped.empty() || mapped.front() != '$') return mapped;
  if (const auto cached = _wildcardResourceNameMapCache.find(hashed);
      cached != _wildcardResourceNameMapCache.end()) {
    return cached->second;
  }
  // Node-based map: the stored string does not move when the cache grows.
  return _wildcardResourceNameMapCache.emplace(std::string(name), CalcMappedPath(mapped))
      .first->second;
}

bool PathManager::Contain(std::string_view name) {
  return _resourceNameMap && _resourceNameMap->contains(name);
}

std::string_view PathManager::GetWildcardValue(std::string_view wildcard) {
  if (wildcard.empty()) return kDefaultWildcardValue;
  const auto found = _wildcardMap.find(wildcard);
  return found == _wildcardMap.end() ? kDefaultWildcardValue : std::string_view(found->second);
}

void PathManager::SetWildcardValue(std::string_view wildcard, std::string_view value) {
  if (wildcard.empty() || value.empty()) {
    engine::Debug::LogError("SetWildCardValue: invalid parameters(wildcard: " +
                            std::string(wildcard) + ", value: " + std::string(value) + ")");
    return;
  }
  _wildcardMap.insert_or_assign(std::string(wildcard), std::string(value));
  // Entries do not record which wildcard they used, so the whole cache goes.
  _wildcardResourceNameMapCache.clear();
}

std::string PathManager::CalcMappedPath(std::string_view path) {
  const std::size_t second = path.find('$', 1);
  // npos + 1 wraps to 0 and would find the first '$' again, so a missing second '$' is passed on
  // as npos.
  const std::size_t third = second == std::string_view::npos ? second : path.find('$', second + 1);
  if (third == std::string_view::npos) {
    engine::Debug::LogError("path format error : \"" + std::string(path) + "\"");
    return std::string(path);
  }
  // For "$UI/Lang/$gen$/Title", second is 9 and third is 13, giving "UI/Lang/", "gen" and
  // "/Title".
  std::string out(path.substr(1, second - 1));
  out += GetWildcardValue(path.substr(second + 1, third - second - 1));
  out += path.substr(third + 1);
  return out;
}

}  // namespace QZ::Framework
