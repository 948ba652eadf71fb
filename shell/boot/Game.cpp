#include "shell/boot/Game.h"

#include "QZUtility/log/Common.h"
#include "engine/core/Time.h"

using QZ::Framework::Common;

void Game::Start() { StartCoroutine(_StartRoutine()); }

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

engine::Routine Game::_StartRoutine() {
  _instance = this;
  Common::Log("Game: entry component started; the boot sequence begins here");
  co_return;
}
