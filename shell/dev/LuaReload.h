#pragma once
// LuaReload: runs a changed script again inside the running game's Lua state (the runner's --dev
// mode; the rule is in docs/hot-reload.md).
//
// - Reload(L, module, code, isMain): `code` is compiled under the module's chunk name
//   (LuaHost::ChunkName). It runs in a fresh environment whose reads fall back to the globals;
//   the globals it assigns are committed only when it ran to its end.
//   - A module (isMain false) whose table is in package.loaded (under its name with '.' or '/')
//     keeps that table: every function of the new table replaces the one of the same key in place;
//     other new keys are added, old values stay. An old function's upvalues are joined to the new
//     function's upvalues of the same name (local functions among them take the new code and keep
//     the old state), so module state carries over; a module not loaded yet is only checked.
//   - The main script (isMain) redefines its global functions the same way (upvalues joined with
//     the old global function of the same name).
//   - Then the global OnHotReload(module), when the game has one.
//   - The run is watched like every call into the game's scripts (lua-binding/Watchdog.h).
//   - A compile or run error gives false with the message in `error`; the old code stays in place
//     (the globals a failed run assigned are not committed). An error in OnHotReload gives false
//     too, with the new functions already in place.
// - InstallSourceLoader(L, folder): `require` reads modules from the scripts' source folder first
//   ("A.B" -> folder/A/B.lua, else folder/A.B.lua), so a module first required after an edit gets
//   the edit; other modules go on to the script container.
#include <string>
#include <string_view>

struct lua_State;

namespace QZ::Shell::Dev {

bool Reload(lua_State* L, std::string_view module, const std::string& code, bool isMain,
            std::string& error);
void InstallSourceLoader(lua_State* L, const std::string& folder);

}  // namespace QZ::Shell::Dev
