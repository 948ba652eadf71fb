#pragma once
// The Lua face of the UI manager and of instance windows. Call after qz::lua::OpenExports (and the
// callback types); calling it twice adds nothing new.
//
//   QZ.Framework.UIManager           Init([action]), LoadWnd(name, path, onInit, onDestroy, onShow,
//                                    onHide) -> id, SetLanguage(code [, onComplete]);
//                                    openWaitingProcess, closeWaitingProcess (read/write)
//   QZ.Framework.WndInstanceManager  (create) LoadWnd(path, init [, parent]) -> id
namespace qz::lua {

class LuaState;

void ExportUIManagerTypes(LuaState& state);

}  // namespace qz::lua
