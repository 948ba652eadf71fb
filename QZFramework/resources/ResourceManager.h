#pragma once
// ResourceManager: the one door to content. This file holds the part the packages and resources
// stand on: configuration, the package dictionary, path splitting, file locations and the resource
// lookups. The manager proper (Initialize, the loading calls, the idle sweep, the unloading calls)
// extends it here.
//
// State and ownership:
// - Static facade: it owns every package and every resource for the life of the process. Packages
//   and resources are never removed, only unloaded.
// - Main thread only; the maps are unlocked.
//
// Still to come in the manager proper (not here yet):
// - Initialize(finishedProcess): read "Manifest.json" through GetFileRealPath, then
//   _ApplyManifest(manifest), open the default package ("default", outside the dictionary), load the
//   name map into PathManager, and register the sweep (every 10 s): TryUnload(false) on every
//   resource of every typed map, then ResourcePackage::TryUnload() on every package (TryUnload, not
//   _canUnload + Unload: it also closes circles of packages together).
// - GetFileRealPath: the hot-update folder (UpdateManager.updateFullPath) is not consulted yet.
// - LoadTextAsync, LoadAudioClipAsync, CreatePrefabInstance, CreateTileMapAsync, the external file
//   loads, the TryUnloadImmediately* calls, ForceUnloadPackage (ResourcePackage::ForceUnload).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QZFramework/resources/AudioClipResource.h"
#include "QZFramework/resources/OtherResource.h"
#include "QZFramework/resources/PrefabResource.h"
#include "QZFramework/resources/ResourcePackage.h"
#include "QZFramework/resources/SpriteResource.h"
#include "QZFramework/resources/TextResource.h"
#include "QZFramework/resources/TextureResource.h"
#include "QZFramework/update/VersionConfigData.h"
#include "QZUtility/module/ModuleManager.h"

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
 public:
  // Configuration.
  // - isEditor: true until the boot sequence switches it off; resources then load through
  //   editorLoadAssetFunction (full path assetRoot + "/" + path, the wanted type) and are never
  //   released. Nothing sets the function in a device build.
  // - cacheResourceTime: seconds a resource (since creation) or a package (since last use) stays
  //   loaded before it may be released.
  using EditorLoadAssetFunction = std::function<engine::Object*(const std::string& fullAssetPath, engine::AssetType type)>;
  static inline EditorLoadAssetFunction editorLoadAssetFunction;
  static inline std::string assetRoot = "Assets/OriginalResource";
  static inline std::string assetBundleRoot = "AssetBundle";
  static inline float cacheResourceTime = 30.0f;
  static inline bool isEditor = true;

  // Packages.
  // - AddAssetBundle: a package under key `name` for a bundle the caller opened (Complete; a null
  //   bundle makes an Error package). False with "参数错误" for an empty key or path, false with an
  //   error when the key is taken (the existing package stays).
  // - _ApplyManifest: the package part of Initialize. One package per manifest entry, in manifest
  //   order (keys added before keep their package); then each package whose bundle name has a
  //   dependency entry gets a new list of the packages named there (the first package of each
  //   name; unknown names skipped); then the resource dependency table.
  // - GetPackage: the package under that key, or null.
  static bool AddAssetBundle(std::string_view name, std::string_view path, engine::AssetBundle* assetBundle);
  static void _ApplyManifest(const VersionConfigData& manifest);
  static std::shared_ptr<ResourcePackage> GetPackage(std::string_view packagePath);

  // Splits a resource path into (package key, asset path); both views point into `path`. Keys are
  // walked in the order they were added.
  // - Templates (isPrefab): the longest key the path starts with (no separator needed after it);
  //   the asset path is the part after the path's last '/'.
  // - Others: the first key K that the path starts with, is longer than, and has '/' or '\' right
  //   after; the asset path is the rest after that separator.
  // - No key: error "(<path>)拆分失败"; the key is empty and the asset path is the file name
  //   (templates) or empty.
  static std::pair<std::string_view, std::string_view> SplitAssetPath(std::string_view path, bool isPrefab);

  // Where a content file is: the name mapped by PathManager, under the packaged data folder.
  static std::string GetFileRealPath(std::string_view assetPath);

  // Resources.
  // - _DoGetResource: the one resource for the path (mapped by PathManager) and asset type, created
  //   on first request. The key drops the extension except for the default type (a/b.png and a/b
  //   are the same texture). The sprite type gives the texture's spriteResource; a type without a
  //   map of its own (Binary) goes to the default dictionary as an OtherResource. An empty path
  //   writes "资源类型: <type>, 路径名为空" to the engine's log and gives null. A lookup of an
  //   existing resource allocates nothing.
  // - _GetResource: the asset type from the path's extension (any letter case), else the default.
  // - GetResource<TAsset>: the typed lookup, as the kind that serves TAsset.
  static std::shared_ptr<IResource> _DoGetResource(std::string_view path, engine::AssetType type);
  static std::shared_ptr<IResource> _GetResource(std::string_view path);
  template <class TAsset>
  static std::shared_ptr<typename ResourceKindOf<TAsset>::type> GetResource(std::string_view path) {
    return std::dynamic_pointer_cast<typename ResourceKindOf<TAsset>::type>(
        _DoGetResource(path, detail::AssetTypeOf<TAsset>()));
  }
  // Dependencies from the manifest (resource path with extension -> paths), in manifest order.
  // - _HasDependenceEntry: whether the table lists the path (even with no dependencies).
  // - _GetDependenceList: empty in editor mode or without an entry; otherwise the resource of each
  //   listed path (_GetResource), created as needed.
  static bool _HasDependenceEntry(std::string_view path);
  static std::vector<std::shared_ptr<IResource>> _GetDependenceList(std::string_view path);

 protected:
  // The module operations do nothing: the boot sequence calls Initialize itself.
  engine::Task<> _InitializeAsync() override { return engine::Task<>::CompletedTask(); }
  void _Reset() override {}

 private:
  using ResourceMap = std::unordered_map<std::string, std::shared_ptr<IResource>, StringKeyHash, std::equal_to<>>;
  // The typed maps: text, template, texture (sprites too), audio clip, default type.
  enum class MapIndex { Text, Template, Texture, AudioClip, Default, Count };
  // The asset type an extension stands for (compared in lower case); the default type otherwise.
  static engine::AssetType _AssetTypeOfPath(std::string_view path);
  // The map for the type; a type without one becomes the default type.
  static ResourceMap* _MapOf(engine::AssetType& type);
  static std::shared_ptr<AResourceBase<>> _CreateResource(engine::AssetType type, std::string key);

  static inline std::array<ResourceMap, static_cast<std::size_t>(MapIndex::Count)> _resourceDictionary;
  static inline ResourceMap _defaultResourceDictionary;
  static inline OrderedDictionary<std::shared_ptr<ResourcePackage>> _packageDictionary;
  static inline StringListDictionary _resourceDependenceDictionary;
};

}  // namespace QZ::Framework
