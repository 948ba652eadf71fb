#include "QZFramework/resources/ResourcePackage.h"

#include <algorithm>
#include <utility>

#include "QZFramework/resources/PrefabResource.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZUtility/awaiter/Awaiters.h"
#include "QZUtility/log/Common.h"

namespace QZ::Framework {

namespace {
template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The lists hold weak pointers, so a dropped resource leaves a dead entry behind until a pass like
// this one.
template <class T>
void PruneExpired(std::vector<std::weak_ptr<T>>& list) {
  std::erase_if(list, [](const std::weak_ptr<T>& item) { return item.expired(); });
}
}  // namespace

// Counts an asset load from start to end, whatever way it ends.
class ResourcePackage::LoadCountGuard {
 public:
  explicit LoadCountGuard(ResourcePackage& package) : _package(package) {
    ++_package._currentLoadCount;
  }
  LoadCountGuard(const LoadCountGuard&) = delete;
  LoadCountGuard& operator=(const LoadCountGuard&) = delete;
  ~LoadCountGuard() { Release(); }
  void Release() {
    if (!_held) return;
    _held = false;
    --_package._currentLoadCount;
  }

 private:
  ResourcePackage& _package;
  bool _held = true;
};

ResourcePackage::ResourcePackage(std::string path) : APackageBase(std::move(path)) {}

ResourcePackage::ResourcePackage(std::string path, engine::AssetBundle* assetBundle)
    : APackageBase(std::move(path), assetBundle) {}

void ResourcePackage::AddResource(const std::shared_ptr<AResourceBase<void, void>>& resource) {
  if (resource) _resourceList.push_back(resource);
}

// A live entry here changes how the package closes: _CheckUnload then answers DestroyObjects or
// No, not KeepObjects.
void ResourcePackage::AddPrefab(const std::shared_ptr<PrefabResource>& prefab) {
  if (prefab) _loadedPrefabList.push_back(prefab);
}

// Erases one entry per call, so a holder listed twice still counts once afterwards; an unknown
// holder changes nothing.
void ResourcePackage::_RemoveHolder(APackageBase* holder) {
  const auto found = std::find(_holderList.begin(), _holderList.end(), holder);
  if (found != _holderList.end()) _holderList.erase(found);
}

// ---------------------------------------------------------------------------------------------
// Asset loads
// ---------------------------------------------------------------------------------------------
engine::Task<engine::Asset*> ResourcePackage::LoadAssetAsync(std::string assetPath,
                                                             engine::AssetType type) {
  auto self = shared_from_this();
  LoadCountGuard loading(*this);
  // A package closed while we waited to be let in is opened again.
  while (_loadStatus != LoadStatus::Complete) {
    if (_loadStatus == LoadStatus::Error) co_return nullptr;
    const engine::Task<> open = _LoadAsync();
    co_await open;
  }
  const std::size_t slash = assetPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);
  if (type != engine::AssetType::Sprite) Common::Log("载入资源：" + assetPath);
  std::shared_ptr<engine::AssetBundleLoadRequest> request;
  if (engine::AssetBundle* bundle = _assetBundle.get())
    request = bundle->LoadAssetAsync(name, type);
  if (request) co_await request;
  loading.Release();
  if (!request || !request->isDone()) {
    Common::LogError("AssetBundle({0})载入资源({1})失败", _path, assetPath);
    co_return nullptr;
  }
  _lastUseTime = Common::time();
  co_return request->asset();
}

// ---------------------------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------------------------
std::vector<uint64_t> ResourcePackage::_PrefabReferencerIds() {
  std::vector<uint64_t> ids;
  for (const auto& weak : _loadedPrefabList) {
    if (auto prefab = weak.lock()) ids.push_back(prefab->referencer().id);
  }
  return ids;
}

ResourcePackage::UnloadCheck ResourcePackage::_CheckUnload(bool heldOnlyByCircle) {
  if (_loadStatus != LoadStatus::Complete || (!heldOnlyByCircle && referenceCount() != 0) ||
      _currentLoadCount != 0) {
    return UnloadCheck::No;
  }
  if (Common::time() - _lastUseTime < ResourceManager::cacheResourceTime) return UnloadCheck::No;
  PruneExpired(_loadedPrefabList);
  if (_loadedPrefabList.empty()) return UnloadCheck::KeepObjects;
  if (_isUnloading) return UnloadCheck::No;
  // Everything goes with the bundle: nothing that someone outside still holds may be in it.
  const std::vector<uint64_t> ownTemplates = _PrefabReferencerIds();
  for (const auto& weak : _loadedPrefabList) {
    auto prefab = weak.lock();
    if (prefab && (prefab->loadStatus() != LoadStatus::Complete ||
                   prefab->_HasReferencerOutside(ownTemplates))) {
      return UnloadCheck::No;
    }
  }
  for (const auto& weak : _resourceList) {
    auto resource = weak.lock();
    if (!resource) continue;
    const LoadStatus status = resource->loadStatus();
    if (status == LoadStatus::Loading || status == LoadStatus::Loaded) return UnloadCheck::No;
    if (status == LoadStatus::Complete && resource->_HasReferencerOutside(ownTemplates))
      return UnloadCheck::No;
  }
  return UnloadCheck::DestroyObjects;
}

