#pragma once
// Game: the entry component of the first scene. It owns the shell's process-wide state
// (engine-owned: reset when an engine goes) and runs the boot sequence before its first frame:
// startup cover with its progress bar, the update check (and download), five weighted steps
// (resources, preload, waiting overlay, framework, debug tags), the Lua scripts and the SDK bridge,
// then the cover goes. After that the scripts own the game.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "QZFramework/config/CustomConfig.h"
#include "QZFramework/core/Game.h"
#include "QZFramework/update/UpdateManager.h"
#include "QZUtility/progress/ProgressAgent.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "lua-binding/LuaRef.h"

class AndroidOstrel;

class Game : public QZ::Framework::Game {
 public:
  // ---------------------------------------------------------------------------------------------
  // Constants of the boot (content paths and the status lines shown on the cover).
  // ---------------------------------------------------------------------------------------------
  static constexpr std::string_view SDK_AGENT_CLASS_NAME = "com.qz.player.QZPlayerActivity";
  static constexpr std::string_view PRE_CONFIG_PACKAGE_PATH = "AssetBundle/preconfig.ab";
  static constexpr std::string_view PRE_CONFIG_FILE_NAME = "PreConfig.json";
  static constexpr std::string_view EDITOR_CONFIG_PATH = "Assets/EditorConfig.asset";
  static constexpr std::string_view STARTUP_COVER_PREFAB_NAME = "StartupCover.prefab";
  static const std::string& STARTUP_COVER_PREFAB_PATH();
  static constexpr std::string_view UI_DEFAULT_ASSET_BUNDLE_NAME = "UI/DefaultRes";
  static constexpr std::string_view UI_DEFAULT_ASSET_BUNDLE_FILE = "UI.DefaultRes";
  static constexpr std::string_view UI_COMMON_ASSET_BUNDLE_NAME = "UI/Common";
  static constexpr std::string_view UI_COMMON_ASSET_BUNDLE_FILE = "UI.Common";
  static constexpr std::string_view STARTUP_ASSET_BUNDLE1 = "AssetBundle/startup.startupcover.ab";
  static constexpr std::string_view STARTUP_ASSET_BUNDLE2 = "AssetBundle/startup.ab";
  static constexpr std::string_view DESCRIPTION_CHECK_UPDATE = "检查更新";
  static constexpr std::string_view DESCRIPTION_LOADING = "正在载入文件";
  static constexpr std::string_view DESCRIPTION_FIND_NEW_VERSION = "发现新版本，开始下载";
  static constexpr std::string_view DESCRIPTION_UPDATE_COMPLETE = "更新完成";
  static constexpr std::string_view DESCRIPTION_IS_LATEST_VERSION = "已经是最新版本";
  // A download that failed says so; the boot goes on with the content on the device.
  static constexpr std::string_view DESCRIPTION_UPDATE_FAILED = "更新失败";
  // Shown on the cover when the boot itself fails (the error and its cause go to the log).
  static constexpr std::string_view DESCRIPTION_BOOT_FAILED = "启动失败，请重新启动游戏";

  // The running entry component; set as the first action of the start routine, cleared only when
  // the engine goes (with the rest of the state below, which is engine-owned).
  static Game* instance() { return _instance.get(); }

  // The build's configuration record, authored on the entry component in the first scene.
  QZ::Framework::CustomConfig customConfig;

  void Start() override;
  // Disposes and clears _luaUpdate (a call of it that is running finishes first);
  // _luaLowMemoryFunction is left alone.
  void OnDestroy() override;

  // ---------------------------------------------------------------------------------------------
  // Host settings (the runner sets them before the first scene loads)
  // - hotUpdateUrlOverride: replaces the pre-configuration's "HotUpdateUrl" when not empty.
  // - deviceFrameRate: the target frame rate the boot sets ("60 on devices").
  // - skipUpdateCheck: the update check is skipped as with customConfig.needSkipHotUpdate
  //   (qzgame --test without --hot-update-url).
  // - quitOnBootFailure: a failed boot quits the application with exit code 1 (headless runs);
  //   otherwise the cover stays with its failure line, as on a device.
  // - bootError: the failure of the last boot with its cause, empty while none failed.
  // - bootFinished: the start routine ran to its end (the cover is gone).
  // ---------------------------------------------------------------------------------------------
  static std::string& hotUpdateUrlOverride;
  static int& deviceFrameRate;
  static bool& quitOnBootFailure;
  static bool& skipUpdateCheck;
  // devMode (the runner's --dev): the update check is skipped, the five steps run one after the
  // other without the progress bar's animation, and the 0.1 s wait after a skipped check goes.
  static bool& devMode;
  // Start runs the boot; tests of the component's other duties switch it off.
  static bool& runBootOnStart;
  static const std::string& bootError() { return _bootError; }
  static bool bootFinished() { return _bootFinished; }

