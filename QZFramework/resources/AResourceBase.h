#pragma once
// AResourceBase<>: what every resource shares, and the process-wide load budget.
// AResourceBase<TAsset, TValue>: a resource of one kind: TAsset is the asset type loaded from the
// bundle, TValue what users get (`value`).
//
// Creation
// - Construct through Create<Kind>(path) (make_shared plus _Initialize). The resource manager does
//   the two steps itself so that a resource is findable before it looks up its dependencies (which
//   may lead back to it). Resources are held by std::shared_ptr and never destroyed while the
//   manager lives.
// - _Initialize: in editor mode nothing else happens. Otherwise the dependencies come from the
//   manifest (kinds that want them): a path with an extension takes its own entry; a path without
//   one tries path + each of the kind's extensions, and the first that has an entry gives the list
//   and becomes the path (so the dependency table teaches a path its extension). A dependency on
//   itself is dropped. Then the path is split into package key and asset path; no key or no such
//   package ("找不到资源包(<key>)") leaves the resource in Error for good.
//
// Loading
// - None -> Preload (SetPreloadStatus: referenced dependencies, announced if None, not loaded) ->
//   Loading -> Complete or Error. PreLoadAsync completes only once Complete or Error; a load that
//   falls back to None or Preload meanwhile (its package was closed) is started again.
// - Load budget: at most kMaxLoaderCount asset loads at once, at most kMaxLowPriorityLoaderCount of
//   them Low. A load that finds no slot waits and tests once per agent pass; while a High load waits,
//   no Low load is admitted from the wait. A load returns its slot however it ends, and a load that
//   fails or throws finishes its resource with Error ("载入资源(<path>)失败").
// - Editor mode (ResourceManager::isEditor): no slot; one agent pass, then
//   ResourceManager::editorLoadAssetFunction(assetRoot + "/" + path, type). Unset, it is an Error
//   with a log line, never a call through an empty function.
//
// References (main thread; anywhere else refused with an error)
// - A referencer is added once and removed once; duplicates and strangers are logged.
// - An announced (Preload) resource that loses its last referencer goes back to None and lets go
//   of its dependencies.
//
// Coroutines here name every awaited operand: g++ 12 destroys some temporaries of a `co_await`
// operand twice (the captures of a lambda among them).
//
// Release
// - _isTimeOut: skipped or marked over time, or ResourceManager::cacheResourceTime seconds since
//   _lastUseTime (the creation time; text reads refresh it).
// - _canUnload: never in editor mode; else Complete, no referencer and timed out. Kinds add rules.
// - Unloading releases the asset, resets to None and removes this resource as referencer of its
//   dependencies (and, immediately, tries to release them at once). Off the main thread it is refused.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "QZFramework/resources/IResource.h"
#include "QZFramework/resources/ResourcePackage.h"
#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"

