/*
 * Turns asset paths into shared resource objects, one per type and mapped path, and lets idle
 * resources and packages go from a periodic sweep. A request passes through the name map, loses
 * its extension where the type is known, and is looked up in the map of its type, where a miss
 * creates and stores the resource. Start-up reads the manifest into the package and dependence
 * tables and opens the default package, both skipped in editor mode, then installs the name map;
 * the sweep begins only after that succeeds. The tables are static references into one
 * engine-owned state block.
 */
#include "QZFramework/resources/ResourceManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "QZFramework/resources/JsonManager.h"
#include "QZFramework/resources/PathManager.h"
#include "QZFramework/resources/PrefabResourceUser.h"
#include "QZFramework/update/UpdateManager.h"
#include "QZUtility/file/PathExtend.h"
#include "QZUtility/log/Common.h"
#include "QZUtility/timer/Timer.h"
#include "engine/assets/SafePath.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace QZ::Framework {

// Restores the settings only; packages, resources and the initialisation state are left alone.
// isEditor goes back to true, so loading through the manifest needs it set to false again before
// Initialize.
void ResourceManager::_ResetSettings() {
  assetRoot = kDefaultAssetRoot;
  assetBundleRoot = kDefaultAssetBundleRoot;
  manifestPackageName = kDefaultManifestPackageName;
  assetBundleConfigFileName = kDefaultAssetBundleConfigFileName;
  versionConfigFileName = kDefaultVersionConfigFileName;
  cacheResourceTime = kDefaultCacheResourceTime;
  isEditor = true;
}

ResourceManager::EditorLoadAssetFunction& ResourceManager::editorLoadAssetFunction =
    s().editorLoadAssetFunction;
std::array<ResourceManager::ResourceMap, ResourceManager::kMapCount>&
    ResourceManager::_resourceDictionary = s()._resourceDictionary;
// Raw pointers to resources that the typed maps own, under the same index. An entry has to leave
// this list together with its map entry, as EvictResource does, or the sweep would follow a dead
// pointer.
std::array<std::vector<AResourceBase<>*>, ResourceManager::kMapCount>& ResourceManager::_sweepList =
    s()._sweepList;
// Holds the resources of types without a map of their own. It has no sweep list, so _OnUpdate does
// not visit them.
ResourceManager::ResourceMap& ResourceManager::_defaultResourceDictionary =
    s()._defaultResourceDictionary;
OrderedDictionary<std::shared_ptr<ResourcePackage>>& ResourceManager::_packageDictionary =
    s()._packageDictionary;
std::shared_ptr<ResourcePackage>& ResourceManager::_defaultPackage = s()._defaultPackage;
StringListDictionary& ResourceManager::_resourceDependenceDictionary =
    s()._resourceDependenceDictionary;
ResourceManager::InitializeState& ResourceManager::_initializeState = s()._initializeState;
// Has a value only while an initialisation is running; callers arriving meanwhile wait on its
// task.
std::optional<engine::TaskCompletionSource<bool>>& ResourceManager::_initializeSource =
    s()._initializeSource;

namespace {
// The last '.' after the last separator, to the end. One backward scan: find_last_of with a set
// calls memchr per character, which dominated the lookup.
std::string_view ExtensionOf(std::string_view path) {
  // The unsigned index is tested before it is decremented, so an empty path ends at once.
  // "ui/icon.png" gives ".png"; "a.b/icon" stops at the slash and gives an empty view.
  for (std::size_t i = path.size(); i-- > 0;) {
    const char c = path[i];
    if (c == '.') return path.substr(i);
    if (c == '/' || c == '\\') break;
  }
  return {};
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Different lengths fail first, so a path without an extension matches no table entry. Only
  // ASCII letters are folded.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct ExtensionType {
  std::string_view extension;
  engine::AssetType type;
};
// No extension maps to Sprite: a ".png" path alone means Texture, and a sprite has to be asked for
// by type.
constexpr std::array<ExtensionType, 9> kExtensionTypeMap{{
    {".txt", engine::AssetType::Text},
    {".json", engine::AssetType::Text},
    {".prefab", engine::AssetType::Template},
    {".fbx", engine::AssetType::Template},
    {".tmx", engine::AssetType::Template},
    {".png", engine::AssetType::Texture},
    {".jpg", engine::AssetType::Texture},
    {".mp3", engine::AssetType::AudioClip},
    {".wav", engine::AssetType::AudioClip},
}};

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  // The error_code overload reports a missing or unreadable path as false where the other one
  // could throw.
  return std::filesystem::is_regular_file(path, error);
}

