#pragma once
// UIManager: one-time set-up of the UI, and the scripts' front door to the window system.
//
// Init(action) (asynchronous; exported to Lua, but it runs once):
//   1. camera := the camera of "UICamera"; none: the task fails and nothing below runs.
//   2. UIHierarchy::rootRT := the rect transform of "UICanvas"; none: the error line
//      "UI get root failed.Please set UICanvas in Scenes." is written (a throwing lookup writes
//      "UI get root failed:" + its text) and the scaler step below fails the task.
//   3. RaycastBlocker::eventData := a pointer record of the current event system.
//   4. UIScaler::Init (its failures fail this task: bad or missing resolution rules, no root, a
//      safe area without size); 5. UIHierarchy::Init (the layer roots);
//   6. action (when set); 7. WndManager's five handlers join Updater's five events.
//   A failed Init leaves no layer roots and no handlers behind.
//   A second call logs a warning and returns the first call's task (nothing is built twice).
// LoadWnd: requests the black-border window ("WndHorizontalBlackBorder", under the Front root) on
//   the first call only, then declares the window (WndManager::LoadWnd): its id, or -1.
// StartWaiting / StopWaiting (used by window loads): StartWaiting logs "==========等待转圈：" + name
//   and calls openWaitingProcess; StopWaiting calls closeWaitingProcess and logs nothing. A process
//   that is not set (IsCallbackSet: empty, target gone, or the script no-op) is skipped.
// Main thread only.
#include <string>

#include "QZUIFramework/widgets/UIRoots.h"
#include "engine/core/Delegate.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/input/Camera.h"

namespace QZ::Framework {

class UIManager {
 public:
  using WaitingProcess = engine::Delegate<void(std::string)>;
  using Action = engine::Delegate<void()>;
  static constexpr const char* BLACK_BORDER_PATH = "WndHorizontalBlackBorder";

  static WaitingProcess& openWaitingProcess;
  static WaitingProcess& closeWaitingProcess;

  // The camera of "UICamera" (UIRoots holds it, for the widgets).
  static engine::Camera* camera() { return UIRoots::camera(); }

  static engine::Task<> Init(Action action = {});
  static int LoadWnd(std::string name, std::string path, Action onInit = {}, Action onDestroy = {},
                     Action onShow = {}, Action onHide = {});
  // The static-text language switch (StaticDisplayTranslatorHelper::SetLanguage) once localised
  // texts exist; until then only onComplete is called.
  static void SetLanguage(std::string languageCode, Action onComplete = {});

  static void StartWaiting(const std::string& wndName);
  static void StopWaiting(const std::string& wndName);

  static bool isBlackBorderInit() { return m_IsBlackBorderInit; }

 private:
  static engine::Task<> _InitAsync(Action action, engine::TaskCompletionSource<> done);
  static void InitBlackBorder();

  static engine::Task<>& s_InitTask;
  static bool& m_IsBlackBorderInit;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    WaitingProcess openWaitingProcess;
    WaitingProcess closeWaitingProcess;
    engine::Task<> s_InitTask;
    bool m_IsBlackBorderInit = false;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
