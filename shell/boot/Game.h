#pragma once
// Game: the entry component of the first scene. It owns the shell's process-wide state and starts
// the boot sequence before its first frame.
#include "QZFramework/core/Game.h"
#include "engine/scene/Routine.h"

class Game : public QZ::Framework::Game {
 public:
  // The running entry component; set as the first action of the start routine, never cleared.
  static Game* instance() { return _instance.get(); }

  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine _StartRoutine();

  static inline engine::Ref<Game> _instance;
};