bool IsPackagedDataPath(std::string_view path) {
  const std::string& packaged = engine::Application::streamingAssetsPath();
  // Matches whole path components: with "/data/pack", the folder itself and "/data/pack/a.txt"
  // belong to it, "/data/package.txt" does not. The character after the prefix is read only when
  // the path is longer than the prefix. The last test covers a folder that already ends in a
  // slash.
  return !packaged.empty() && path.starts_with(packaged) &&
         (path.size() == packaged.size() || path[packaged.size()] == '/' ||
          path[packaged.size()] == '\\' || packaged.back() == '/');
}

std::unique_ptr<std::ifstream> OpenPlainFile(const std::string& path) {
  // Checked before opening because some platforms let a stream open a directory. Binary mode then
  // keeps line endings and bytes as they are in the file.
  if (!IsRegularFile(path)) return nullptr;
  auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!stream->is_open()) return nullptr;
  return stream;
}

// The packaged-data reader. On devices the packaged data folder lies inside the application
// package, readable only through the engine; on this platform it is a plain folder.
std::unique_ptr<std::ifstream> OpenPackagedFile(const std::string& path) {
  return OpenPlainFile(path);
}

std::unique_ptr<std::ifstream> OpenExternalFile(const std::string& path) {
  return IsPackagedDataPath(path) ? OpenPackagedFile(path) : OpenPlainFile(path);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Packages
// ---------------------------------------------------------------------------------------------
bool ResourceManager::AddAssetBundle(std::string_view name, std::string_view path,
                                     engine::AssetBundle* assetBundle) {
  if (name.empty() || path.empty()) {
    Common::LogError("参数错误");
    return false;
  }
  if (_packageDictionary.contains(name)) {
    Common::LogError("资源包({0})已存在", name);
    return false;
  }
  // Name and path play different parts: the name is the key for lookups and path splitting, while
  // the path names the container file and is what the manifest's dependences refer to. On a false
  // return the bundle pointer has been stored nowhere.
  _packageDictionary.Add(std::string(name),
                         std::make_shared<ResourcePackage>(std::string(path), assetBundle));
  return true;
}

bool ResourceManager::ReplaceAssetBundle(std::string_view name, std::string_view path,
                                         engine::AssetBundle* assetBundle) {
  if (_initializeState != InitializeState::NotStarted) {
    Common::LogError(
        "ResourceManager.ReplaceAssetBundle: too late, the resource system has started");
    return false;
  }
  if (name.empty() || path.empty()) {
    Common::LogError("参数错误");
    return false;
  }
  // Overwrites an existing entry or adds a new one, unlike AddAssetBundle, which keeps the first.
  _packageDictionary[name] = std::make_shared<ResourcePackage>(std::string(path), assetBundle);
  return true;
}

std::string ResourceManager::ContainerPathOf(std::string_view packagePath) {
  // Only the package part is lowered, the root keeps its case: "UI/Main" becomes "ui/main.ab"
  // under assetBundleRoot.
  return PathExtend::Combine(assetBundleRoot,
                             engine::AssetBundle::ToLowerAscii(packagePath) + ".ab");
}

engine::AssetBundle* ResourceManager::OpenContainer(std::string_view path, bool required) {
  // Resolving through GetFileRealPath makes a container in the update folder win over the packaged
  // one. An empty result means the path itself was refused, and then nothing is opened.
  const std::string location = GetFileRealPath(path);
  engine::AssetBundle* bundle =
      location.empty() ? nullptr : engine::AssetBundle::LoadFromFile(location);
  // The engine has logged why; a required container ends its caller.
  if (!bundle && required) {
    throw std::runtime_error("cannot open the container \"" +
                             (location.empty() ? std::string(path) : location) + "\"");
  }
  return bundle;
}

void ResourceManager::ReopenReplacedContainers(std::initializer_list<OwnedContainer> owned) {
  const auto& replaced = UpdateManager::replacedFiles();
  if (replaced.empty()) return;
  // Compared without regard to ASCII case, since container paths are built in lower case while the
  // list of replaced files may not be.
  const auto wasReplaced = [&replaced](std::string_view path) {
    const std::string lower = engine::AssetBundle::ToLowerAscii(path);
    return std::any_of(replaced.begin(), replaced.end(), [&lower](const std::string& file) {
      return engine::AssetBundle::ToLowerAscii(file) == lower;
    });
  };
  const auto reopened = [](std::string_view path) {
    Common::Log("ResourceManager: reopened the updated container \"{0}\"", std::string(path));
  };
  for (const OwnedContainer& container : owned) {
    // Skips a container without a slot, one that is not open, and one whose file did not change.
    if (!container.slot || !*container.slot || !wasReplaced(container.path)) continue;
    (*container.slot)->Unload(false);
    *container.slot = OpenContainer(container.path, false);
    reopened(container.path);
  }
  // Once start-up has begun, ReplaceAssetBundle refuses, so the registered packages are left as
  // they are; the caller's own containers above are handled in either case.
  if (_initializeState != InitializeState::NotStarted) return;
  // Collected first because replacing writes to the dictionary being walked. The strings are
  // copies: the package that supplied the path may be destroyed by its replacement.
  std::vector<std::pair<std::string, std::string>> stale;  // key, package path
  for (const auto& [key, package] : _packageDictionary) {
    if (package->assetBundle() && wasReplaced(ContainerPathOf(package->path())))
      stale.emplace_back(key, package->path());
  }
  for (const auto& [key, packagePath] : stale) {
    const std::string path = ContainerPathOf(packagePath);
    if (engine::AssetBundle* old = _packageDictionary[key]->assetBundle()) old->Unload(false);
    if (engine::AssetBundle* fresh = OpenContainer(path, false))
      ReplaceAssetBundle(key, packagePath, fresh);
    reopened(path);
  }
}

void ResourceManager::_ApplyManifest(const VersionConfigData& manifest) {
  // Adds every missing package before any is linked, because a package may depend on one that
  // comes later. A package registered beforehand keeps its object and with it its open bundle.
  for (const auto& [key, data] : manifest.assetBundleDictionary) {
    if (!_packageDictionary.contains(key))
      _packageDictionary.Add(key, std::make_shared<ResourcePackage>(data.name));
  }
  for (const auto& [key, package] : _packageDictionary) {
    // Dependences are listed by package path, not by dictionary key. A package the manifest does
    // not list keeps the dependent list it has.
    const std::vector<std::string>* names =
        manifest.packageDependenceDictionary.Find(package->path());
    if (!names) continue;
    APackageBase::PackageList list;
    for (const std::string& name : *names) {
      for (const auto& [otherKey, other] : _packageDictionary) {
        // Finds the package by path and keeps the manifest's order. A name that matches no package
        // is left out without a log.
        if (other->path() != name) continue;
        // A raw pointer: the dictionary owns the packages, so a package must outlive the lists
        // that name it.
        list.push_back(other.get());
        break;
      }
    }
    package->SetDependentPackageList(std::move(list));
  }
  _resourceDependenceDictionary = manifest.resourceDependenceDictionary;
}

std::shared_ptr<ResourcePackage> ResourceManager::GetPackage(std::string_view packagePath) {
  // Searches by the key the package was registered under, which need not equal its path().
  const auto* found = _packageDictionary.Find(packagePath);
  return found ? *found : nullptr;
}

// Splits a path into package key and asset name; both views point into the argument's text. With
// packages "ui" and "ui/main", the prefab "ui/main/window" gives "ui/main" and "window". For other
// assets the first matching package in dictionary order decides, so with "ui" first the same path
// gives "ui" and "main/window".
std::pair<std::string_view, std::string_view> ResourceManager::SplitAssetPath(std::string_view path,
                                                                              bool isPrefab) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (isPrefab) {
    std::size_t best = 0;
    bool found = false;
    for (const auto& [key, package] : _packageDictionary) {
      // The longest key that starts the path wins, and no separator has to follow it:
      // "ui/main_window" also belongs to "ui/main". The asset name is the part after the last
      // slash, not the rest behind the key.
      if (path.starts_with(key) && (!found || key.size() > best)) {
        best = key.size();
        found = true;
      }
    }
    if (found) return {path.substr(0, best), fileName};
  } else {
    for (const auto& [key, package] : _packageDictionary) {
      // The length test comes first so that the character after the key exists when it is read.
      // Requiring a separator there keeps "ui" from claiming "uikit/a".
      if (path.size() > key.size() && path.starts_with(key) &&
          (path[key.size()] == '/' || path[key.size()] == '\\')) {
        return {path.substr(0, key.size()), path.substr(key.size() + 1)};
      }
    }
  }
  Common::LogError("({0})拆分失败", path);
  // Most often a name that the name map does not turn into a path (a window's template, say).
  Common::LogWarning(
      "({0})不属于任何资源包: 按名称载入时请检查资源名映射表({1}.json)是否有这个名称", path,
      PathManager::ResourceNameMapLocalPath);
  // The empty package part marks the failure. A prefab still gets its file name back, other assets
  // get nothing.
  return {{}, isPrefab ? fileName : std::string_view()};
}

