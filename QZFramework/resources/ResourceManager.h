#pragma once
// ResourceManager: the one door to content. It reads the content manifest, owns one package per
// bundle and one resource per path and type, offers the loading calls, locates content files
// (hot-update folder first), reads plain files, and releases what is idle.
//
// Sections: configuration; initialisation; packages; paths and locations; resources; loading;
// external files; unloading.
//
// State and ownership:
// - Static facade: it owns every package and every resource while the engine lives (on a device,
//   the life of the process; the state is engine-owned). Packages and resources are never removed,
//   only unloaded, until the engine goes.
// - Main thread only; the maps are unlocked.
// - Before Initialize: AddAssetBundle, GetFileRealPath, the external file loads and the lookups
//   work (the maps exist from the start); paths find no package until the manifest is applied.
//
// Coroutines here take their arguments by value and name every awaited operand (g++ 12 destroys
// some temporaries of a `co_await` operand twice).
#include <array>
#include <functional>
#include <initializer_list>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QZFramework/resources/AudioClipResource.h"
#include "QZFramework/resources/PathHash.h"
#include "QZFramework/resources/OtherResource.h"
#include "QZFramework/resources/PrefabResource.h"
#include "QZFramework/resources/ResourcePackage.h"
#include "QZFramework/resources/SpriteResource.h"
#include "QZFramework/resources/TextResource.h"
#include "QZFramework/resources/TextureResource.h"
#include "QZFramework/update/VersionConfigData.h"
#include "QZUtility/module/ModuleManager.h"
#include "engine/core/Delegate.h"
#include "engine/core/Engine.h"

namespace QZ::Framework {

// The resource kind that serves an asset type (GetResource<TAsset>).
template <class TAsset>
struct ResourceKindOf {
  using type = OtherResource;
};
template <>
struct ResourceKindOf<engine::TextAsset> {
  using type = TextResource;
};
template <>
struct ResourceKindOf<engine::Template> {
  using type = PrefabResource;
};
template <>
struct ResourceKindOf<engine::Texture2D> {
  using type = TextureResource;
};
template <>
struct ResourceKindOf<engine::Sprite> {
  using type = SpriteResource;
};
template <>
struct ResourceKindOf<engine::AudioClip> {
  using type = AudioClipResource;
};

class ResourceManager : public AModuleBase {
  // The settings scripts read and write by address (the Lua export binds the variables), so they
  // are static variables of their own instead of members of State; a teardown hook puts them back
  // to these defaults when an engine goes, as it does State.
  static constexpr std::string_view kDefaultAssetRoot = "Assets/OriginalResource";
  static constexpr std::string_view kDefaultAssetBundleRoot = "AssetBundle";
  static constexpr std::string_view kDefaultManifestPackageName = "AssetBundle";
  static constexpr std::string_view kDefaultAssetBundleConfigFileName = "AssetBundle.json";
  static constexpr std::string_view kDefaultVersionConfigFileName = "Manifest.json";
  static constexpr float kDefaultCacheResourceTime = 30.0f;
  static void _ResetSettings();
  static inline const bool _settingsOwned =
      (engine::Engine::RegisterTeardownHook(&_ResetSettings), true);

