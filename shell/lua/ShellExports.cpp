// The shell's additions to the exported classes (see ShellExports.h). The framework's Lua face lives
// here, beside the binding's own lists, because the framework never includes Lua.
#include "shell/lua/ShellExports.h"

#include "shell/net/HttpRequestAgent.h"
#include "shell/ui/UIManagerExports.h"
#include "shell/ui/WndExports.h"
#include "shell/sdk/AndroidOstrel.h"

#include <string>
#include <string_view>

#include "lua-binding/Binding.h"
#include "shell/lua/ScriptValueStack.h"  // right after Binding.h: ScriptValue conversions

#include "QZFramework/config/LuaGameConfig.h"
#include "QZFramework/resources/JsonManager.h"
#include "QZFramework/resources/Preloader.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZUtility/module/ModuleManager.h"
#include "shell/lua/EditorUtil.h"
#include "shell/lua/LuaSwitchCaller.h"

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
using StringAction = engine::Delegate<void(std::string)>;
using ObjectAction = engine::Delegate<void(engine::GameObject*)>;

// The resource manager's asynchronous calls start at once and report through their callback (nil:
// none); scripts get no task back.

/*# QZ.Framework.ResourceManager.Initialize([finishedProcess]) — sets the content up; calls
    finishedProcess() once it is ready (never on failure, which is logged). */
void Initialize(engine::Delegate<void()> finishedProcess) {
  [[maybe_unused]] auto task = ResourceManager::Initialize([finishedProcess] { finishedProcess(); });
}

/*# QZ.Framework.ResourceManager.LoadTextAsync(path [, loadedProcess]) — loadedProcess(text) once the
    text is there; a missing or empty text calls nothing. */
void LoadTextAsync(std::string path, StringAction loadedProcess) {
  [[maybe_unused]] auto task =
      ResourceManager::LoadTextAsync(std::move(path), [loadedProcess](const std::string& text) { loadedProcess(text); });
}

/*# QZ.Framework.ResourceManager.CreatePrefabInstance(path [, loadedProcess]) — loadedProcess(instance)
    with a new instance of the template; a template that fails to load calls nothing. */
void CreatePrefabInstance(std::string path, ObjectAction loadedProcess) {
  [[maybe_unused]] auto task = ResourceManager::CreatePrefabInstance(
      std::move(path), [loadedProcess](engine::GameObject* instance) { loadedProcess(instance); });
}

/*# QZ.Framework.ResourceManager.CreateTileMapAsync(path [, loadedProcess]) — the same for a tile map. */
void CreateTileMapAsync(std::string path, ObjectAction loadedProcess) {
  [[maybe_unused]] auto task = ResourceManager::CreateTileMapAsync(
      std::move(path), [loadedProcess](engine::GameObject* instance) { loadedProcess(instance); });
}

/*# QZ.Framework.ResourceManager.ForceUnloadPackage(key) — unloads that package and everything loaded
    from it once its running loads have ended. */
void ForceUnloadPackage(std::string_view packageName) {
  [[maybe_unused]] auto task = ResourceManager::ForceUnloadPackage(packageName);
}

engine::AssetType SpriteType() { return ResourceManager::SPRITE_TYPE; }

/*# QZ.Framework.JsonManager.Load(path [, loadComplete]) — loadComplete(text) with the file's text;
    a missing or empty file calls nothing. */
void JsonLoad(std::string path, StringAction loadComplete) {
  [[maybe_unused]] auto task =
      QZ::Framework::JsonManager::Load(std::move(path), [loadComplete](const std::string& text) { loadComplete(text); });
}

using ProgressAction = engine::Delegate<void(float, int, int, std::vector<std::string>)>;

/*# QZ.Framework.Preloader([finishedProcess [, progressProcess]]) / Preloader.New(...) — progressProcess
    is called as (progress, finishedCount, totalCount, newly finished paths). */
std::shared_ptr<Preloader> NewPreloader(engine::Delegate<void()> finishedProcess, ProgressAction progressProcess) {
  return std::make_shared<Preloader>(
      [finishedProcess] { finishedProcess(); },
      [progressProcess](float progress, int32_t finished, int32_t total, const std::vector<std::string>& paths) {
        progressProcess(progress, finished, total, paths);
      });
}
}  // namespace