std::string ResourceManager::updateFullPath() { return UpdateManager::updateFullPath(); }

std::string ResourceManager::GetFileRealPath(std::string_view assetPath) {
  if (assetPath.empty()) {
    Common::LogError("参数错误");
    return {};
  }
  // The name map is applied before the path check, so the check covers what the map returns as
  // well as what the caller passed.
  const std::string_view original = PathManager::GetPath(assetPath);
  // A content name must stay inside the folder it is joined to.
  const std::optional<std::string> safe = engine::NormaliseRelativePath(original);
  if (!safe) {
    Common::LogError("拒绝文件路径({0})：不能为空、绝对路径或含有\"..\"", original);
    return {};
  }
  const std::string& mapped = *safe;
  if (const std::string folder = updateFullPath(); !folder.empty()) {
    std::string updated = PathExtend::Combine(folder, mapped);
    // The update folder is used only when the file is really there. The packaged path returned
    // below is not tested for existence; whoever opens it finds out.
    if (IsRegularFile(updated)) return updated;
  }
  return PathExtend::Combine(engine::Application::streamingAssetsPath(), mapped);
}

std::string_view ResourceManager::resourcePathMapFunction(std::string_view assetPath) {
  return PathManager::GetPath(assetPath);
}

bool ResourceManager::CheckAssetExist(std::string_view assetName) {
  return PathManager::Contain(assetName);
}