  // ---------------------------------------------------------------------------------------------
  // The scripts' per-frame and low-memory functions ("OnUpdate", "OnLowMemory"): empty until the
  // boot looks them up at its end, after "Main"; an empty one makes its handler do nothing.
  // - _OnLuaUpdate: the Lua per-frame call; the boot adds it to Updater::onUpdate after the UI
  //   manager's handlers. Calls _luaUpdate with the scaled frame time in seconds.
  // - _OnLowMemory: called by the engine's low-memory notification. Calls _luaLowMemoryFunction
  //   without arguments.
  // Both call a copy of the reference, so a function that is disposed or replaced during its own
  // call stays alive until that call returns. Lua errors are logged with their traceback.
  // ---------------------------------------------------------------------------------------------
  static qz::lua::LuaFunction& _luaUpdate;
  static qz::lua::LuaFunction& _luaLowMemoryFunction;
  static void _OnLuaUpdate();
  static void _OnLowMemory();

  // The progress text: progress × 100 in 32-bit float with two decimals and "%" (0.5 → "50.00%").
  static std::string FormatProgress(float progress);

  // ---------------------------------------------------------------------------------------------
  // Boot steps, in the order the start routine runs them (public for tests; the routine is the
  // only caller in a game). Each throws on missing or malformed content, which ends the boot.
  // ---------------------------------------------------------------------------------------------
  static void _Prepare();
  static void _ShowStartupCover();
  static engine::Task<> _CheckUpdateAsync();
  static void _OnCheckUpdateStatusFinished(QZ::Framework::UpdateStatus updateStatus);
  static engine::Task<> _InitializeResourceAsync();
  static engine::Task<> _InitializePreloadAsync();
  static engine::Task<> _InitializeWaitingUiAsync();
  static engine::Task<> _InitializeFrameworkAsync();
  static engine::Task<> _InitializeAllowedDebugFlagAsync();
  static void _InitializeLua();
  static void _InitializeOstrel();
  static void _HideStartupCover();
  static void _onProgressChanged(float progress);

  // The cover's pieces (null before _ShowStartupCover and after _HideStartupCover).
  static engine::GameObject* startupCover() { return _startupCoverObject.get(); }
  static engine::Text* descriptionText() { return _descriptionText.get(); }
  static engine::Text* progressText() { return _progressText.get(); }
  static engine::Image* progressImage() { return _progressImage.get(); }
  static QZ::Framework::ProgressAgent* startupProgress() { return _startupProgress.get(); }

 private:
  engine::Task<> _StartAsync();
  static void _Fail(const std::string& what);
  // A hot-update folder whose manifest names another game than the installed content is not used
  // (UpdateManager::RejectUpdateFolder), so a shared save folder never runs a stranger's content.
  static void _RejectOtherGamesUpdate();
  // The one line naming the content the game runs, once the update check has settled it.
  static void _LogContentChoice();
  static void _SetDescription(std::string_view text);
  // Containers opened before the update that it replaced are reopened, so the session never
  // mixes old containers with the new manifest.

  static engine::Ref<Game>& _instance;
  static engine::Ref<engine::AssetBundle>& _startupAssetBundle1;
  static engine::Ref<engine::AssetBundle>& _startupAssetBundle2;
  static engine::Ref<engine::AssetBundle>& _preConfigAssetBundle;
  static engine::Ref<engine::GameObject>& _startupCoverObject;
  static engine::Ref<engine::Image>& _progressImage;
  static engine::Ref<engine::Text>& _progressText;
  static engine::Ref<engine::Text>& _descriptionText;
  static std::unique_ptr<QZ::Framework::ProgressAgent>& _startupProgress;
  static bool& _checkUpdateFinished;
  static bool& _checkUpdateSkipped;
  static bool& _hooksInstalled;
  static std::string& _bootError;
  static bool& _bootFinished;
  engine::Task<> _boot;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    std::string hotUpdateUrlOverride;
    int deviceFrameRate = 60;
    bool quitOnBootFailure = false;
    bool skipUpdateCheck = false;
    bool devMode = false;
    bool runBootOnStart = true;
    qz::lua::LuaFunction _luaUpdate;
    qz::lua::LuaFunction _luaLowMemoryFunction;
    engine::Ref<Game> _instance;
    engine::Ref<engine::AssetBundle> _startupAssetBundle1;
    engine::Ref<engine::AssetBundle> _startupAssetBundle2;
    engine::Ref<engine::AssetBundle> _preConfigAssetBundle;
    engine::Ref<engine::GameObject> _startupCoverObject;
    engine::Ref<engine::Image> _progressImage;
    engine::Ref<engine::Text> _progressText;
    engine::Ref<engine::Text> _descriptionText;
    std::unique_ptr<QZ::Framework::ProgressAgent> _startupProgress;
    bool _checkUpdateFinished = false;
    bool _checkUpdateSkipped = false;
    bool _hooksInstalled = false;
    std::string _bootError;
    bool _bootFinished = false;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};
