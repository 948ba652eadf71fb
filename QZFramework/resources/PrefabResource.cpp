/*
 * Ties a template's lifetime to its package. A finished load registers the template there, and
 * while a package is set _canUnload refuses, so release comes through _ResetForPackageClose, which
 * picks the full unload only for a Complete resource.
 */
#include "QZFramework/resources/PrefabResource.h"

#include "QZFramework/resources/ResourcePackage.h"
#include "QZUtility/log/Common.h"

namespace QZ::Framework {

engine::GameObject* PrefabResource::_value() {
  if (_loadStatus != LoadStatus::Complete) return nullptr;
  const engine::Template* original = _asset.get();
  return original ? engine::Instantiate(original) : nullptr;
}

void PrefabResource::_OnLoadFinished(engine::Object* loadedAsset) {
  if (loadedAsset && _IsAsset(loadedAsset) && _package) {
    _package->AddPrefab(std::static_pointer_cast<PrefabResource>(shared_from_this()));
  }
  AResourceBase::_OnLoadFinished(loadedAsset);
}

bool PrefabResource::_canUnload() const {
  if (_package) return false;
  return AResourceBase::_canUnload();
}

void PrefabResource::_DoUnload(bool) {
  // Checked before any state changes: a call from another thread leaves the resource Complete with
  // its dependencies still held.
  if (!Common::inSafeThread()) {
    Common::LogError("在非主线程卸载资源：" + _assetPath);
    return;
  }
  // The template itself goes when its package closes the bundle with everything in it.
  _isOverTime = false;
  _ForgetAsset();
  _loadStatus = LoadStatus::None;
  _ReleaseDependences({}, true);
  Common::Log("预制件卸载资源：" + _path);
}

void PrefabResource::TryUnloadImmediately() {
  if (!_referencerSet.empty()) {
    Common::Log("尝试立刻卸载失败，引用数：" + std::to_string(_referencerSet.size()));
    return;
  }
  // canDestroy also asks for Complete, so an unreferenced resource that is still loading does
  // nothing here, without a log.
  if (canDestroy() && _package) _package->TryUnload();
}

void PrefabResource::_ResetForPackageClose() {
  if (_loadStatus == LoadStatus::Complete) {
    _DoUnload(true);
    return;
  }
  AResourceBase::_ResetForPackageClose();
}

}  // namespace QZ::Framework
