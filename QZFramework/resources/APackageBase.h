#pragma once
// APackageBase: the framework's handle on one asset bundle. It opens the bundle file when something
// first needs an asset from it, opens the bundles it depends on, and closes the bundle again.
//
// Ownership and identity:
// - Packages are always held by std::shared_ptr (the resource manager's dictionary holds every one
//   while the engine lives); their asynchronous operations keep the package alive while they run.
// - Dependency lists hold plain pointers to packages the manager owns; a package must outlive every
//   list that names it.
//
// Bundle file: a package whose `path` is P lives in "AssetBundle/" + lower-case(P) + ".ab"
// (ResourceManager::assetBundleRoot), located through ResourceManager::GetFileRealPath.
//
// Main thread only; counts and lists are unlocked.
#include <optional>
#include <string>
#include <vector>

#include "QZFramework/resources/LoadStatus.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Task.h"

namespace QZ::Framework {

class ResourcePackage;

class APackageBase : public std::enable_shared_from_this<APackageBase> {
 public:
  using PackageList = std::vector<ResourcePackage*>;

  APackageBase(const APackageBase&) = delete;
  APackageBase& operator=(const APackageBase&) = delete;
  virtual ~APackageBase() = default;

  LoadStatus loadStatus() const { return _loadStatus; }
  // The bundle's name, for example "UI.Common".
  const std::string& path() const { return _path; }
  // Seconds on Common::time when the package was last used (opened, or an asset load ended).
  float lastUseTime() const { return _lastUseTime; }
  // The open bundle, or null.
  engine::AssetBundle* assetBundle() const { return _assetBundle.get(); }

  // Dependencies: the packages whose bundles this bundle depends on.
  // - nullopt means "not wired" (the manifest has no entry); an empty list is wired and empty. Only a
  //   wired package passes through Loaded on its way to Complete.
  // - Setting the list forgets the dependency closure, so the next open computes it again. A package
  //   naming itself is ignored.
  const std::optional<PackageList>& dependentPackageList() const { return _dependentPackageList; }
  void SetDependentPackageList(std::optional<PackageList> list);

  // Opens the bundle and its dependencies; completes once the package is Complete or Error.
  // - Concurrent calls open the bundle once: later calls wait for the first.
  // - Dependencies are started without awaiting each other; the wait ends when each is at least
  //   Loaded (or Error), so circles of packages do not wait for each other and a failed dependency
  //   does not hold up its dependants. A dependency that drops back to None while waited for is
  //   opened again.
  // - Opening references each direct dependency once (ResourcePackage::referenceCount); the close
  //   releases exactly those, whatever the list says by then.
  engine::Task<> _LoadAsync();
  // An open bundle is replaced by the file opened afresh (ResourceManager::ReopenContainer); the
  // old one closes without destroying what was loaded from it. False when none is open or the file
  // does not open (logged).
  bool _ReopenBundle();

  // Closes the bundle (nothing happens unless Complete). Everything loaded from it is destroyed
  // when the package was marked for it (a package of templates, or a forced unload); otherwise the
  // loaded assets stay alive. Afterwards the package is None and can be opened again.
  // Refused with an error off the main thread.
  void Unload();

  // The unload check (with side effects, see ResourcePackage); prefer ResourcePackage::TryUnload.
  virtual bool _canUnload() = 0;

 protected:
  // Not open yet: None.
  explicit APackageBase(std::string path);
  // Wraps a bundle the caller opened: Complete. A null bundle is the failed open: Error, logged.
  APackageBase(std::string path, engine::AssetBundle* assetBundle);

  // Called by Unload while the package is still Complete, before the bundle closes.
  virtual void _OnUnloading(bool destroying) { (void)destroying; }

  LoadStatus _loadStatus = LoadStatus::None;
  std::optional<PackageList> _dependentPackageList;
  std::string _path;
  engine::Ref<engine::AssetBundle> _assetBundle;
  // Every package reachable through the dependency lists (in discovery order); computed on the
  // first open after the list was set. Holds this package too when dependencies form a circle.
  std::optional<PackageList> _loadDependencePackageSet;
  float _lastUseTime = 0;
  bool _needUnloadAllLoadedObjects = false;
  // The direct dependencies this package referenced when it opened; released by the close.
  PackageList _referencedPackageList;

 private:
  engine::Task<> _OpenAsync();
  void _ProcessLoadDependence(PackageList& set) const;
  bool _DependencesLoaded();
};

}  // namespace QZ::Framework
