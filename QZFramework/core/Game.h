#pragma once
// QZ::Framework::Game: base of the entry component; owns the process-wide "application is
// quitting" flag that list components read to skip their destroy callbacks at shutdown.
#include "engine/core/Engine.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

class Game : public engine::Behaviour {
 public:
  static bool quitting() { return s().quitting; }
  static void set_quitting(bool value) { s().quitting = value; }

  // Once set it stays set while the engine lives (on a device: for the rest of the process).
  void OnApplicationQuit() override { s().quitting = true; }

 private:
  // Engine-owned (engine::EngineOwned): a new engine starts with the flag clear.
  struct State {
    bool quitting = false;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