void OpenShellExports(LuaState& state) {
  /*# QZ.Framework.LuaGameConfig: wndTimeout (read/write; 0 or less, or NaN, stores 1);
      SetQualityLevel(name) -> bool; SetQualityLevelPanelVisible(bool); GetQualityLevelNames() -> names;
      GetCurrentQualityLevelName() -> name. */
  using QZ::Framework::LuaGameConfig;
  state.Class<LuaGameConfig>("QZ.Framework.LuaGameConfig")
      .StaticProperty<&LuaGameConfig::wndTimeout, &LuaGameConfig::set_wndTimeout>("wndTimeout")
      .Function<&LuaGameConfig::SetQualityLevel>("SetQualityLevel")
      .Function<&LuaGameConfig::SetQualityLevelPanelVisible>("SetQualityLevelPanelVisible")
      .Function<&LuaGameConfig::GetQualityLevelNames>("GetQualityLevelNames")
      .Function<&LuaGameConfig::GetCurrentQualityLevelName>("GetCurrentQualityLevelName");

  ExportHttpRequestAgent(state);
  ExportWindowTypes(state);
  ExportUIManagerTypes(state);

  /*# QZ.Framework.AndroidOstrel: the platform SDK bridge handed to bindNativeSdk; className (read
      only). */
  state.Class<AndroidOstrel>("QZ.Framework.AndroidOstrel").Property<&AndroidOstrel::className>("className");

  /*# QZ.Framework.EditorUtil.Pause() — does nothing outside the engine's editor. */
  state.Class<QZ::Framework::EditorUtil>("QZ.Framework.EditorUtil").Function<&QZ::Framework::EditorUtil::Pause>("Pause");

  /*# LuaSwitchCaller(fn) / LuaSwitchCaller.New(fn): the message layer's switch caller.
      caller:CallLuaFunction({a, b}) -> fn(a, b)'s array part, or nil (nil result, a result that is
      not a table, an error, or fewer than two parameters: "参数错误"). */
  state.Class<QZ::Framework::ILuaSwitchCaller>("QZ.Framework.ILuaSwitchCaller");
  state.Class<LuaSwitchCaller, QZ::Framework::ILuaSwitchCaller>("LuaSwitchCaller")
      .Constructor<LuaFunction>()
      .Method<&LuaSwitchCaller::CallLuaFunction>("CallLuaFunction");

  /*# QZ.Framework.JsonManager.Load, see above. */
  state.Class<QZ::Framework::JsonManager>("QZ.Framework.JsonManager").Function<&JsonLoad>("Load");

  /*# QZ.Framework.Preloader (create): static AddGroup(name, {{name=, extension=}, ...}); methods
      LoadGroup(name), LoadText / LoadImage / LoadAudio / LoadPrefab(path), DiscardText / DiscardImage /
      DiscardAudio / DiscardPrefab(path), Destroy(); finishedCount, totalCount, progress, finished
      (read only). */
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
      .Property<&Preloader::finished>("finished");

  /*# QZ.Framework.ResourceManager (static): AddAssetBundle(key, path, bundle) -> bool, Initialize,
      resourcePathMapFunction(path) -> mapped path, LoadTextAsync, CreatePrefabInstance,
      CreateTileMapAsync, GetFileRealPath(name) -> location, TryUnloadImmediatelyText / Image / Audio /
      Prefab(path), TryUnloadImmediatelyAllResource(), ForceUnloadPackage(key), CheckAssetExist(name)
      -> bool; SPRITE_TYPE (read only); assetRoot, assetBundleRoot, manifestPackageName,
      assetBundleConfigFileName, versionConfigFileName, cacheResourceTime, isEditor (read/write).
      The base AModuleBase is registered by the binding's framework exports. */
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
      .Function<&ResourceManager::TryUnloadImmediatelyAllResource>("TryUnloadImmediatelyAllResource")
      .Function<&ForceUnloadPackage>("ForceUnloadPackage")
      .Function<&ResourceManager::CheckAssetExist>("CheckAssetExist")
      .StaticProperty<&SpriteType>("SPRITE_TYPE")
      .StaticProperty<&ResourceManager::assetRoot>("assetRoot")
      .StaticProperty<&ResourceManager::assetBundleRoot>("assetBundleRoot")
      .StaticProperty<&ResourceManager::manifestPackageName>("manifestPackageName")
      .StaticProperty<&ResourceManager::assetBundleConfigFileName>("assetBundleConfigFileName")
      .StaticProperty<&ResourceManager::versionConfigFileName>("versionConfigFileName")
      .StaticProperty<&ResourceManager::cacheResourceTime>("cacheResourceTime")
      .StaticProperty<&ResourceManager::isEditor>("isEditor");
}

}  // namespace qz::lua
