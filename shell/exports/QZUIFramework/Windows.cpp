// The scripts' windows: the UI manager and instance windows (QZUIFramework/windows/); the window
// manipulators are in Manipulators.cpp beside this file. Window callbacks go to the framework as
// they are; a script's nil arrives as the delegate's no-op, which the framework counts as not set
// (IsCallbackSet).
#include <memory>
#include <string>

#include "QZUIFramework/windows/UIManager.h"
#include "QZUIFramework/windows/WndInstanceManager.h"
#include "QZUtility/log/Common.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

void OpenUIManipulators(LuaState& state);  // Manipulators.cpp

namespace {
using QZ::Framework::UIManager;
using QZ::Framework::WndInstanceManager;
using Action = engine::Delegate<void()>;
using WaitingProcess = UIManager::WaitingProcess;

/*# QZ.Framework.UIManager.Init([action]) — the UI's one-time set-up (the boot runs it); action() once
    the layer roots exist. A second call logs a warning and does nothing more. A failure (no
    "UICamera", no "UICanvas", bad "Data/cfgjson/resolution") is logged. */
void Init(Action action) {
  const engine::Task<> task = UIManager::Init(std::move(action));
  task.ContinueWith([task] {
    if (task.IsFaulted()) QZ::Framework::Common::LogException(task.Exception());
  });
}

/*# QZ.Framework.UIManager.LoadWnd(name, path [, onInit, onDestroy, onShow, onHide]) -> id — declares a
    top window (nothing loads before its first ShowWindow); -1 when the name is taken. The first call
    also requests the black-border window. */
int32_t LoadWnd(std::string name, std::string path, Action onInit, Action onDestroy, Action onShow,
                Action onHide) {
  return UIManager::LoadWnd(std::move(name), std::move(path), std::move(onInit),
                            std::move(onDestroy), std::move(onShow), std::move(onHide));
}

/*# QZ.Framework.UIManager.openWaitingProcess / closeWaitingProcess (read/write) — called with a
    window's name when its load starts without finishing at once / when that load delivered its
    instance. nil clears. */
WaitingProcess GetOpenWaiting() { return UIManager::openWaitingProcess; }
void SetOpenWaiting(WaitingProcess process) { UIManager::openWaitingProcess = std::move(process); }
WaitingProcess GetCloseWaiting() { return UIManager::closeWaitingProcess; }
void SetCloseWaiting(WaitingProcess process) {
  UIManager::closeWaitingProcess = std::move(process);
}

/*# QZ.Framework.WndInstanceManager() / .New() (create), manager:LoadWnd(path, init [, parent]) -> id —
    declares an instance window under the Front layer root, or under `parent` (a transform) when
    given; -1 for an empty path or a full pool. */
int32_t InstanceLoadWnd(const WndInstanceManager& manager, lua_State* L, std::string path,
                        Action init, VarArgs rest) {
  if (rest.count == 0) return manager.LoadWnd(std::move(path), std::move(init));
  engine::Transform* parent = nullptr;
  if (!detail::IsNil(L, rest.first)) {
    if (!Stack<engine::Transform*>::check(L, rest.first)) {
      lua_pushfstring(L, "bad argument #%d to 'LoadWnd' (Transform expected, got %s)", rest.first,
                      luaL_typename(L, rest.first));
      detail::RaiseMessage(L);
    }
    parent = Stack<engine::Transform*>::get(L, rest.first);
  }
  return manager.LoadWnd(std::move(path), std::move(init), parent);
}
}  // namespace

void OpenUIWindows(LuaState& state) {
  /*# QZ.Framework.UIManager (static): Init, LoadWnd, openWaitingProcess, closeWaitingProcess (above);
      SetLanguage(code [, onComplete]) — switches the static texts' language once localised texts
      exist; until then only calls onComplete(). */
  state.Class<UIManager>("QZ.Framework.UIManager")
      .Function<&Init>("Init")
      .Function<&LoadWnd>("LoadWnd")
      .Function<&UIManager::SetLanguage>("SetLanguage")
      .StaticProperty<&GetOpenWaiting, &SetOpenWaiting>("openWaitingProcess")
      .StaticProperty<&GetCloseWaiting, &SetCloseWaiting>("closeWaitingProcess")
      .Seal();

  state.Class<WndInstanceManager>("QZ.Framework.WndInstanceManager")
      .Constructor<>()
      .Method<&InstanceLoadWnd>("LoadWnd")
      .Seal();

  OpenUIManipulators(state);
}

}  // namespace qz::lua
