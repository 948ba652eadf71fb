// The scripts' content loading: the resource manager, the JSON manager and preloaders. The script's
// callbacks go to the framework as they are (engine::Delegate); nil arrives as the no-op.
#include <memory>
#include <string>
#include <string_view>

#include "QZFramework/resources/JsonManager.h"
#include "QZFramework/resources/Preloader.h"
#include "QZFramework/resources/ResourceManager.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

// A preload entry from Lua: {name = path, extension = ".png"}; a missing field reads as "".
template <>
struct Stack<QZ::Framework::PreloaderData> {
  static bool check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static QZ::Framework::PreloaderData get(lua_State* L, int i) {
    const LuaTable t(L, i);
    return {t.Get<std::string>("name"), t.Get<std::string>("extension")};
  }
  static const char* TypeName() { return "PreloaderData"; }
};

namespace {
using QZ::Framework::Preloader;
using QZ::Framework::ResourceManager;
using TextProcess = ResourceManager::LoadedProcess<std::string>;
using ObjectProcess = ResourceManager::LoadedProcess<engine::GameObject*>;

// The resource manager's asynchronous calls start at once and report through their callback (nil:
// none); scripts get no task back.

/*# QZ.Framework.ResourceManager.Initialize([finishedProcess]) — sets the content up; calls
    finishedProcess() once it is ready (never on failure, which is logged). */
void Initialize(engine::Delegate<void()> finishedProcess) {
  [[maybe_unused]] auto task = ResourceManager::Initialize(std::move(finishedProcess));
}

/*# QZ.Framework.ResourceManager.LoadTextAsync(path [, loadedProcess]) — loadedProcess(text) once the
    text is there; a missing or empty text calls nothing. */
void LoadTextAsync(std::string path, TextProcess loadedProcess) {
  [[maybe_unused]] auto task =
      ResourceManager::LoadTextAsync(std::move(path), std::move(loadedProcess));
}

/*# QZ.Framework.ResourceManager.CreatePrefabInstance(path [, loadedProcess]) — loadedProcess(instance)
    with a new instance of the template; a template that fails to load calls nothing. */
void CreatePrefabInstance(std::string path, ObjectProcess loadedProcess) {
  [[maybe_unused]] auto task =
      ResourceManager::CreatePrefabInstance(std::move(path), std::move(loadedProcess));
}

/*# QZ.Framework.ResourceManager.CreateTileMapAsync(path [, loadedProcess]) — the same for a tile map. */
void CreateTileMapAsync(std::string path, ObjectProcess loadedProcess) {
  [[maybe_unused]] auto task =
      ResourceManager::CreateTileMapAsync(std::move(path), std::move(loadedProcess));
}

/*# QZ.Framework.ResourceManager.ForceUnloadPackage(key) — unloads that package and everything loaded
    from it once its running loads have ended. */
void ForceUnloadPackage(std::string_view packageName) {
  [[maybe_unused]] auto task = ResourceManager::ForceUnloadPackage(packageName);
}

engine::AssetType SpriteType() { return ResourceManager::SPRITE_TYPE; }

// The script's editor loader, kept as the delegate it gave so that reading it back gives it again.
using EditorLoad = engine::Delegate<engine::Object*(std::string, engine::AssetType)>;
EditorLoad& EditorLoadFunction() {
  static EditorLoad function;
  return function;
}

/*# QZ.Framework.ResourceManager.editorLoadAssetFunction (read/write) -> function(fullAssetPath, type) -> Object
    The loader of the editor mode (isEditor true): called with assetRoot .. "/" .. path and the
    wanted asset type (a number) for every resource load, it returns the loaded engine object or
    nil. nil removes the loader; reading gives the function set last (nil when none). */
EditorLoad GetEditorLoadAssetFunction() { return EditorLoadFunction(); }
void SetEditorLoadAssetFunction(EditorLoad function) {
  if (!function || function.IsNoOp()) {
    EditorLoadFunction() = EditorLoad();
    ResourceManager::editorLoadAssetFunction = nullptr;
    return;
  }
  EditorLoadFunction() = function;
  ResourceManager::editorLoadAssetFunction =
      [function](const std::string& path, engine::AssetType type) { return function(path, type); };
}

/*# QZ.Framework.JsonManager.Load(path [, loadComplete]) — loadComplete(text) with the file's text;
    a missing or empty file calls nothing. */
void JsonLoad(std::string path, TextProcess loadComplete) {
  [[maybe_unused]] auto task =
      QZ::Framework::JsonManager::Load(std::move(path), std::move(loadComplete));
}

/*# QZ.Framework.Preloader([finishedProcess [, progressProcess]]) / Preloader.New(...) — progressProcess
    is called as (progress, finishedCount, totalCount, newly finished paths). */
std::shared_ptr<Preloader> NewPreloader(Preloader::FinishedProcess finishedProcess,
                                        Preloader::ProgressProcess progressProcess) {
  return std::make_shared<Preloader>(std::move(finishedProcess), std::move(progressProcess));
}
}  // namespace

