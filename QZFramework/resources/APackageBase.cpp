#include "QZFramework/resources/APackageBase.h"

#include <algorithm>
#include <utility>

#include "QZFramework/resources/ResourceManager.h"
#include "QZFramework/resources/ResourcePackage.h"
#include "QZUtility/awaiter/Awaiters.h"
#include "QZUtility/file/PathExtend.h"
#include "QZUtility/log/Common.h"

namespace QZ::Framework {

namespace {
constexpr std::string_view kDebugTag = "资源问题";

bool Contains(const APackageBase::PackageList& list, const ResourcePackage* package) {
  return std::find(list.begin(), list.end(), package) != list.end();
}

// Starts the packages that dropped back to None; true once every one is at least Loaded.
bool DependencesLoaded(const APackageBase::PackageList& set) {
  bool loaded = true;
  for (ResourcePackage* package : set) {
    if (package->loadStatus() == LoadStatus::None) static_cast<void>(package->_LoadAsync());
    loaded = loaded && LoadStatusExtend::IsLoaded(package->loadStatus());
  }
  return loaded;
}
}  // namespace

APackageBase::APackageBase(std::string path)
    : _path(std::move(path)), _lastUseTime(Common::time()) {}

APackageBase::APackageBase(std::string path, engine::AssetBundle* assetBundle)
    : _path(std::move(path)), _assetBundle(assetBundle), _lastUseTime(Common::time()) {
  if (assetBundle) {
    _loadStatus = LoadStatus::Complete;
  } else {
    Common::LogError("AssetBundle({0})载入失败", _path);
    _loadStatus = LoadStatus::Error;
  }
}

void APackageBase::SetDependentPackageList(std::optional<PackageList> list) {
  if (list) {
    std::erase_if(*list, [this](ResourcePackage* package) {
      return package == nullptr || static_cast<APackageBase*>(package) == this;
    });
  }
  _dependentPackageList = std::move(list);
  _loadDependencePackageSet.reset();
}

engine::Task<> APackageBase::_LoadAsync() {
  auto self = shared_from_this();
  while (!LoadStatusExtend::IsFinished(_loadStatus)) {
    if (_loadStatus == LoadStatus::None) {
      const engine::Task<> open = _OpenAsync();
      co_await open;
      continue;
    }
    // Someone else opens it. None again means it was closed meanwhile: open it ourselves.
    WaitCondition settled = [self] {
      const LoadStatus status = self->_loadStatus;
      return LoadStatusExtend::IsFinished(status) || status == LoadStatus::None;
    };
    co_await settled;
  }
}

engine::Task<> APackageBase::_OpenAsync() {
  auto self = shared_from_this();
  _loadStatus = LoadStatus::Loading;
  const std::string file =
      ResourceManager::GetFileRealPath(ResourceManager::ContainerPathOf(_path));
  auto request = engine::AssetBundle::LoadFromFileAsync(file);
  // The agent does not know this kind of request: the await ends after one pass.
  co_await request;
  // Our engine cannot finish a running open inside a call, so wait for it instead of failing it.
  if (!request->isDone()) {
    WaitCondition opened = [request] { return request->isDone(); };
    co_await opened;
  }
  engine::AssetBundle* bundle = request->assetBundle();
  if (!bundle) {
    Common::LogError("AssetBundle({0})载入失败", _path);
    _loadStatus = LoadStatus::Error;
    co_return;
  }
  _assetBundle = bundle;
  if (_dependentPackageList) {
    _loadStatus = LoadStatus::Loaded;
    Common::DebugLog(kDebugTag, "资源包(" + _path + ")载入", ELogType::Error);
    for (ResourcePackage* dependence : *_dependentPackageList) {
      if (Contains(_referencedPackageList, dependence)) continue;  // listed twice
      dependence->_AddHolder(this);
      _referencedPackageList.push_back(dependence);
    }
    if (!_loadDependencePackageSet) {
      _loadDependencePackageSet.emplace();
      _ProcessLoadDependence(*_loadDependencePackageSet);
    }
    // A copy: the list may be rewired while we wait.
    PackageList set = *_loadDependencePackageSet;
    for (ResourcePackage* package : set) {
      if (package->loadStatus() == LoadStatus::None) static_cast<void>(package->_LoadAsync());
    }
    WaitCondition loaded = [set = std::move(set)] { return DependencesLoaded(set); };
    co_await loaded;
  } else {
    Common::DebugLog(kDebugTag, "资源包(" + _path + ")载入", ELogType::Error);
  }
  _loadStatus = LoadStatus::Complete;
  _lastUseTime = Common::time();
}

bool APackageBase::_ReopenBundle() {
  engine::AssetBundle* old = _assetBundle.get();
  if (!old) return false;
  const std::string file =
      ResourceManager::GetFileRealPath(ResourceManager::ContainerPathOf(_path));
  // Closed first: the engine refuses a second open bundle of the same file.
  old->Unload(false);
  _assetBundle = file.empty() ? nullptr : engine::AssetBundle::LoadFromFile(file);
  if (!_assetBundle) {
    Common::LogError("AssetBundle({0})载入失败", _path);
    _loadStatus = LoadStatus::None;
    return false;
  }
  return true;
}

void APackageBase::_ProcessLoadDependence(PackageList& set) const {
  if (!_dependentPackageList) return;
  for (ResourcePackage* dependence : *_dependentPackageList) {
    if (Contains(set, dependence)) continue;
    set.push_back(dependence);
    static_cast<const APackageBase*>(dependence)->_ProcessLoadDependence(set);
  }
}

void APackageBase::Unload() {
  if (!Common::inSafeThread()) {
    Common::LogError("在非主线程卸载资源包：" + _path);
    return;
  }
  if (_loadStatus != LoadStatus::Complete) return;
  const bool destroying = _needUnloadAllLoadedObjects;
  _OnUnloading(destroying);
  if (engine::AssetBundle* bundle = _assetBundle.get()) {
    if (destroying) Common::Log("强制卸载资源包：" + _path);
    bundle->Unload(destroying);
    Common::DebugLog(kDebugTag, Format("资源包({0})卸载，是否强制：{1}", _path, destroying),
                     ELogType::Error);
  }
  _assetBundle.reset();
  _needUnloadAllLoadedObjects = false;
  // Exactly what the open referenced: a package wired after it opened (or built from an open
  // bundle) releases nothing it never counted.
  for (ResourcePackage* dependence : std::exchange(_referencedPackageList, {}))
    dependence->_RemoveHolder(this);
  _loadStatus = LoadStatus::None;
}

}  // namespace QZ::Framework
