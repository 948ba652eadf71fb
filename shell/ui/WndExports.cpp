// The Lua face of windows (see WndExports.h).
#include "shell/ui/WndExports.h"

#include <stdexcept>
#include <string>

#include "lua-binding/Binding.h"

#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/windows/WndBase.h"
#include "QZUIFramework/windows/WndPool.h"
#include "QZUtility/text/CompositeFormat.h"

namespace qz::lua {

namespace {
using QZ::Framework::RAID;
using QZ::Framework::WndBase;
using QZ::Framework::WndPool;

// The Lua class table only: the manipulator's C++ side is a set of free functions.
struct WndManipulatorWindowOps {};

// Scripts hold ids; a dead one is a script error, raised into Lua with the id.
WndBase& LiveWindow(const char* operation, int32_t wndId) {
  WndBase* wnd = WndPool::Get(wndId);
  if (!wnd) throw std::runtime_error(QZ::Framework::Format("WndManipulator.{0}: WndBase is null. wndId: {1}", operation, wndId));
  return *wnd;
}

/*# QZ.Framework.WndManipulator.ShowWindow(wndId) — shows the window; the first show loads its template
    (with the waiting indicator when the load does not finish at once). A dead id raises an error. */
void ShowWindow(int32_t wndId) { LiveWindow("ShowWindow", wndId).ShowWindow(true); }

/*# QZ.Framework.WndManipulator.HideWindow(wndId) — hides the window (a top window then times out after
    LuaGameConfig.wndTimeout seconds). A dead id raises an error. */
void HideWindow(int32_t wndId) { LiveWindow("HideWindow", wndId).HideWindow(); }

/*# QZ.Framework.WndManipulator.__Destroy(wndId) — frees the window: its objects are destroyed and the
    id dies, without any callback. A dead id does nothing. */
void Destroy(int32_t wndId) { WndPool::Free(wndId); }

/*# QZ.Framework.WndManipulator.GetSubWnd(wndId, nodeId, name) -> node id — the child's node id, -1 when
    the window is dead, not loaded, or has no such child (logged). */
int32_t GetSubWnd(int32_t wndId, int32_t nodeId, std::string name) {
  WndBase* wnd = WndPool::Get(wndId);
  return wnd ? wnd->GetChildNodeId(nodeId, name, QZ::Framework::WndLogLevel::Log).intValue() : RAID::NULL_ID;
}
}  // namespace

void ExportWindowTypes(LuaState& state) {
  // The binding's nil is no callback for the framework (IsCallbackSet).
  QZ::Framework::ScriptCallback<void()>::SetNoOp(Stack<engine::Delegate<void()>>::NoOp());
  QZ::Framework::ScriptCallback<void(bool)>::SetNoOp(Stack<engine::Delegate<void(bool)>>::NoOp());

  state.Class<WndManipulatorWindowOps>("QZ.Framework.WndManipulator")
      .Function<&ShowWindow>("ShowWindow")
      .Function<&HideWindow>("HideWindow")
      .Function<&Destroy>("__Destroy")
      .Function<&GetSubWnd>("GetSubWnd");
}

}  // namespace qz::lua