 public:
  // ---------------------------------------------------------------------------------------------
  // Configuration
  // - isEditor: true until the boot sequence switches it off; resources then load through
  //   editorLoadAssetFunction (full path assetRoot + "/" + path, the wanted type) and are never
  //   released, and Initialize reads no manifest. Nothing sets the function in a device build.
  // - cacheResourceTime: seconds a resource (since creation) or a package (since last use) stays
  //   loaded before it may be released.
  // - The hot-update folder is UpdateManager::updateFullPath(), named by the installed version that
  //   UpdateManager::Initialize receives. Before that no hot-update folder is consulted.
  // - manifestPackageName, assetBundleConfigFileName, ASSET_BUNDLE_MANIFEST_NAME: carried for
  //   scripts; the framework does not read them.
  // ---------------------------------------------------------------------------------------------
  using EditorLoadAssetFunction =
      std::function<engine::Object*(const std::string& fullAssetPath, engine::AssetType type)>;
  static constexpr engine::AssetType SPRITE_TYPE = engine::AssetType::Sprite;
  static constexpr std::string_view ASSET_BUNDLE_MANIFEST_NAME = "AssetBundleManifest";
  static EditorLoadAssetFunction& editorLoadAssetFunction;
  static inline std::string assetRoot{kDefaultAssetRoot};
  static inline std::string assetBundleRoot{kDefaultAssetBundleRoot};
  static inline std::string manifestPackageName{kDefaultManifestPackageName};
  static inline std::string assetBundleConfigFileName{kDefaultAssetBundleConfigFileName};
  static inline std::string versionConfigFileName{kDefaultVersionConfigFileName};
  static inline float cacheResourceTime = kDefaultCacheResourceTime;
  static inline bool isEditor = true;

  // Seconds between two sweeps of idle resources and packages.
  static constexpr float kSweepInterval = 10.0f;

  // ---------------------------------------------------------------------------------------------
  // Initialisation
  // Initialize(finishedProcess): completes with true once the content is set up, calling
  // finishedProcess (may be empty) just before:
  // 1. Unless in editor mode: reads versionConfigFileName through GetFileRealPath and
  //    LoadExternalTextAsync, applies it (_ApplyManifest) and opens the package of the bundle
  //    "default" (outside the dictionary: no path maps to it and the sweep leaves it open).
  // 2. Loads the name map (PathManager::ResourceNameMapLocalPath, through JsonManager::LoadData);
  //    an empty or missing text means no map.
  // 3. Registers the sweep (_OnUpdate) with the timer service every kSweepInterval seconds.
  // Failure: a manifest that is missing, empty or not a manifest, or a name map that is not a JSON
  // object of strings, is logged with the file's name; the task completes with false, nothing is
  // called back and no sweep runs. A later call tries again.
  // Repeated calls: once initialised, a call logs a warning, calls back and completes with true; a
  // call while the first still runs logs, waits for it and ends as it did.
  // ---------------------------------------------------------------------------------------------
  static engine::Task<bool> Initialize(engine::Delegate<void()> finishedProcess = {});
  static bool initialized() { return _initializeState == InitializeState::Done; }

  // ---------------------------------------------------------------------------------------------
  // Packages
  // - AddAssetBundle: a package under key `name` for a bundle the caller opened (Complete; a null
  //   bundle makes an Error package). False with "参数错误" for an empty key or path, false with an
  //   error when the key is taken (the existing package stays). Usable before Initialize (the
  //   startup cover's bundles), whose manifest then keeps these packages for their keys.
  // - _ApplyManifest: the package part of Initialize. One package per manifest entry, in manifest
  //   order (keys added before keep their package); then each package whose bundle name has a
  //   dependency entry gets a new list of the packages named there (the first package of each
  //   name; unknown names skipped); then the resource dependency table.
  // - GetPackage: the package under that key, or null. defaultPackage: null before Initialize.
  // ---------------------------------------------------------------------------------------------
  static bool AddAssetBundle(std::string_view name, std::string_view path,
                             engine::AssetBundle* assetBundle);
  // ReplaceAssetBundle: like AddAssetBundle, but a package already under `name` is replaced (the
  // boot reopens containers a content update replaced). Only before Initialize: false, logged, after.
  static bool ReplaceAssetBundle(std::string_view name, std::string_view path,
                                 engine::AssetBundle* assetBundle);
  static void _ApplyManifest(const VersionConfigData& manifest);

