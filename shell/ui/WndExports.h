#pragma once
// The Lua face of windows: the window operations of WndManipulator, and the binding's nil callbacks
// announced to the framework (ScriptCallback::SetNoOp for the widget signatures). Call after
// qz::lua::OpenExports (and the callback types); calling it twice adds nothing new.
//
//   QZ.Framework.WndManipulator   ShowWindow(wndId), HideWindow(wndId), __Destroy(wndId),
//                                 GetSubWnd(wndId, nodeId, name) -> node id
//
// These four are the window-level rows of the manipulator; the rest of WndManipulator joins the
// same class table when it is written (move these there then).
namespace qz::lua {

class LuaState;

void ExportWindowTypes(LuaState& state);

}  // namespace qz::lua
