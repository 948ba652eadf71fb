#include "shell/boot/Game.h"

#include "QZUtility/log/Common.h"

using QZ::Framework::Common;

void Game::Start() { StartCoroutine(_StartRoutine()); }

void Game::OnDestroy() {}

engine::Routine Game::_StartRoutine() {
  _instance = this;
  Common::Log("Game: entry component started; the boot sequence begins here");
  co_return;
}