namespace QZ::Framework {

class ResourcePackage;

template <class TAsset = void, class TValue = void>
class AResourceBase;

template <>
class AResourceBase<void, void> : public IResource,
                                  public std::enable_shared_from_this<AResourceBase<void, void>> {
 public:
  // The load budget.
  static constexpr int32_t kMaxLoaderCount = 30;
  static constexpr int32_t kMaxLowPriorityLoaderCount = 5;
  static int32_t validLoaderCount() { return _validLoaderCount; }
  static int32_t lowPriorityValidLoaderCount() { return _lowPriorityValidLoaderCount; }
  static int32_t waitingHighPriorityCount() { return _waitingHighPriorityCount; }

  template <class TKind, class... A>
  static std::shared_ptr<TKind> Create(A&&... args) {
    auto resource = _New<TKind>(std::forward<A>(args)...);
    resource->_Initialize();
    return resource;
  }
  // The object alone; _Initialize must follow before anything else.
  template <class TKind, class... A>
  static std::shared_ptr<TKind> _New(A&&... args) {
    return std::make_shared<TKind>(ConstructKey{}, std::forward<A>(args)...);
  }
  // The construction steps that need the object to be shared (see above). Once.
  void _Initialize();

  AResourceBase(const AResourceBase&) = delete;
  AResourceBase& operator=(const AResourceBase&) = delete;
  ~AResourceBase() override = default;

  // IResource
  void SetPreloadStatus() override;
  engine::Task<> PreLoadAsync(LoadPriority thePriority) override;
  bool TryUnload(bool immediately) override;
  void TryUnloadImmediately() override;
  void MarkOverTime() override { _isOverTime = true; }
  void AddReference(const ResourceReferencer& referencer, std::string_view description) override;
  void RemoveReference(const ResourceReferencer& referencer, std::string_view description) override;
  const std::string& path() const override { return _path; }
  LoadStatus loadStatus() const override { return _loadStatus; }
  LoadPriority priority() const override { return _priority; }
  int32_t referencerCount() const override { return static_cast<int32_t>(_referencerSet.size()); }

  // This resource as referencer of its dependencies.
  const ResourceReferencer& referencer() const { return _referencer; }
  // The class's full name in the system's messages ("QZ.Framework.TextResource").
  virtual std::string_view fullName() const = 0;
  const std::string& assetPath() const { return _assetPath; }
  const std::shared_ptr<ResourcePackage>& package() const { return _package; }
  const std::vector<std::shared_ptr<IResource>>& dependenceList() const { return _dependenceList; }
  bool isWaiting() const { return _isWaiting; }
  float lastUseTime() const { return _lastUseTime; }
  bool isReferencedBy(const ResourceReferencer& referencer) const {
    return _referencerSet.contains(referencer.id);
  }

  // Package side (ResourcePackage's closing rules).
  // True when a referencer other than those in `ignored` holds it.
  bool _HasReferencerOutside(std::span<const uint64_t> ignored) const;
  // The package closes with everything destroyed: Complete and Preload go back to None, letting go
  // of the dependencies; other states are left alone.
  virtual void _ResetForPackageClose();

 protected:
  // Only Create (and the manager) make resources.
  struct ConstructKey {
    explicit ConstructKey() = default;
  };
  AResourceBase(std::string path, bool needGetDependence);

  // What each kind says about itself.
  virtual std::span<const std::string_view> _extensionArray() const = 0;
  virtual engine::AssetType _assetType() const = 0;
  bool _isPrefab() const { return _assetType() == engine::AssetType::Template; }
  bool _isSprite() const { return _assetType() == engine::AssetType::Sprite; }

  // The typed layer (AResourceBase<TAsset, TValue>).
  // Stores the asset when it is of the kind's type; false otherwise.
  virtual bool _SetAsset(engine::Object* loadedAsset) = 0;
  virtual bool _IsAsset(engine::Object* candidate) const = 0;
  virtual void _ForgetAsset() = 0;
  // Releases the asset from memory.
  virtual void _Unload() = 0;

  virtual engine::Task<engine::Object*> _DoLoadAsync();
  virtual void _OnLoadFinished(engine::Object* loadedAsset);
  virtual engine::Object* _EditorLoadAsset();
  engine::Object* _EditorDoLoadAsset(const std::string& assetPath);
  virtual void _DoUnload(bool immediately);
  virtual bool _canUnload() const;
  bool _isTimeOut() const;

  // Dependencies are referenced from SetPreloadStatus until the resource is unloaded, reset or
  // failed; these pair up whatever path leads there.
  void _ReferenceDependences();
  void _ReleaseDependences(std::string_view description, bool tryUnloadImmediately);
  void _LogEffect(std::string_view action) const;

  std::string _path;
  LoadStatus _loadStatus = LoadStatus::None;
  LoadPriority _priority = LoadPriority::None;
  std::string _assetPath;
  bool _isWaiting = false;
  std::shared_ptr<ResourcePackage> _package;
  float _lastUseTime = 0;
  bool _skipTimeOut = false;
  bool _isOverTime = false;
  std::unordered_set<uint64_t> _referencerSet;
  std::vector<std::shared_ptr<IResource>> _dependenceList;
  bool _needGetDependence;
  bool _holdsDependences = false;
  bool _initialized = false;
  ResourceReferencer _referencer;

 private:
  // Preload -> Loading and the start of the load (not awaited).
  void _StartLoad(LoadPriority thePriority);
  engine::Task<> _LoadAsync();
  engine::Task<> _EditorLoadAsync();
  static bool _TryTakeSlot(LoadPriority priority);
  bool _TakeSlotFromWait();

  static int32_t& _validLoaderCount;
  static int32_t& _lowPriorityValidLoaderCount;
  static int32_t& _waitingHighPriorityCount;

  // The load budget behind the names above: engine-owned (engine::EngineOwned), so every engine
  // starts with the whole budget. `epoch` tells one engine's budget from the next: a load of an
  // engine that has gone gives nothing back to its successor.
  struct Budget {
    int32_t _validLoaderCount = kMaxLoaderCount;
    int32_t _lowPriorityValidLoaderCount = kMaxLowPriorityLoaderCount;
    int32_t _waitingHighPriorityCount = 0;
    uint64_t epoch = NextEpoch();
    static uint64_t NextEpoch();
  };
  static Budget& budget() { return engine::EngineOwned<Budget>(); }
};

template <class TAsset, class TValue>
class AResourceBase : public AResourceBase<void, void> {
 public:
  // Loads (see PreLoadAsync) and gives `value`; for a template, a new instance.
  engine::Task<TValue> LoadAsync(LoadPriority thePriority) {
    auto self = shared_from_this();
    const engine::Task<> load = PreLoadAsync(thePriority);
    co_await load;
    co_return value();
  }
  virtual TValue value() { return _value(); }
  // The loaded asset, or null.
  TAsset* asset() const { return _asset.get(); }

 protected:
  using AResourceBase<void, void>::AResourceBase;

  virtual TValue _value() = 0;

  engine::AssetType _assetType() const override { return detail::AssetTypeOf<TAsset>(); }
  bool _SetAsset(engine::Object* loadedAsset) override {
    auto* asset = dynamic_cast<TAsset*>(loadedAsset);
    if (!asset) return false;
    _asset = asset;
    return true;
  }
  bool _IsAsset(engine::Object* candidate) const override {
    return dynamic_cast<TAsset*>(candidate) != nullptr;
  }
  void _ForgetAsset() override { _asset.reset(); }
  void _Unload() override {
    if (TAsset* asset = _asset.get()) engine::Resources::UnloadAsset(asset);
    _LogEffect("卸载");
  }

  engine::Ref<TAsset> _asset;
};

}  // namespace QZ::Framework
