#pragma once
// QZ::Framework::Game: base of the entry component; owns the process-wide "application is
// quitting" flag that list components read to skip their destroy callbacks at shutdown.
#include "engine/scene/Component.h"

namespace QZ::Framework {

class Game : public engine::Behaviour {
 public:
  static bool quitting() { return s_quitting; }
  static void set_quitting(bool value) { s_quitting = value; }

  // Once set it stays set for the rest of the process.
  void OnApplicationQuit() override { s_quitting = true; }

 private:
  static inline bool s_quitting = false;
};

}  // namespace QZ::Framework