  // ---------------------------------------------------------------------------------------------
  // Containers
  // - ContainerPathOf: the content path of a package's container, below assetBundleRoot, lower
  //   case ("UI.Common" -> "AssetBundle/ui.common.ab"); packages open theirs from there.
  // - OpenContainer: opens the container at a content path (resolved by GetFileRealPath) at once.
  //   Null when it cannot open (the engine has logged why); when `required`, throws
  //   std::runtime_error("cannot open the container \"<location>\"") instead.
  // - ReopenReplacedContainers: after an update, closes and reopens each open container whose file
  //   it replaced (UpdateManager::replacedFiles, compared without letter case): the packages added
  //   before Initialize (AddAssetBundle; replaced as by ReplaceAssetBundle) and the `owned` slots
  //   (containers their callers hold). Each is logged ("reopened the updated container \"<path>\"");
  //   a slot whose file no longer opens reads null. Instances built from the old bytes keep them.
  // ---------------------------------------------------------------------------------------------
  struct OwnedContainer {
    engine::Ref<engine::AssetBundle>* slot;
    std::string_view path;
  };
  static std::string ContainerPathOf(std::string_view packagePath);
  static engine::AssetBundle* OpenContainer(std::string_view path, bool required);
  static void ReopenReplacedContainers(std::initializer_list<OwnedContainer> owned = {});
  static std::shared_ptr<ResourcePackage> GetPackage(std::string_view packagePath);
  static const std::shared_ptr<ResourcePackage>& defaultPackage() { return _defaultPackage; }

  // ---------------------------------------------------------------------------------------------
  // Paths and locations
  // SplitAssetPath: (package key, asset path); both views point into `path`. Keys are walked in
  // the order they were added (manifest order).
  // - Templates (isPrefab): the longest key the path starts with (no separator needed after it);
  //   the asset path is the part after the path's last '/'.
  // - Others: the first key K that the path starts with, is longer than, and has '/' or '\' right
  //   after; the asset path is the rest after that separator.
  // - No key: error "(<path>)拆分失败"; the key is empty and the asset path is the file name
  //   (templates) or empty.
  // ---------------------------------------------------------------------------------------------
  static std::pair<std::string_view, std::string_view> SplitAssetPath(std::string_view path,
                                                                      bool isPrefab);

  // GetFileRealPath: where a content file is. The name is mapped (PathManager); the copy in the
  // hot-update folder (updateFullPath) wins when that file exists, else the packaged data folder's.
  // - Refused with an error, giving "": an empty name ("参数错误"), and a mapped path that fails
  //   the safe-path rule (engine/assets/SafePath.h: absolute, a drive, a "..", "." or empty part);
  //   "\" is read as "/".
  // updateFullPath: UpdateManager::updateFullPath(), "" until UpdateManager::Initialize.
  // ---------------------------------------------------------------------------------------------
  static std::string GetFileRealPath(std::string_view assetPath);
  static std::string updateFullPath();
  // The mapped name (PathManager::GetPath), and whether the name map lists the name.
  static std::string_view resourcePathMapFunction(std::string_view assetPath);
  static bool CheckAssetExist(std::string_view assetName);

  // ---------------------------------------------------------------------------------------------
  // Resources
  // - _DoGetResource: the one resource for the path (mapped by PathManager) and asset type, created
  //   on first request. The key drops the extension except for the default type (a/b.png and a/b
  //   are the same texture). The sprite type gives the texture's spriteResource; a type without a
  //   map of its own (Binary) goes to the default dictionary as an OtherResource. An empty path
  //   writes "资源类型: <type>, 路径名为空" to the engine's log and gives null. A lookup of an
  //   existing resource allocates nothing.
  // - _GetResource: the asset type from the path's extension (any letter case), else the default.
  // - GetResource<TAsset>: the typed lookup, as the kind that serves TAsset.
  // ---------------------------------------------------------------------------------------------
  static std::shared_ptr<IResource> _DoGetResource(std::string_view path, engine::AssetType type);
  static std::shared_ptr<IResource> _GetResource(std::string_view path);
  template <class TAsset>
  static std::shared_ptr<typename ResourceKindOf<TAsset>::type> GetResource(std::string_view path) {
    // Each typed map holds only the kind of its type, so the cast needs no check.
    return std::static_pointer_cast<typename ResourceKindOf<TAsset>::type>(
        _DoGetResource(path, detail::AssetTypeOf<TAsset>()));
  }
  // Dependencies from the manifest (resource path with extension -> paths), in manifest order.
  // - _HasDependenceEntry: whether the table lists the path (even with no dependencies).
  // - _GetDependenceList: empty in editor mode or without an entry; otherwise the resource of each
  //   listed path (_GetResource), created as needed.
  static bool _HasDependenceEntry(std::string_view path);
  static std::vector<std::shared_ptr<IResource>> _GetDependenceList(std::string_view path);