// ---------------------------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------------------------
engine::AssetType ResourceManager::_AssetTypeOfPath(std::string_view path) {
  const std::string_view extension = ExtensionOf(path);
  for (const ExtensionType& entry : kExtensionTypeMap) {
    if (EqualsIgnoreCase(entry.extension, extension)) return entry.type;
  }
  // No extension or an unknown one means Any, whose resources are keyed by the whole path.
  return engine::AssetType::Any;
}

// Chooses the map for a type and, through the two reference parameters, may change the caller's
// view of it: a type without its own map is rewritten to Any and gets a null sweep list.
ResourceManager::ResourceMap* ResourceManager::_MapOf(engine::AssetType& type,
                                                      std::vector<AResourceBase<>*>** sweepList) {
  const auto typed = [sweepList](MapIndex index) {
    const auto i = static_cast<std::size_t>(index);
    *sweepList = &_sweepList[i];
    return &_resourceDictionary[i];
  };
  switch (type) {
    case engine::AssetType::Text: return typed(MapIndex::Text);
    case engine::AssetType::Template: return typed(MapIndex::Template);
    case engine::AssetType::Texture:
    // Sprites share the texture map because a sprite is reached through its texture's resource;
    // asking for both kinds of one path loads a single texture object.
    case engine::AssetType::Sprite: return typed(MapIndex::Texture);
    case engine::AssetType::AudioClip: return typed(MapIndex::AudioClip);
    case engine::AssetType::Any: return typed(MapIndex::Default);
    case engine::AssetType::Binary:
    case engine::AssetType::SkeletonData: break;
    case engine::AssetType::AudioMixer:
    case engine::AssetType::AnimationClip: break;
  }
  type = engine::AssetType::Any;
  *sweepList = nullptr;
  return &_defaultResourceDictionary;
}

std::shared_ptr<AResourceBase<>> ResourceManager::_CreateResource(engine::AssetType type,
                                                                  std::string key) {
  // Set before each construction so that the handler can name the class whose constructor threw.
  std::string_view kind;
  try {
    switch (type) {
      case engine::AssetType::Text:
        kind = "QZ.Framework.TextResource";
        return AResourceBase<>::_New<TextResource>(std::move(key));
      case engine::AssetType::Template:
        kind = "QZ.Framework.PrefabResource";
        return AResourceBase<>::_New<PrefabResource>(std::move(key));
      case engine::AssetType::Texture:
      case engine::AssetType::Sprite:
        kind = "QZ.Framework.TextureResource";
        return AResourceBase<>::_New<TextureResource>(std::move(key));
      case engine::AssetType::AudioClip:
        kind = "QZ.Framework.AudioClipResource";
        return AResourceBase<>::_New<AudioClipResource>(std::move(key));
      case engine::AssetType::Any:
        kind = "QZ.Framework.OtherResource";
        return AResourceBase<>::_New<OtherResource>(std::move(key));
      case engine::AssetType::Binary:
      case engine::AssetType::SkeletonData: break;
      case engine::AssetType::AudioMixer:
      case engine::AssetType::AnimationClip: break;
    }
  } catch (const std::exception&) {
    Common::LogError("创建资源类对象({0})失败", kind);
    return nullptr;
  }
  // _DoGetResource does not arrive here, since _MapOf has already turned these types into Any.
  Common::LogError("未知的资源类型({0})", engine::ToString(type));
  return nullptr;
}

