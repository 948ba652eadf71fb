#pragma once
// What the shell exports to scripts on top of the binding's own lists (lua-binding/exports/): the
// framework and shell classes that exist today. Call after qz::lua::OpenExports (the classes here
// name bases registered there); calling it twice adds nothing new.
//
//   QZ.Framework.LuaGameConfig     SetQualityLevel, SetQualityLevelPanelVisible,
//                                  GetQualityLevelNames, GetCurrentQualityLevelName; wndTimeout (rw)
//   QZ.Framework.EditorUtil        Pause (does nothing)
//   QZ.Framework.ResourceManager   see ShellExports.cpp
//   QZ.Framework.JsonManager       Load
//   QZ.Framework.Preloader (create) see ShellExports.cpp
//   QZ.Framework.ILuaSwitchCaller  type only (the base of LuaSwitchCaller)
//   LuaSwitchCaller (global)       LuaSwitchCaller(fn) / .New(fn); CallLuaFunction({a, b})
namespace qz::lua {

class LuaState;

void OpenShellExports(LuaState& state);

}  // namespace qz::lua