  // ---------------------------------------------------------------------------------------------
  // Loading. Each call returns a task and also calls its callback (may be empty) with a non-empty
  // result, just before the task completes; an empty result (no resource, a failed load) calls
  // nothing. An exception thrown by the callback fails the task.
  // - LoadTextAsync: the text (TextResource of `path`), "" when missing.
  // - LoadAudioClipAsync: the clip, null when missing.
  // - CreatePrefabInstance: a new instance of the template (loaded first when it is not finished;
  //   a template that failed stays failed: null, no new attempt). The instance carries a
  //   PrefabResourceUser that references the template for as long as the instance lives. The
  //   caller owns the instance (a scene object).
  // - CreateTileMapAsync: the same (a tile map is a template).
  // ---------------------------------------------------------------------------------------------
  template <class T>
  using LoadedProcess = engine::Delegate<void(T)>;
  static engine::Task<std::string> LoadTextAsync(std::string path,
                                                 LoadedProcess<std::string> loadedProcess = {});
  static engine::Task<engine::AudioClip*> LoadAudioClipAsync(
      std::string path, LoadedProcess<engine::AudioClip*> loadedProcess = {});
  static engine::Task<engine::GameObject*> CreatePrefabInstance(
      std::string path, LoadedProcess<engine::GameObject*> loadedProcess = {});
  static engine::Task<engine::GameObject*> CreateTileMapAsync(
      std::string path, LoadedProcess<engine::GameObject*> loadedProcess = {});

  // ---------------------------------------------------------------------------------------------
  // External files, by location (a real path, as GetFileRealPath gives).
  // - LoadExternalTextAsync: the whole file as text (a UTF-8 byte-order mark dropped).
  // - LoadExternalFileAsync: a readable stream over the file (binary), for large downloads.
  // - A location under the packaged data folder (engine::Application::streamingAssetsPath) goes
  //   through the packaged-data reader: on this platform a plain file too.
  // - An empty location: "参数错误". A missing or unreadable file: "载入文件失败：<location>".
  //   Both give an empty result. The tasks complete before the call returns.
  // ---------------------------------------------------------------------------------------------
  static engine::Task<std::string> LoadExternalTextAsync(std::string assetPath);
  static engine::Task<std::shared_ptr<std::istream>> LoadExternalFileAsync(std::string assetPath);

  // ---------------------------------------------------------------------------------------------
  // Unloading
  // - _OnUpdate (the sweep, every kSweepInterval s once initialised): TryUnload(false) on every
  //   resource of the typed maps (text, template, texture, audio clip, any), in creation order; then
  //   ResourcePackage::TryUnload on every package in manifest order. The default dictionary
  //   (Binary and other types without a map) and the default package are not swept.
  // - TryUnloadImmediately{Text,Image,Audio,Prefab}(path): marks the resource of that type
  //   (created if needed) over time, so the next sweep releases it if nobody references it.
  //   Nothing is released inside the call.
  // - TryUnloadImmediatelyAllResource: TryUnloadImmediately on every resource of the typed maps:
  //   what is Complete and unreferenced goes now; refusals are logged by the resources.
  // - ForceUnloadPackage(key): ResourcePackage::ForceUnload of that package (Complete ones only;
  //   everything loaded from it is destroyed once its running loads have ended). An unknown key
  //   logs "强制卸载失败，找不到：<key>" and completes at once.
  // ---------------------------------------------------------------------------------------------
  static void _OnUpdate(float passedTime);
  static void TryUnloadImmediatelyText(std::string_view path) {
    _TryUnloadImmediately(path, engine::AssetType::Text);
  }
  static void TryUnloadImmediatelyImage(std::string_view path) {
    _TryUnloadImmediately(path, engine::AssetType::Texture);
  }
  static void TryUnloadImmediatelyAudio(std::string_view path) {
    _TryUnloadImmediately(path, engine::AssetType::AudioClip);
  }
  static void TryUnloadImmediatelyPrefab(std::string_view path) {
    _TryUnloadImmediately(path, engine::AssetType::Template);
  }
  static void TryUnloadImmediatelyAllResource();
  static engine::Task<> ForceUnloadPackage(std::string_view packageName);