// Finds or creates the resource of a path. Asking for the texture "ui/icon.png" or "ui/icon"
// yields the same object, as the key is "ui/icon" unless the name map says otherwise. Null means
// an empty path or a failed creation, each logged.
std::shared_ptr<IResource> ResourceManager::_DoGetResource(std::string_view path,
                                                           engine::AssetType type) {
  if (path.empty()) {
    engine::Debug::LogError("资源类型: " + std::string(engine::ToString(type)) + ", 路径名为空");
    return nullptr;
  }
  const engine::AssetType askedType = type;
  std::vector<AResourceBase<>*>* sweepList = nullptr;
  ResourceMap& map = *_MapOf(type, &sweepList);
  // Must follow _MapOf, which may have changed the type to Any. Resources of type Any keep their
  // extension in the key, because nothing else records what kind of file was meant.
  const bool stripExtension = type != engine::AssetType::Any;
  // One pass hashes the asked path (for the name map) and its stem (the key when the name map
  // leaves the path as it is, the usual case).
  const std::size_t stemSize = path.size() - (stripExtension ? ExtensionOf(path).size() : 0);
  std::size_t pathHash = 0, stemHash = 0;
  HashPathAndStem(path, stemSize, pathHash, stemHash);
  std::string_view mapped = PathManager::GetPath(HashedPath{path, pathHash});
  HashedPath key{path.substr(0, stemSize), stemHash};
  // An unmapped path comes back as the very same view, so comparing pointer and length is enough.
  // A mapped one needs its own extension removed and its hash computed afresh.
  if (mapped.data() != path.data() || mapped.size() != path.size()) {
    if (stripExtension) mapped.remove_suffix(ExtensionOf(mapped).size());
    key = {mapped, HashPath(mapped)};
  }
  std::shared_ptr<IResource> resource;
  if (const auto found = map.find(key); found != map.end()) {
    resource = found->second;
  } else {
    auto created = _CreateResource(type, std::string(key.text));
    // Nothing has been stored yet, so a later request for this path tries again.
    if (!created) return nullptr;
    resource = created;
    // The map needs its own string: the key so far only views the caller's path or the name map's
    // text.
    map.emplace(std::string(key.text), resource);
    if (sweepList) sweepList->push_back(created.get());
    // Stored first: looking up its dependencies may lead back to it.
    created->_Initialize();
  }
  // The map holds the texture; only the answer differs for a sprite, so later texture requests
  // still find it.
  if (askedType == engine::AssetType::Sprite) {
    if (auto texture = std::dynamic_pointer_cast<TextureResource>(resource))
      return texture->spriteResource();
  }
  return resource;
}

std::shared_ptr<IResource> ResourceManager::_GetResource(std::string_view path) {
  // The type comes from the path as asked, before name mapping. A bare name without extension is
  // therefore Any, even if the name map leads to a ".png".
  return _DoGetResource(path, _AssetTypeOfPath(path));
}

bool ResourceManager::_HasDependenceEntry(std::string_view path) {
  // True also for an entry with an empty list, which the result of _GetDependenceList cannot tell
  // from no entry.
  return _resourceDependenceDictionary.contains(path);
}

