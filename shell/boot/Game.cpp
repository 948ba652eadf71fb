/*
 * Runs the boot as one coroutine: Start keeps the task of _StartAsync, which prepares the engine,
 * shows the cover, checks for updates, runs the loading steps and starts the scripts, in that
 * order because later stages use what earlier ones left in the shared static state. Callbacks from
 * the update manager, the progress agent and the engine are static functions that reach the
 * coroutine through that same state; the update check, for instance, waits on
 * _checkUpdateFinished. A stage ends the boot by throwing, and the handler in _StartAsync passes
 * the text to _Fail.
 */
#include "shell/boot/Game.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "QZFramework/config/PreConfig.h"
#include "QZFramework/core/QZFramework.h"
#include "QZFramework/core/Updater.h"
#include "QZFramework/resources/Preloader.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZFramework/update/VersionConfigData.h"
#include "QZUIFramework/windows/QZUIFrameworkExtension.h"
#include "QZUIFramework/windows/UIManager.h"
#include "QZUtility/awaiter/Awaiters.h"
#include "QZUtility/extend/GameObjectExtend.h"
#include "QZUtility/file/PathExtend.h"
#include "QZUtility/input/Dragger.h"
#include "QZUtility/log/Common.h"
#include "QZUtility/progress/ProgressStep.h"
#include "engine/assets/ContentJson.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Camera.h"
#include "engine/ui/Canvas.h"
#include "shell/debug/DebugConsole.h"
#include "shell/debug/Fps.h"
#include "shell/lua/FrameworkSetup.h"
#include "shell/lua/LuaHost.h"
#include "shell/sdk/AndroidOstrel.h"

// Each name is a reference bound once, at static initialisation, to a member of the State that s()
// returns. The names hold only while that object keeps its address, so a reset has to happen in
// place. A new piece of state needs three entries: the State member, the declaration in the class
// and its binding here.
std::string& Game::hotUpdateUrlOverride = s().hotUpdateUrlOverride;
int& Game::deviceFrameRate = s().deviceFrameRate;
bool& Game::quitOnBootFailure = s().quitOnBootFailure;
bool& Game::skipUpdateCheck = s().skipUpdateCheck;
bool& Game::devMode = s().devMode;
bool& Game::runBootOnStart = s().runBootOnStart;
qz::lua::LuaFunction& Game::_luaUpdate = s()._luaUpdate;
qz::lua::LuaFunction& Game::_luaLowMemoryFunction = s()._luaLowMemoryFunction;
engine::Ref<Game>& Game::_instance = s()._instance;
engine::Ref<engine::AssetBundle>& Game::_startupAssetBundle1 = s()._startupAssetBundle1;
engine::Ref<engine::AssetBundle>& Game::_startupAssetBundle2 = s()._startupAssetBundle2;
engine::Ref<engine::AssetBundle>& Game::_preConfigAssetBundle = s()._preConfigAssetBundle;
engine::Ref<engine::GameObject>& Game::_startupCoverObject = s()._startupCoverObject;
engine::Ref<engine::Image>& Game::_progressImage = s()._progressImage;
engine::Ref<engine::Text>& Game::_progressText = s()._progressText;
engine::Ref<engine::Text>& Game::_descriptionText = s()._descriptionText;
std::unique_ptr<QZ::Framework::ProgressAgent>& Game::_startupProgress = s()._startupProgress;
bool& Game::_checkUpdateFinished = s()._checkUpdateFinished;
bool& Game::_checkUpdateSkipped = s()._checkUpdateSkipped;
bool& Game::_hooksInstalled = s()._hooksInstalled;
std::string& Game::_bootError = s()._bootError;
bool& Game::_bootFinished = s()._bootFinished;


using QZ::Framework::Common;
using QZ::Framework::ResourceManager;
using QZ::Framework::UpdateManager;
using QZ::Framework::UpdateStatus;

namespace {

// An exception_ptr can't be inspected directly, so the failure is rethrown here just to learn its
// type and message. A null pointer logs nothing.
void LogUnobservedTaskFailure(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    Common::LogException(e);
  } catch (...) {
    Common::LogError("Game: a task failed with a non-standard exception nobody observed");
  }
}

