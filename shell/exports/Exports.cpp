/*
 * Builds the script API in one Lua state: the sink is wired first, then each part registers its
 * classes in turn, from engine to shell.
 */
#include "shell/exports/Exports.h"

#include <functional>
#include <string>
#include <utility>

#include "QZUtility/log/Common.h"
#include "lua-binding/Sink.h"

namespace qz::lua {

namespace {
void LogError(const std::string& message) { QZ::Framework::Common::LogError(message); }
// Takes the closure by value and moves it on, so its captures are not copied again here.
void RunOnMainThread(std::function<void()> work) {
  QZ::Framework::Common::InvokeInSafeThread(std::move(work));
}
}  // namespace

void OpenExports(LuaState& state) {
  // Takes no state, so a call for another state sets the same three functions again.
  SetSink({&LogError, &QZ::Framework::Common::inSafeThread, &RunOnMainThread});
  RegisterCallbackTypes(state);
  OpenEngineCore(state);
  OpenEngineScene(state);
  OpenEngineMath(state);
  OpenEngineInput(state);
  OpenEnginePhysics2D(state);
  OpenEngineGraphics(state);
  OpenEngineUi(state);
  OpenEngineAssets(state);
  OpenEngineNet(state);
  OpenEngineSkeleton(state);
  OpenEngineRender(state);
  OpenEngineEffects(state);
  OpenEngineAudio(state);
  OpenUtilityLog(state);
  OpenUtilityText(state);
  // Must precede OpenFrameworkResources, which names AModuleBase as ResourceManager's base.
  OpenUtilityModule(state);
  OpenUtilityNet(state);
  OpenFrameworkCore(state);
  OpenFrameworkConfig(state);
  OpenFrameworkResources(state);
  OpenFrameworkUpdate(state);
  OpenFrameworkNet(state);
  OpenFrameworkAudio(state);
  OpenUIWindows(state);
  OpenUIDev(state);
  // Stays after OpenUIWindows, which opens the WndManipulator that the ScrollList_* functions
  // belong to.
  OpenUILists(state);
  OpenUISimpleLists(state);
  OpenUIImages(state);
  OpenShellSdk(state);
  OpenShellDebug(state);
  OpenShellDevice(state);
}

}  // namespace qz::lua