std::vector<std::shared_ptr<IResource>> ResourceManager::_GetDependenceList(std::string_view path) {
  std::vector<std::shared_ptr<IResource>> list;
  // In editor mode the manifest is not loaded, and dependences are not resolved even if the table
  // has entries.
  if (isEditor) return list;
  const std::vector<std::string>* paths = _resourceDependenceDictionary.Find(path);
  if (!paths) return list;
  list.reserve(paths->size());
  for (const std::string& dependence : *paths) {
    // A dependence that cannot be created is left out, so the list may be shorter than its entry.
    // Creating one may look up its own dependences in turn; _DoGetResource stores each resource
    // first, which ends a cycle.
    if (auto resource = _GetResource(dependence)) list.push_back(std::move(resource));
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Initialisation
// ---------------------------------------------------------------------------------------------
engine::Task<bool> ResourceManager::Initialize(engine::Delegate<void()> finishedProcess) {
  if (_initializeState != InitializeState::NotStarted) {
    Common::LogWarning("资源管理器已初始化，不再重复初始化");
    bool succeeded = true;
    if (_initializeState == InitializeState::Running) {
      const engine::Task<bool> running = _initializeSource->task();
      succeeded = co_await running;
    }
    if (succeeded && finishedProcess) finishedProcess();
    co_return succeeded;
  }
  // State and source are both set before the first suspension, so a call made in between finds the
  // run and something to wait on.
  _initializeState = InitializeState::Running;
  _initializeSource.emplace();
  bool succeeded = false;
  try {
    const engine::Task<bool> initialize = _DoInitializeAsync();
    succeeded = co_await initialize;
  } catch (...) {
    Common::LogException(std::current_exception());
    succeeded = false;
  }
  // A failed attempt set nothing up for good: the next call starts over.
  _initializeState = succeeded ? InitializeState::Done : InitializeState::NotStarted;
  // Moved to a local first: setting the result resumes the waiters, and after a failure one of
  // them may call Initialize again, which puts a new source in the member.
  auto source = std::move(*_initializeSource);
  _initializeSource.reset();
  // Reached with success once per start, as later calls return above; otherwise the sweep would be
  // registered twice.
  if (succeeded) Util::AddTimer(TimerProcess(&ResourceManager::_OnUpdate), kSweepInterval);
  try {
    if (succeeded && finishedProcess) finishedProcess();
  } catch (...) {
    // The callers waiting for this run must not wait forever for a callback that threw.
    source.SetResult(succeeded);
    throw;
  }
  // Waiters resume only after the first caller's callback has run.
  source.SetResult(succeeded);
  co_return succeeded;
}

engine::Task<bool> ResourceManager::_DoInitializeAsync() {
  // Editor mode needs neither manifest nor default package; the name map below is loaded in both
  // modes.
  if (!isEditor) {
    const engine::Task<bool> manifest = _LoadManifestAsync();
    const bool applied = co_await manifest;
    if (!applied) co_return false;
    // A default package left by an earlier attempt that failed later on is reused, not replaced.
    if (!_defaultPackage) _defaultPackage = std::make_shared<ResourcePackage>("default");
    const engine::Task<> openDefault = _defaultPackage->_LoadAsync();
    co_await openDefault;
  }
  const engine::Task<bool> resourceMap = _LoadResourceMapAsync();
  const bool mapped = co_await resourceMap;
  co_return mapped;
}

engine::Task<bool> ResourceManager::_LoadManifestAsync() {
  const std::string file = GetFileRealPath(versionConfigFileName);
  if (file.empty()) co_return false;
  const engine::Task<std::string> load = LoadExternalTextAsync(file);
  const std::string text = co_await load;
  // LoadExternalTextAsync returns empty text for a file that cannot be read as well as for an
  // empty one, so one test covers both.
  if (text.empty()) {
    Common::LogError("资源清单({0})不存在或为空，资源系统无法初始化", file);
    co_return false;
  }
  // Parsed into a local and applied only when the whole text is valid, so a malformed manifest
  // leaves the package and dependence tables untouched.
  VersionConfigData manifest;
  if (!VersionConfigData::TryFromJson(text, manifest)) {
    Common::LogError("资源清单({0})格式错误，资源系统无法初始化", file);
    co_return false;
  }
  _ApplyManifest(manifest);
  co_return true;
}

engine::Task<bool> ResourceManager::_LoadResourceMapAsync() {
  PathManager::ResourceNameMap map;
  try {
    const engine::Task<PathManager::ResourceNameMap> load =
        JsonManager::LoadData<PathManager::ResourceNameMap>(
            std::string(PathManager::ResourceNameMapLocalPath));
    map = co_await load;
  } catch (const std::exception& error) {
    Common::LogError("资源名映射表({0})格式错误：{1}", PathManager::ResourceNameMapLocalPath,
                     error.what());
    co_return false;
  }
  // An empty map is installed as no map and start-up goes on; only an exception while loading it
  // makes initialisation fail.
  if (map.empty()) {
    PathManager::SetResourceMap(std::nullopt);
  } else {
    PathManager::SetResourceMap(std::move(map));
  }
  co_return true;
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------
engine::Task<std::string> ResourceManager::LoadTextAsync(std::string path,
                                                         LoadedProcess<std::string> loadedProcess) {
  // The path is taken by value because the coroutine may outlive the caller's string. The local
  // resource pointer keeps the object alive across the wait.
  const auto resource = GetResource<engine::TextAsset>(path);
  if (!resource) co_return std::string();
  const engine::Task<std::string> load = resource->LoadAsync(LoadPriority::High);
  std::string text = co_await load;
  // Empty text stands for failure as well as for an empty file; neither reaches the callback, so a
  // caller who must know has to look at the returned text.
  if (!text.empty() && loadedProcess) loadedProcess(text);
  co_return text;
}

engine::Task<engine::AudioClip*> ResourceManager::LoadAudioClipAsync(
    std::string path, LoadedProcess<engine::AudioClip*> loadedProcess) {
  // No referencer is added here, so the sweep may consider the clip as soon as it is Complete; a
  // caller that keeps it must hold a reference on the resource.
  const auto resource = GetResource<engine::AudioClip>(path);
  if (!resource) co_return nullptr;
  const engine::Task<engine::AudioClip*> load = resource->LoadAsync(LoadPriority::High);
  engine::AudioClip* clip = co_await load;
  if (clip && loadedProcess) loadedProcess(clip);
  co_return clip;
}

engine::Task<engine::GameObject*> ResourceManager::CreatePrefabInstance(
    std::string path, LoadedProcess<engine::GameObject*> loadedProcess) {
  const auto resource = GetResource<engine::Template>(path);
  if (!resource) co_return nullptr;
  engine::GameObject* instance = nullptr;
  // A finished resource may also have failed, in which case its value is null and the check below
  // ends the call.
  if (LoadStatusExtend::IsFinished(resource->loadStatus())) {
    instance = resource->value();
  } else {
    const engine::Task<engine::GameObject*> load = resource->LoadAsync(LoadPriority::High);
    // The load's result is already the new instance. Reading value() as well would create a second
    // one that nobody owns.
    instance = co_await load;
  }
  if (!instance) co_return nullptr;
  // In the same step as the instance was made: no frame passes in between.
  instance->AddComponent<PrefabResourceUser>()->set_resource(resource);
  // Called after the instance has its PrefabResourceUser, so the template is already referenced
  // while the callback runs.
  if (loadedProcess) loadedProcess(instance);
  co_return instance;
}

engine::Task<engine::GameObject*> ResourceManager::CreateTileMapAsync(
    std::string path, LoadedProcess<engine::GameObject*> loadedProcess) {
  return CreatePrefabInstance(std::move(path), std::move(loadedProcess));
}

// ---------------------------------------------------------------------------------------------
// External files
// ---------------------------------------------------------------------------------------------
engine::Task<std::string> ResourceManager::LoadExternalTextAsync(std::string assetPath) {
  if (assetPath.empty()) {
    Common::LogError("参数错误");
    return engine::Task<std::string>::FromResult(std::string());
  }
  const auto stream = OpenExternalFile(assetPath);
  std::string text;
  if (stream)
    text.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
  // An empty file is no failure: it returns empty text without a log. Only a file that did not
  // open or a broken read is reported.
  if (!stream || stream->bad()) {
    Common::LogError("载入文件失败：" + assetPath);
    return engine::Task<std::string>::FromResult(std::string());
  }
  // Drops the three marker bytes, so that a parser meets the first real character first.
  if (text.starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
  return engine::Task<std::string>::FromResult(std::move(text));
}

// Hands back the open stream at its start, with a byte order mark still in place, unlike
// LoadExternalTextAsync. The file stays open until the last copy of the pointer goes; null means
// failure, already logged.
engine::Task<std::shared_ptr<std::istream>> ResourceManager::LoadExternalFileAsync(
    std::string assetPath) {
  using Result = std::shared_ptr<std::istream>;
  if (assetPath.empty()) {
    Common::LogError("参数错误");
    return engine::Task<Result>::FromResult(nullptr);
  }
  std::shared_ptr<std::istream> stream = OpenExternalFile(assetPath);
  if (!stream) Common::LogError("载入文件失败：" + assetPath);
  return engine::Task<Result>::FromResult(std::move(stream));
}

// ---------------------------------------------------------------------------------------------
// Unloading
// ---------------------------------------------------------------------------------------------
void ResourceManager::_OnUpdate(float) {
  // Resources are swept before packages, so each package is asked after the resources of this pass
  // have had their turn.
  for (const auto& list : _sweepList) {
    // By index: a resource created meanwhile is appended, and the walk reaches it too.
    for (std::size_t i = 0; i < list.size(); ++i) {
      AResourceBase<>* resource = list[i];
      // TryUnload releases nothing but a Complete resource without referencers, whatever its kind.
      // Asking that first, without virtual dispatch, keeps a sweep over a large held set close to
      // a bare walk; TryUnload still decides.
      if (resource->AResourceBase<>::loadStatus() != LoadStatus::Complete ||
          resource->AResourceBase<>::referencerCount() != 0) {
        continue;
      }
      resource->TryUnload(false);
    }
  }
  for (std::size_t i = 0; i < _packageDictionary.size(); ++i) {
    // The copied pointer keeps the package alive during its TryUnload, and the index stays usable
    // if the dictionary grows meanwhile.
    const std::shared_ptr<ResourcePackage> package =
        (_packageDictionary.begin() + static_cast<std::ptrdiff_t>(i))->second;
    package->TryUnload();
  }
}

void ResourceManager::_TryUnloadImmediately(std::string_view path, engine::AssetType type) {
  // Goes through the normal lookup, so a path not asked for before gets a resource object first.
  if (const auto resource = _DoGetResource(path, type)) resource->MarkOverTime();
}

void ResourceManager::TryUnloadImmediatelyAllResource() {
  for (const auto& list : _sweepList) {
    // Walks by index like the sweep, as a list may grow during the calls. Resources in
    // _defaultResourceDictionary have no list and are not asked; a prefab that is still referenced
    // refuses.
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->TryUnloadImmediately();
  }
}

engine::Task<> ResourceManager::ForceUnloadPackage(std::string_view packageName) {
  // Expects the registered key. An unknown name is logged and gives a task that is already
  // complete, so awaiting the result works in both cases.
  const auto package = GetPackage(packageName);
  if (!package) {
    Common::LogError("强制卸载失败，找不到：" + std::string(packageName));
    return engine::Task<>::CompletedTask();
  }
  return package->ForceUnload();
}

// ---------------------------------------------------------------------------------------------
// Development reloads
// ---------------------------------------------------------------------------------------------
bool ResourceManager::ReopenContainer(std::string_view packagePath) {
  const std::string lower = engine::AssetBundle::ToLowerAscii(packagePath);
  bool reopened = false;
  for (const auto& [key, package] : _packageDictionary) {
    // Compares the package's path, not its key, and does not stop at the first match, since
    // several keys may share one path. A package without an open bundle is passed over.
    if (engine::AssetBundle::ToLowerAscii(package->path()) != lower || !package->assetBundle())
      continue;
    // The call stands on the left of the "or": the other way round, one success would skip
    // reopening the remaining packages.
    reopened = package->_ReopenBundle() || reopened;
  }
  return reopened;
}

// Takes a path out of the lookup tables so that the next request creates a new resource. Whoever
// still holds the old object keeps it; it is merely no longer found. Returns whether any map had
// an entry.
bool ResourceManager::EvictResource(std::string_view path) {
  const std::string_view mapped = PathManager::GetPath(path);
  std::string_view stem = mapped;
  stem.remove_suffix(ExtensionOf(stem).size());
  bool evicted = false;
  const auto evict = [&evicted](ResourceMap& map, std::vector<AResourceBase<>*>* sweepList,
                                std::string_view key) {
    const auto found = map.find(std::string(key));
    if (found == map.end()) return;
    // This copy keeps the resource alive after the map entry is erased, for the sweep list removal
    // and the unload that follow.
    const std::shared_ptr<IResource> resource = found->second;
    map.erase(found);
    if (auto* base = dynamic_cast<AResourceBase<>*>(resource.get()); base && sweepList)
      std::erase(*sweepList, base);
    // Comes last, when the tables no longer know the resource: a lookup made during the unload
    // cannot get the old object back.
    resource->TryUnloadImmediately();
    evicted = true;
  };
  // One path may be held under several types, such as a text and a texture both keyed "ui/icon",
  // so the search does not stop at the first hit.
  for (std::size_t i = 0; i < kMapCount; ++i) {
    // The typed maps key by path without extension, the default one by the whole path.
    evict(_resourceDictionary[i], &_sweepList[i],
          i == static_cast<std::size_t>(MapIndex::Default) ? mapped : stem);
  }
  // This map also keys by the whole path, and it has no sweep list to clean up.
  evict(_defaultResourceDictionary, nullptr, mapped);
  return evicted;
}

}  // namespace QZ::Framework