void OpenFrameworkResources(LuaState& state) {
  state.Class<QZ::Framework::JsonManager>("QZ.Framework.JsonManager")
      .Function<&JsonLoad>("Load")
      .Seal();

  /*# QZ.Framework.Preloader
      Loads groups of content ahead of use and keeps it loaded until discarded.
      QZ.Framework.Preloader.AddGroup(name, {{name = path, extension = ".png"}, ...})
      Declares a preload group (static).
      QZ.Framework.Preloader:LoadGroup(name)
      Loads every entry of the group.
      QZ.Framework.Preloader:LoadText(path) / :LoadImage(path) / :LoadAudio(path) / :LoadPrefab(path)
      Loads one resource of that kind.
      QZ.Framework.Preloader:DiscardText(path) / :DiscardImage(path) / :DiscardAudio(path) / :DiscardPrefab(path)
      Lets go of one preloaded resource.
      QZ.Framework.Preloader:Destroy()
      Lets go of everything the preloader holds.
      QZ.Framework.Preloader.finishedCount (read only) -> number
      QZ.Framework.Preloader.totalCount (read only) -> number
      QZ.Framework.Preloader.progress (read only) -> number
      The ratio of finished to total entries, 0 to 1.
      QZ.Framework.Preloader.finished (read only) -> boolean */
  state.Class<Preloader>("QZ.Framework.Preloader")
      .Factory<&NewPreloader>()
      .Function<&Preloader::AddGroup>("AddGroup")
      .Method<&Preloader::LoadGroup>("LoadGroup")
      .Method<&Preloader::LoadText>("LoadText")
      .Method<&Preloader::LoadImage>("LoadImage")
      .Method<&Preloader::LoadAudio>("LoadAudio")
      .Method<&Preloader::LoadPrefab>("LoadPrefab")
      .Method<&Preloader::DiscardText>("DiscardText")
      .Method<&Preloader::DiscardImage>("DiscardImage")
      .Method<&Preloader::DiscardAudio>("DiscardAudio")
      .Method<&Preloader::DiscardPrefab>("DiscardPrefab")
      .Method<&Preloader::Destroy>("Destroy")
      .Property<&Preloader::finishedCount>("finishedCount")
      .Property<&Preloader::totalCount>("totalCount")
      .Property<&Preloader::progress>("progress")
      .Property<&Preloader::finished>("finished")
      .Seal();

  /*# QZ.Framework.ResourceManager
      The content: packages, resources and their loading (static; base AModuleBase).
      QZ.Framework.ResourceManager.AddAssetBundle(key, path, bundle) -> boolean
      Adds an already opened asset bundle as the package `key`.
      QZ.Framework.ResourceManager.resourcePathMapFunction(path) -> string
      The content path that `path` maps to.
      QZ.Framework.ResourceManager.GetFileRealPath(name) -> string
      Where the file is: the hot-update folder's copy when there is one, else the packaged one.
      QZ.Framework.ResourceManager.TryUnloadImmediatelyText(path) / .TryUnloadImmediatelyImage(path) / .TryUnloadImmediatelyAudio(path) / .TryUnloadImmediatelyPrefab(path)
      Releases that resource now if nothing references it.
      QZ.Framework.ResourceManager.TryUnloadImmediatelyAllResource()
      The same for every resource.
      QZ.Framework.ResourceManager.CheckAssetExist(name) -> boolean
      Whether the content has that asset.
      QZ.Framework.ResourceManager.SPRITE_TYPE (read only) -> number
      The asset type of sprites.
      QZ.Framework.ResourceManager.assetRoot (read/write) -> string
      QZ.Framework.ResourceManager.assetBundleRoot (read/write) -> string
      QZ.Framework.ResourceManager.manifestPackageName (read/write) -> string
      QZ.Framework.ResourceManager.assetBundleConfigFileName (read/write) -> string
      QZ.Framework.ResourceManager.versionConfigFileName (read/write) -> string
      Folder and file names of the content.
      QZ.Framework.ResourceManager.cacheResourceTime (read/write) -> number
      Seconds a resource or package stays loaded before it may be released.
      QZ.Framework.ResourceManager.isEditor (read/write) -> boolean
      Editor mode: loads go through editorLoadAssetFunction. */
  state.Class<ResourceManager, QZ::Framework::AModuleBase>("QZ.Framework.ResourceManager")
      .Function<&ResourceManager::AddAssetBundle>("AddAssetBundle")
      .Function<&Initialize>("Initialize")
      .Function<&ResourceManager::resourcePathMapFunction>("resourcePathMapFunction")
      .Function<&LoadTextAsync>("LoadTextAsync")
      .Function<&CreatePrefabInstance>("CreatePrefabInstance")
      .Function<&CreateTileMapAsync>("CreateTileMapAsync")
      .Function<&ResourceManager::GetFileRealPath>("GetFileRealPath")
      .Function<&ResourceManager::TryUnloadImmediatelyText>("TryUnloadImmediatelyText")
      .Function<&ResourceManager::TryUnloadImmediatelyImage>("TryUnloadImmediatelyImage")
      .Function<&ResourceManager::TryUnloadImmediatelyAudio>("TryUnloadImmediatelyAudio")
      .Function<&ResourceManager::TryUnloadImmediatelyPrefab>("TryUnloadImmediatelyPrefab")
      .Function<&ResourceManager::TryUnloadImmediatelyAllResource>(
          "TryUnloadImmediatelyAllResource")
      .Function<&ForceUnloadPackage>("ForceUnloadPackage")
      .Function<&ResourceManager::CheckAssetExist>("CheckAssetExist")
      .StaticProperty<&SpriteType>("SPRITE_TYPE")
      .StaticProperty<&ResourceManager::assetRoot>("assetRoot")
      .StaticProperty<&ResourceManager::assetBundleRoot>("assetBundleRoot")
      .StaticProperty<&ResourceManager::manifestPackageName>("manifestPackageName")
      .StaticProperty<&ResourceManager::assetBundleConfigFileName>("assetBundleConfigFileName")
      .StaticProperty<&ResourceManager::versionConfigFileName>("versionConfigFileName")
      .StaticProperty<&ResourceManager::cacheResourceTime>("cacheResourceTime")
      .StaticProperty<&ResourceManager::isEditor>("isEditor")
      .StaticProperty<&GetEditorLoadAssetFunction, &SetEditorLoadAssetFunction>(
          "editorLoadAssetFunction")
      .Seal();
}

}  // namespace qz::lua
