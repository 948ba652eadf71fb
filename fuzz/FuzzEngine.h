#pragma once
// One engine with its first scene for a whole fuzzing run, log output off.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qzfuzz {

inline engine::Engine& TheEngine() {
  static engine::Engine* e = [] {
    engine::Debug::SetConsoleOutput(false);
    auto* eng = new engine::Engine();
    eng->LoadFirstScene();
    return eng;
  }();
  return *e;
}

}  // namespace qzfuzz