  // Development reloads (the runner's --dev mode), after a container file was rebuilt in place:
  // - ReopenContainer(packagePath): a package of that bundle name whose bundle is open gets the
  //   file opened afresh (the old bundle closes without destroying what was loaded from it);
  //   false when no open package has that name or the file does not open (logged).
  // - EvictResource(path): the cached resources of that path (every kind) leave the cache; the
  //   next load makes a new one from the container. Holders of the old one keep it; one that
  //   nobody holds is released at once. False when nothing was cached.
  static bool ReopenContainer(std::string_view packagePath);
  static bool EvictResource(std::string_view path);

 protected:
  // The module operations do nothing: the boot sequence calls Initialize itself.
  engine::Task<> _InitializeAsync() override { return engine::Task<>::CompletedTask(); }
  void _Reset() override {}

 private:
  // Keyed like the name map (PathHash.h), so a lookup hashes the asked path once for both.
  using ResourceMap =
      std::unordered_map<std::string, std::shared_ptr<IResource>, PathHash, PathEqual>;
  // The typed maps: text, template, texture (sprites too), audio clip, default type.
  enum class MapIndex { Text, Template, Texture, AudioClip, Default, Count };
  static constexpr std::size_t kMapCount = static_cast<std::size_t>(MapIndex::Count);
  enum class InitializeState { NotStarted, Running, Done };

  // The asset type an extension stands for (compared in lower case); the default type otherwise.
  static engine::AssetType _AssetTypeOfPath(std::string_view path);
  // The map for the type and its sweep list (null for the default dictionary); a type without a
  // map becomes the default type.
  static ResourceMap* _MapOf(engine::AssetType& type, std::vector<AResourceBase<>*>** sweepList);
  static std::shared_ptr<AResourceBase<>> _CreateResource(engine::AssetType type, std::string key);
  static void _TryUnloadImmediately(std::string_view path, engine::AssetType type);
  static engine::Task<bool> _DoInitializeAsync();
  static engine::Task<bool> _LoadManifestAsync();
  static engine::Task<bool> _LoadResourceMapAsync();

  static std::array<ResourceMap, kMapCount>& _resourceDictionary;
  // The resources of each typed map in creation order: what the sweep walks. Raw pointers are
  // safe because the maps never drop a resource; a vector, because the walk must survive a
  // resource created while it runs.
  static std::array<std::vector<AResourceBase<>*>, kMapCount>& _sweepList;
  static ResourceMap& _defaultResourceDictionary;
  static OrderedDictionary<std::shared_ptr<ResourcePackage>>& _packageDictionary;
  static std::shared_ptr<ResourcePackage>& _defaultPackage;
  static StringListDictionary& _resourceDependenceDictionary;
  static InitializeState& _initializeState;
  // Completed by the running Initialize; later calls made meanwhile wait on it.
  static std::optional<engine::TaskCompletionSource<bool>>& _initializeSource;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    EditorLoadAssetFunction editorLoadAssetFunction;
    std::array<ResourceMap, kMapCount> _resourceDictionary;
    std::array<std::vector<AResourceBase<>*>, kMapCount> _sweepList;
    ResourceMap _defaultResourceDictionary;
    OrderedDictionary<std::shared_ptr<ResourcePackage>> _packageDictionary;
    std::shared_ptr<ResourcePackage> _defaultPackage;
    StringListDictionary _resourceDependenceDictionary;
    InitializeState _initializeState = InitializeState::NotStarted;
    std::optional<engine::TaskCompletionSource<bool>> _initializeSource;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