// Content files are flat lists and tables; this leaves room without risking the stack.
constexpr int kMaxContentJsonDepth = 64;

// The content files the boot reads must be there and well formed: a boot with half its
// configuration would fail later in ways that are much harder to read.
nlohmann::ordered_json ParseContentJson(const std::string& path, const std::string& text,
                                        bool wantArray) {
  // Rejected ahead of the parser, so the message points at the file instead of at a JSON syntax
  // error.
  if (text.empty()) throw std::runtime_error("content file \"" + path + "\" is missing or empty");
  engine::JsonFault fault = engine::JsonFault::None;
  std::string reason;
  auto parsed = engine::ReadOrderedJson(text, kMaxContentJsonDepth, fault, reason);
  if (!parsed)
    throw std::runtime_error("content file \"" + path + "\" is not valid JSON: " + reason);
  nlohmann::ordered_json json = std::move(*parsed);
  // With wantArray true, {"a": 1} throws here; with it false, ["a"] does. Callers can then iterate
  // the result without testing its top-level kind. The ordered type keeps object keys in file
  // order.
  if (wantArray ? !json.is_array() : !json.is_object())
    throw std::runtime_error("content file \"" + path + "\" must hold a JSON " +
                             (wantArray ? "array" : "object"));
  return json;
}

std::vector<std::string> StringArray(const std::string& path, const nlohmann::ordered_json& json) {
  std::vector<std::string> out;
  for (const auto& entry : json) {
    // One entry of another type, such as the 3 in ["a", 3], fails the whole list; an empty array
    // is accepted and gives an empty vector.
    if (!entry.is_string())
      throw std::runtime_error("content file \"" + path + "\" must list strings only");
    out.push_back(entry.get<std::string>());
  }
  return out;
}

}  // namespace

const std::string& Game::STARTUP_COVER_PREFAB_PATH() {
  static const std::string path = QZ::Framework::PathExtend::Combine(
      "Assets/OriginalResource/Startup", STARTUP_COVER_PREFAB_NAME);
  return path;
}

void Game::Start() {
  if (runBootOnStart) _boot = _StartAsync();
}

void Game::OnDestroy() {
  // Dispose defers the release while the function runs; clearing drops this copy.
  _luaUpdate.Dispose();
  _luaUpdate = {};
}

void Game::_OnLuaUpdate() {
  if (!_luaUpdate) return;
  const qz::lua::LuaFunction function = _luaUpdate;
  function.Call(engine::Time::deltaTime());
}

void Game::_OnLowMemory() {
  if (!_luaLowMemoryFunction) return;
  const qz::lua::LuaFunction function = _luaLowMemoryFunction;
  function.Call();
}

std::string Game::FormatProgress(float progress) {
  const float percent = progress * 100.0f;  // in float, as the bar computes it
  char text[32];
  // Over the expected range of 0 to 1 the longest text is "100.00%", seven characters and the
  // terminator. A larger value would be cut at the buffer's end, not written past it.
  std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(percent));
  return text;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The start routine
// ---------------------------------------------------------------------------------------------

engine::Task<> Game::_StartAsync() {
  // Set before _Prepare, which reads the configured version through it.
  _instance = this;
  _bootError.clear();
  _bootFinished = false;
  // Cleared for a repeated boot: a flag still true from the last run would let the wait in
  // _CheckUpdateAsync pass before the new check has answered.
  _checkUpdateFinished = false;
  try {
    _Prepare();
    _ShowStartupCover();
    co_await _CheckUpdateAsync();
    // The resource step comes first because the preload, waiting overlay and debug tag steps load
    // their files through ResourceManager. Both branches below run this same list in this order.
    std::vector<std::shared_ptr<QZ::Framework::IProgressStep>> steps{
        std::make_shared<QZ::Framework::ProgressStep<>>(&Game::_InitializeResourceAsync, 0.2f),
        std::make_shared<QZ::Framework::ProgressStep<>>(&Game::_InitializePreloadAsync, 0.5f),
        std::make_shared<QZ::Framework::ProgressStep<>>(&Game::_InitializeWaitingUiAsync, 0.9f),
        std::make_shared<QZ::Framework::ProgressStep<>>(&Game::_InitializeFrameworkAsync, 0.98f),
        std::make_shared<QZ::Framework::ProgressStep<>>(&Game::_InitializeAllowedDebugFlagAsync,
                                                        0.9999f),
    };
    if (devMode) {
      for (const auto& step : steps) co_await step->Run();
    } else {
      co_await _startupProgress->IncreaseByStepAsync(std::move(steps));
    }
    // The scripts start while the cover is still up: if this throws, _Fail still has the
    // description label to write its failure line to.
    _InitializeLua();
    _HideStartupCover();
    _bootFinished = true;
    Common::Log("Game: the boot is done after {0} frames; the scripts own the game",
                engine::Time::frameCount());
  } catch (const std::exception& e) {
    _Fail(e.what());
  }
}

