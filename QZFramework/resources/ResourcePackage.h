#pragma once
// ResourcePackage: the package of one bundle listed in the content manifest, with the resources
// that belong to it, its asset loads, and the rules for closing it.
//
// Counting:
// - referenceCount: the open packages that referenced this one when they opened (their dependency
//   on it). It never goes negative: a package releases exactly what it referenced.
// - currentLoadCount: asset loads from this package that started and have not ended, whatever way
//   they end (failure and exceptions included).
//
// Closing (TryUnload; the resource manager's sweep calls it for every package):
// 1. No, unless Complete, not referenced by another open package, and no asset load running.
// 2. No, within ResourceManager::cacheResourceTime of the last use.
// 3. Yes if no template was loaded from it: the bundle closes and the loaded assets stay alive, to be
//    released one by one by their resources.
// 4. No while it is releasing its templates.
// 5. No if a template of it is not Complete or is referenced (by anything but this package's own
//    templates, which go with it).
// 6. No if a resource of it is Loading or Loaded, or is Complete and referenced (likewise): a closing
//    that destroys would pull the asset from under its holder. Announced (Preload) resources do not
//    hold the package open.
// 7. Otherwise every template resource is unloaded (letting go of its dependencies at once) and the
//    bundle closes with everything loaded from it destroyed; every resource of the package is reset
//    to None (Complete and Preload ones let go of their dependencies).
// Packages that hold each other in a circle are closed together, once nothing outside the circle
// holds any of them and every one of them passes the checks above.
//
// Lists: resources are registered weakly (the manager owns them); a resource that is gone is skipped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QZFramework/resources/APackageBase.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Template.h"

namespace QZ::Framework {

template <class TAsset, class TValue>
class AResourceBase;
class PrefabResource;

namespace detail {
template <class T>
constexpr engine::AssetType AssetTypeOf() {
  if constexpr (std::is_same_v<T, engine::TextAsset>) return engine::AssetType::Text;
  else if constexpr (std::is_same_v<T, engine::BinaryAsset>) return engine::AssetType::Binary;
  else if constexpr (std::is_same_v<T, engine::Texture2D>) return engine::AssetType::Texture;
  else if constexpr (std::is_same_v<T, engine::Sprite>) return engine::AssetType::Sprite;
  else if constexpr (std::is_same_v<T, engine::AudioClip>) return engine::AssetType::AudioClip;
  else if constexpr (std::is_same_v<T, engine::Template>) return engine::AssetType::Template;
  else return engine::AssetType::Any;
}
}  // namespace detail

class ResourcePackage final : public APackageBase {
 public:
  // Construct with std::make_shared (see APackageBase).
  explicit ResourcePackage(std::string path);
  ResourcePackage(std::string path, engine::AssetBundle* assetBundle);

  int32_t referenceCount() const { return static_cast<int32_t>(_holderList.size()); }
  int32_t currentLoadCount() const { return _currentLoadCount; }

  // Registration, by the resources themselves (on creation, and when a template finished loading).
  void AddResource(const std::shared_ptr<AResourceBase<void, void>>& resource);
  void AddPrefab(const std::shared_ptr<PrefabResource>& prefab);

  // Loads one asset: opens the package first when needed. The asset name is the part of `assetPath`
  // after its last '/'. The result is null when the package failed (nothing more is logged), when
  // the asset is missing or of another type (the engine logs), or when the bundle closed under the
  // load ("AssetBundle(<path>)载入资源(<assetPath>)失败"). Every load but a sprite's is logged.
  template <class TAsset>
  engine::Task<TAsset*> LoadAssetAsync(std::string assetPath) {
    const engine::Task<engine::Asset*> load =
        LoadAssetAsync(std::move(assetPath), detail::AssetTypeOf<TAsset>());
    engine::Asset* asset = co_await load;
    co_return dynamic_cast<TAsset*>(asset);
  }
  engine::Task<engine::Asset*> LoadAssetAsync(std::string assetPath, engine::AssetType type);

  // The closing rules above. True when the package (and its circle, if any) closed; it is None then.
  // Refused (false, logged) off the main thread.
  bool TryUnload();
  // Closes a Complete package with everything loaded from it destroyed, after the asset loads in
  // flight have ended; other states are left alone. Every resource of the package is reset and the
  // template list cleared, so loading again works. Open dependants still counting on it are warned
  // about: their assets may miss what was destroyed.
  engine::Task<> ForceUnload();

  bool _canUnload() override;

 protected:
  void _OnUnloading(bool destroying) override;

 private:
  friend class APackageBase;
  enum class UnloadCheck { No, KeepObjects, DestroyObjects };
  class LoadCountGuard;

  // Steps 1 to 6; `heldOnlyByCircle` skips the referenceCount test (the caller checked the holders).
  UnloadCheck _CheckUnload(bool heldOnlyByCircle);
  // Step 7.
  void _ReleasePrefabs();
  // The packages that hold this one in a circle, this one included, or empty when some package
  // outside the circle holds a member.
  std::vector<ResourcePackage*> _HeldCircle();
  // Ids of this package's live template resources (their references do not hold it open).
  std::vector<uint64_t> _PrefabReferencerIds();

  void _AddHolder(APackageBase* holder) { _holderList.push_back(holder); }
  void _RemoveHolder(APackageBase* holder);

  std::vector<APackageBase*> _holderList;  // referenceCount
  int32_t _currentLoadCount = 0;
  std::vector<std::weak_ptr<AResourceBase<void, void>>> _resourceList;
  std::vector<std::weak_ptr<PrefabResource>> _loadedPrefabList;
  bool _isUnloading = false;
  // Set while this package closes: a check reached from inside the close (a dependency released at
  // once leads back here) must not close it a second time.
  bool _isClosing = false;
};

}  // namespace QZ::Framework