void ResourcePackage::_ReleasePrefabs() {
  _isUnloading = true;
  // The list stays in place until every template is released: a check that runs meanwhile (a
  // dependency released at once leads back here) must see it and stop at _isUnloading.
  const auto prefabs = _loadedPrefabList;
  for (const auto& weak : prefabs) {
    if (auto prefab = weak.lock()) prefab->_DoUnload(true);
  }
  _loadedPrefabList.clear();
  _needUnloadAllLoadedObjects = true;
  _isUnloading = false;
}

// Not a pure question: on DestroyObjects the templates are already released when it returns true,
// so the caller must go on to close.
bool ResourcePackage::_canUnload() {
  if (_isClosing) return false;
  const UnloadCheck check = _CheckUnload(false);
  if (check == UnloadCheck::No) return false;
  if (check == UnloadCheck::DestroyObjects) _ReleasePrefabs();
  return true;
}

std::vector<ResourcePackage*> ResourcePackage::_HeldCircle() {
  // What this package counts on, and what counts on it; the circle is where the two meet.
  std::vector<ResourcePackage*> forward;
  std::vector<ResourcePackage*> pending{this};
  while (!pending.empty()) {
    ResourcePackage* package = pending.back();
    pending.pop_back();
    for (ResourcePackage* dependence : package->_referencedPackageList) {
      if (Contains(forward, dependence)) continue;
      forward.push_back(dependence);
      pending.push_back(dependence);
    }
  }
  if (!Contains(forward, this)) return {};  // held, and not in a circle
  std::vector<APackageBase*> backward;
  std::vector<APackageBase*> walk{this};
  while (!walk.empty()) {
    APackageBase* package = walk.back();
    walk.pop_back();
    auto* resourcePackage = dynamic_cast<ResourcePackage*>(package);
    if (!resourcePackage) continue;
    for (APackageBase* holder : resourcePackage->_holderList) {
      if (Contains(backward, holder)) continue;
      backward.push_back(holder);
      walk.push_back(holder);
    }
  }
  std::vector<ResourcePackage*> circle{this};
  for (ResourcePackage* package : forward) {
    if (package != this && Contains(backward, static_cast<APackageBase*>(package)))
      circle.push_back(package);
  }
  for (ResourcePackage* member : circle) {
    for (APackageBase* holder : member->_holderList) {
      const auto* holderPackage = dynamic_cast<ResourcePackage*>(holder);
      if (!holderPackage || !Contains(circle, holderPackage)) return {};
    }
  }
  return circle;
}

bool ResourcePackage::TryUnload() {
  if (!Common::inSafeThread()) {
    Common::LogError("在非主线程卸载资源包：" + _path);
    return false;
  }
  if (_isClosing) return false;
  if (referenceCount() == 0) {
    if (!_canUnload()) return false;
    // Set after _canUnload, which refuses while this flag is up.
    _isClosing = true;
    Unload();
    _loadStatus = LoadStatus::None;
    _isClosing = false;
    return true;
  }
  // Held only by packages that it holds itself: the circle goes together or not at all.
  const std::vector<ResourcePackage*> circle = _HeldCircle();
  if (circle.empty()) return false;
  // Every member is checked before any is touched, so one refusal leaves the whole circle intact;
  // checks[i] belongs to circle[i].
  std::vector<UnloadCheck> checks;
  for (ResourcePackage* member : circle) {
    if (member->_isClosing) return false;
    const UnloadCheck check = member->_CheckUnload(true);
    if (check == UnloadCheck::No) return false;
    checks.push_back(check);
  }
  // All are marked first, because releasing one member's templates can lead back to another
  // member.
  for (ResourcePackage* member : circle) member->_isClosing = true;
  for (std::size_t i = 0; i < circle.size(); ++i) {
    if (checks[i] == UnloadCheck::DestroyObjects) circle[i]->_ReleasePrefabs();
  }
  for (ResourcePackage* member : circle) {
    member->Unload();
    member->_loadStatus = LoadStatus::None;
  }
  for (ResourcePackage* member : circle) member->_isClosing = false;
  return true;
}

engine::Task<> ResourcePackage::ForceUnload() {
  auto self = shared_from_this();
  if (!Common::inSafeThread()) {
    Common::LogError("在非主线程卸载资源包：" + _path);
    co_return;
  }
  if (_loadStatus != LoadStatus::Complete) co_return;
  if (_currentLoadCount > 0) {
    // Closing under a running load would hand it a destroyed asset.
    WaitCondition idle = [self] {
      const auto& package = static_cast<const ResourcePackage&>(*self);
      return package._currentLoadCount == 0 || package._loadStatus != LoadStatus::Complete;
    };
    co_await idle;
  }
  if (_loadStatus != LoadStatus::Complete || _isClosing) co_return;
  if (referenceCount() > 0) {
    Common::LogWarning("强制卸载资源包(" + _path + ")时仍有" + std::to_string(referenceCount()) +
                       "个资源包依赖它");
  }
  _isClosing = true;
  _ReleasePrefabs();
  Unload();
  _isClosing = false;
}

void ResourcePackage::_OnUnloading(bool destroying) {
  if (!destroying) return;
  // The old value is restored at the end, so a caller that had already set the flag keeps its
  // protection.
  const bool wasClosing = std::exchange(_isClosing, true);
  // Everything loaded from the bundle is about to be destroyed: no resource may keep pointing at it.
  const auto resources = _resourceList;
  for (const auto& weak : resources) {
    if (auto resource = weak.lock()) resource->_ResetForPackageClose();
  }
  _loadedPrefabList.clear();
  PruneExpired(_resourceList);
  _isClosing = wasClosing;
}

}  // namespace QZ::Framework