void Game::_Fail(const std::string& what) {
  // The cover stays with a fixed line; the log gets the cause.
  _bootError = what;
  // Still null when the failure came from _Prepare or from _ShowStartupCover before its last
  // statement.
  if (_startupProgress) _startupProgress->Stop();
  _SetDescription(DESCRIPTION_BOOT_FAILED);
  Common::LogError("Game: the boot failed: {0}", what);
  if (quitOnBootFailure) engine::Application::Quit(1);
}

void Game::_SetDescription(std::string_view text) {
  // Without a label, before the cover exists or when it has no "Description", the text still
  // reaches the log.
  if (auto* label = _descriptionText.get()) label->set_text(std::string(text));
  Common::Log("Game: {0}", std::string(text));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Preparation and the startup cover
// ---------------------------------------------------------------------------------------------

void Game::_Prepare() {
  // Scripts are always read from the script container in this build (LuaHost's loader); there is
  // no other script source to switch from.
  ResourceManager::isEditor = false;
  // _instance is null when this step is called without a started component; the version is then
  // passed as an empty string.
  UpdateManager::Initialize(_instance ? _instance->customConfig.version : std::string());
  if (const auto& fault = UpdateManager::updateFolderFault()) {
    Common::LogError(
        "Game: hot-update content at {0} unreadable ({1}); running the installed content",
        fault->folder, fault->reason);
  } else {
    // Games are compared only when the update folder was readable; the branch above has already
    // settled for the installed content.
    _RejectOtherGamesUpdate();
  }
  if (!_hooksInstalled) {
    // The engine's hooks, installed once per engine however often the boot runs. Removed first:
    // whether the engine's events outlive an engine is the engine's business, and a handler must
    // never run twice.
    _hooksInstalled = true;
    engine::Application::lowMemory().Remove(&Game::_OnLowMemory);
    engine::Application::lowMemory().Add(&Game::_OnLowMemory);
    engine::TaskScheduler::UnobservedTaskException().Remove(&LogUnobservedTaskFailure);
    engine::TaskScheduler::UnobservedTaskException().Add(&LogUnobservedTaskFailure);
  }
  engine::Screen::set_sleepTimeout(engine::Screen::SleepTimeout::NeverSleep);
  engine::Application::set_targetFrameRate(deviceFrameRate);
  QZ::Framework::Dragger::clickLimitOffset = 10;
  QZ::Framework::FrameworkSetup::InitDelegate();
  QZ::Framework::DebugConsole::Init();
}

void Game::_RejectOtherGamesUpdate() {
  const std::string folder = UpdateManager::updateFullPath();
  if (folder.empty()) return;
  namespace fs = std::filesystem;
  const std::string hot =
      QZ::Framework::VersionConfigData::ReadGameId((fs::path(folder) / "Manifest.json").string());
  const std::string installed = QZ::Framework::VersionConfigData::ReadGameId(
      (fs::path(engine::Application::streamingAssetsPath()) / "Manifest.json").string());
  // Content without an id cannot be told apart; only two different ids prove a stranger.
  if (hot.empty() || installed.empty() || hot == installed) return;
  Common::LogError(
      "Game: hot-update content at {0} belongs to game {1}, not {2}; running the "
      "installed content",
      folder, hot, installed);
  UpdateManager::RejectUpdateFolder("the content of game " + hot);
}

void Game::_LogContentChoice() {
  namespace fs = std::filesystem;
  const std::string installedFolder = engine::Application::streamingAssetsPath();
  const std::string installedVersion = UpdateManager::installVersion();
  const std::string folder = UpdateManager::updateFullPath();
  std::error_code ec;
  // The manifest's presence decides which content is reported. The error_code overload turns a
  // file system error into false, so this log line can't end the boot by an exception from that
  // test.
  if (!folder.empty() && fs::is_regular_file(fs::path(folder) / "Manifest.json", ec)) {
    std::string version;
    if (std::ifstream in(fs::path(folder) / UpdateManager::versionFileName, std::ios::binary); in)
      std::getline(in, version);
    // A version file that can't be opened, or whose first line is empty, makes the line show the
    // installed version for both contents.
    if (version.empty()) version = installedVersion;
    Common::Log(
        "Game: running the hot-updated content {0} at {1} over the installed content {2} "
        "at {3}",
        version, folder, installedVersion, installedFolder);
    return;
  }
  Common::Log("Game: running the installed content {0} at {1}", installedVersion, installedFolder);
}

void Game::_ShowStartupCover() {
  if (!ResourceManager::isEditor) {
    // The two shared UI containers are optional: a null result just leaves them unregistered. They
    // are opened before the cover is instantiated, so they are already in place for anything it
    // takes from them.
    if (auto* ui = ResourceManager::OpenContainer(
            ResourceManager::ContainerPathOf(UI_DEFAULT_ASSET_BUNDLE_FILE), false))
      ResourceManager::AddAssetBundle(UI_DEFAULT_ASSET_BUNDLE_NAME, UI_DEFAULT_ASSET_BUNDLE_FILE,
                                      ui);
    if (auto* ui = ResourceManager::OpenContainer(
            ResourceManager::ContainerPathOf(UI_COMMON_ASSET_BUNDLE_FILE), false))
      ResourceManager::AddAssetBundle(UI_COMMON_ASSET_BUNDLE_NAME, UI_COMMON_ASSET_BUNDLE_FILE, ui);
    _startupAssetBundle2 = ResourceManager::OpenContainer(STARTUP_ASSET_BUNDLE2, true);
    // Used on the next line without a null test, so the boot relies on the true argument yielding
    // a container or throwing.
    _startupAssetBundle1 = ResourceManager::OpenContainer(STARTUP_ASSET_BUNDLE1, true);
    const auto* cover =
        _startupAssetBundle1->LoadAsset<engine::Template>(STARTUP_COVER_PREFAB_NAME);
    if (!cover)
      throw std::runtime_error("the startup container has no \"" +
                               std::string(STARTUP_COVER_PREFAB_NAME) + "\"");
    _startupCoverObject = engine::Instantiate(cover);
  }
  // With isEditor set, the block above loads nothing, so a cover must already be in place or the
  // next line throws.
  engine::GameObject* cover = _startupCoverObject.get();
  if (!cover) throw std::runtime_error("the startup cover could not be instantiated");
  // The camera belongs to the scene and the cover to a container, so they are joined here at run
  // time. If the camera or the cover's canvas is missing, the cover stays as instantiated.
  if (auto* cameraObject = engine::GameObject::Find("UICamera")) {
    auto* camera = cameraObject->GetComponent<engine::Camera>();
    if (auto* canvas = cover->GetComponent<engine::Canvas>(); canvas && camera)
      canvas->set_worldCamera(camera);
  }
  auto find = [cover](std::string_view name) {
    return QZ::Framework::GameObjectExtend::Find(cover, name);
  };
  // The three pieces are optional; the code that updates them tests for null each time.
  if (auto* go = find("ProgressImage")) _progressImage = go->GetComponent<engine::Image>();
  if (auto* go = find("ProgressText")) _progressText = go->GetComponent<engine::Text>();
  if (auto* go = find("Description")) _descriptionText = go->GetComponent<engine::Text>();
  // Created after the lookups, since its callback writes to the image and label found above.
  _startupProgress = std::make_unique<QZ::Framework::ProgressAgent>(
      0.01f, 0.4f, QZ::Framework::ProgressAgent::FinishedProcessor{}, &Game::_onProgressChanged);
}

void Game::_onProgressChanged(float progress) {
  // At 0.25 the bar is a quarter full and the label reads "25.00%". The null tests let a call
  // before or after the cover's lifetime pass without effect.
  if (auto* image = _progressImage.get()) image->set_fillAmount(progress);
  if (auto* label = _progressText.get()) label->set_text(FormatProgress(progress));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The update check
// ---------------------------------------------------------------------------------------------

engine::Task<> Game::_CheckUpdateAsync() {
  _preConfigAssetBundle = ResourceManager::OpenContainer(PRE_CONFIG_PACKAGE_PATH, true);
  auto* preConfig = _preConfigAssetBundle->LoadAsset<engine::TextAsset>(PRE_CONFIG_FILE_NAME);
  if (!preConfig)
    throw std::runtime_error("\"" + std::string(PRE_CONFIG_PACKAGE_PATH) + "\" has no \"" +
                             std::string(PRE_CONFIG_FILE_NAME) + "\"");
  const std::string preConfigText(preConfig->text());
  const std::string preConfigName(PRE_CONFIG_FILE_NAME);
  // The result is dropped on purpose: the call is made for its exceptions, so an empty, malformed
  // or non-object file is reported in the common wording before the typed read.
  ParseContentJson(preConfigName, preConfigText, false);
  std::string error;
  const auto read = QZ::Framework::PreConfig::Read(preConfigText, error);
  if (!read) throw std::runtime_error("\"" + preConfigName + "\": " + error);
  if (!read->hotUpdateUrl)
    throw std::runtime_error("\"" + preConfigName + "\" needs \"HotUpdateUrl\" as a string");
  // The signing key and the unsigned-server switch travel in the same file.
  UpdateManager::ApplyPreConfig(*read);
  // Has to follow ApplyPreConfig, so that the file's values can't replace the override.
  if (!hotUpdateUrlOverride.empty()) UpdateManager::updateUrl = hotUpdateUrlOverride;

  const bool configSkip = _instance && _instance->customConfig.needSkipHotUpdate;
  Common::LogError("customConfig.needSkipHotUpdate:{0}", configSkip ? "True" : "False");
  const bool skip = configSkip || skipUpdateCheck || devMode;
  _checkUpdateSkipped = skip;
  if (skip) {
    // The skip goes through the same handler as a real answer, which sets _checkUpdateFinished at
    // once, so the wait below finds its condition already true.
    _OnCheckUpdateStatusFinished(UpdateStatus::NoNeedUpdate);
  } else {
    _SetDescription(DESCRIPTION_CHECK_UPDATE);
    UpdateManager::CheckUpdateStatus(&Game::_OnCheckUpdateStatusFinished);
  }
  auto finished = [] { return _checkUpdateFinished; };
  // Resumes once the flag is true. It is set by _OnCheckUpdateStatusFinished when there is nothing
  // to download, otherwise by the completion callback of UpdateAsync, so the boot waits for the
  // whole download and not just for the check.
  co_await finished;
  if (_checkUpdateSkipped && !devMode) co_await 0.1f;
  // The update moved new files into place; containers opened from the old ones still read the old
  // bytes (the cover's instance stays: it owns its copies of what it was built from).
  ResourceManager::ReopenReplacedContainers({{&_startupAssetBundle2, STARTUP_ASSET_BUNDLE2},
                                             {&_startupAssetBundle1, STARTUP_ASSET_BUNDLE1},
                                             {&_preConfigAssetBundle, PRE_CONFIG_PACKAGE_PATH}});
  _LogContentChoice();
  _SetDescription(DESCRIPTION_LOADING);
}

void Game::_OnCheckUpdateStatusFinished(UpdateStatus updateStatus) {
  // Every status except NeedUpdate ends the check here, including a check that failed: its cause
  // is logged as a warning and the boot goes on.
  if (updateStatus != UpdateStatus::NeedUpdate) {
    // The line is the same for every status; the log says which it was and why.
    _SetDescription(DESCRIPTION_IS_LATEST_VERSION);
    const char* name =
        updateStatus == UpdateStatus::InstallVersionToLow ? "InstallVersionToLow" : "NoNeedUpdate";
    if (_checkUpdateSkipped) {
      // When several reasons to skip hold at once, only the first in this order is named: devMode,
      // then skipUpdateCheck, then the configuration.
      Common::Log("Game: update status {0}: the check is skipped ({1})", name,
                  devMode           ? "qzgame --dev"
                  : skipUpdateCheck ? "the runner's --test"
                                    : "customConfig.needSkipHotUpdate");
    } else if (const auto& check = UpdateManager::lastCheck();
               check.failed || updateStatus == UpdateStatus::InstallVersionToLow) {
      Common::LogWarning("Game: update status {0}: {1}", name, check.cause);
    } else {
      Common::Log("Game: update status {0}: {1}", name, check.cause);
    }
    _checkUpdateFinished = true;
    return;
  }
  _SetDescription(DESCRIPTION_FIND_NEW_VERSION);
  UpdateManager::UpdateAsync(
      [](bool success) {
        // The download moved the bar by its own fraction, so it is reset before the loading steps
        // use the same agent.
        if (_startupProgress) _startupProgress->Reset();
        _SetDescription(success ? DESCRIPTION_UPDATE_COMPLETE : DESCRIPTION_UPDATE_FAILED);
        // Set on success and on failure alike; if either left it false, the wait in
        // _CheckUpdateAsync would not end. It comes last, so the result line is written before the
        // boot can move on.
        _checkUpdateFinished = true;
      },
      [](float fraction) {
        if (_startupProgress) _startupProgress->ChangeProgressImmediately(fraction);
      });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The five progress steps
// ---------------------------------------------------------------------------------------------

engine::Task<> Game::_InitializeResourceAsync() {
  bool finished = false;
  // Two signals are awaited: the task's result tells whether the manifest was read, the callback
  // tells that initialisation is complete. The flag lives in the coroutine frame, so the reference
  // to it stays valid across both waits.
  engine::Task<bool> initialized = ResourceManager::Initialize([&finished] { finished = true; });
  const bool ok = co_await initialized;
  // Thrown before the second wait, which might not end if a failed start does not invoke the
  // callback.
  if (!ok) throw std::runtime_error("the content manifest could not be read (see the log)");
  auto done = [&finished] { return finished; };
  co_await done;
}

engine::Task<> Game::_InitializePreloadAsync() {
  const std::string path = "Data/cfgjson/preload.json";
  const std::string text = co_await ResourceManager::LoadTextAsync(path);
  const auto json = ParseContentJson(path, text, false);
  // The loop refers to json without copying it, so it must stay a named variable; calling items()
  // on a temporary would leave the loop with a dangling reference.
  for (const auto& [group, entries] : json.items()) {
    if (!entries.is_array())
      throw std::runtime_error("content file \"" + path + "\": group \"" + group +
                               "\" must be an array");
    std::vector<QZ::Framework::PreloaderData> data;
    for (const auto& entry : entries) {
      const auto name = entry.find("name");
      const auto extension = entry.find("extension");
      // The order of the tests matters: the iterators are dereferenced only after both are known
      // not to be the end. On an entry that is no object, find gives the end iterator. {"name":
      // "a"} alone throws for its absent extension.
      if (!entry.is_object() || name == entry.end() || extension == entry.end() ||
          !name->is_string() || !extension->is_string())
        throw std::runtime_error("content file \"" + path + "\": every entry of \"" + group +
                                 "\" needs the strings \"name\" and \"extension\"");
      data.push_back({name->get<std::string>(), extension->get<std::string>()});
    }
    QZ::Framework::Preloader::AddGroup(group, std::move(data));
  }
  auto preloader = std::make_shared<QZ::Framework::Preloader>();
  // Only this group is loaded and waited for during the boot; the loop above merely registers the
  // others.
  preloader->LoadGroup("prePreLoad");
  // Captures the shared pointer by value, so the preloader lives as long as the condition being
  // waited on.
  auto finished = [preloader] { return preloader->finished(); };
  co_await finished;
}

engine::Task<> Game::_InitializeWaitingUiAsync() {
  const std::string path = "Data/cfgjson/uiIgnore.json";
  const std::string text = co_await ResourceManager::LoadTextAsync(path);
  // Parsed before the overlay is created, so a malformed list fails without leaving an instance
  // behind.
  const std::vector<std::string> ignore = StringArray(path, ParseContentJson(path, text, true));
  engine::GameObject* instance = co_await ResourceManager::CreatePrefabInstance("WndWaiting");
  if (!instance)
    throw std::runtime_error("the waiting overlay \"WndWaiting\" could not be instantiated");
  QZ::Framework::QZUIFrameworkExtension::SetupWaiting(instance, ignore);
}

engine::Task<> Game::_InitializeFrameworkAsync() {
  auto* host = LuaHost::instance();
  if (!host) throw std::runtime_error("the first scene has no Lua host");
  // This only readies the host; "Main.lua" runs later, in _InitializeLua, once all five steps are
  // done.
  if (!host->Initialize()) throw std::runtime_error("the Lua host could not start (see the log)");
  QZ::Framework::QZFramework::Init();
  co_await QZ::Framework::UIManager::Init();
  QZ::Framework::Updater::Start();
  // Hooked up while _luaUpdate is normally still empty, so frames that pass before _InitializeLua
  // fills it call no script.
  QZ::Framework::Updater::onUpdate.Add(&Game::_OnLuaUpdate);
  QZ::Framework::Fps::StartFps();
}

engine::Task<> Game::_InitializeAllowedDebugFlagAsync() {
  const std::string path = "Data/cfgjson/allowDebugTag.json";
  // This step ends before _InitializeLua begins, so the tags are in force when the boot runs the
  // scripts.
  const std::string text = co_await ResourceManager::LoadTextAsync(path);
  for (const auto& tag : StringArray(path, ParseContentJson(path, text, true)))
    Common::AddDebugAllowedTag(tag);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Scripts and the end of the boot
// ---------------------------------------------------------------------------------------------

void Game::_InitializeLua() {
  auto* host = LuaHost::instance();
  if (!host) throw std::runtime_error("the first scene has no Lua host");
  // Both versions are set before any script of the boot runs. An empty string leaves the host's
  // value untouched instead of building a Version from no text.
  if (const std::string v = UpdateManager::installVersion(); !v.empty())
    LuaHost::installVersion = QZ::Framework::Version(v);
  if (const std::string v = UpdateManager::assetVersion(); !v.empty())
    LuaHost::assetVersion = QZ::Framework::Version(v);
  // The order is fixed: load the main script, bind the SDK bridge, then call the main function, so
  // the bridge is there when that function runs. The two callbacks are looked up last because the
  // main function may define them.
  if (!host->StartMain()) throw std::runtime_error("\"Main.lua\" could not run (see the log)");
  _InitializeOstrel();
  host->CallMain();
  _luaUpdate = host->GetFunction("OnUpdate");
  _luaLowMemoryFunction = host->GetFunction("OnLowMemory");
}

void Game::_InitializeOstrel() {
  std::shared_ptr<AndroidOstrel> bridge;
  try {
    bridge = AndroidOstrel::Create(SDK_AGENT_CLASS_NAME);
  } catch (const std::exception& e) {
    // A bridge that can't be created doesn't end the boot: the exception is logged, nothing is
    // bound, and _InitializeLua carries on with CallMain.
    Common::LogException(e);
    return;
  }
  if (auto* host = LuaHost::instance()) host->BindNativeSdk(bridge);
}

void Game::_HideStartupCover() {
  // Stopped before the image and label it reports to are dropped.
  if (_startupProgress) _startupProgress->Stop();
  if (auto* cover = _startupCoverObject.get()) engine::Destroy(cover);
  _startupCoverObject = nullptr;
  _progressImage = nullptr;
  _progressText = nullptr;
  _descriptionText = nullptr;
  // Mirrors the condition under which _ShowStartupCover opened the containers. They are unloaded
  // after Destroy was called on the cover, and the null tests allow a call when none was opened.
  if (!ResourceManager::isEditor) {
    if (auto* bundle = _startupAssetBundle1.get()) bundle->Unload(true);
    if (auto* bundle = _startupAssetBundle2.get()) bundle->Unload(true);
    _startupAssetBundle1 = nullptr;
    _startupAssetBundle2 = nullptr;
  }
}
