#pragma once
// The module registry: an ordered list of modules initialised one after another and reset together.
// - Initialize awaits each module's _InitializeAsync in list order; the first failure (a thrown
//   exception, a failed task, an empty task or a null module) ends the walk and fails the returned
//   task with it, and the modules behind it are not initialised.
// - The list must not change while Initialize or Reset walks it: a module added meanwhile fails the
//   walk with std::logic_error at its next step.
// - Reset calls _Reset in list order and lets an exception propagate (the rest are not reset).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Task.h"

namespace QZ::Framework {

class AModuleBase {
 public:
  virtual ~AModuleBase() = default;

 protected:
  friend class ModuleManager;
  virtual engine::Task<> _InitializeAsync() = 0;
  virtual void _Reset() = 0;
};

class ModuleManager {
 public:
  static void AddModule(std::shared_ptr<AModuleBase> module);
  static engine::Task<> Initialize();
  static void Reset();

 private:
  struct State {  // reset when an engine goes (engine::EngineOwned)
    std::vector<std::shared_ptr<AModuleBase>> moduleList;
    uint64_t listVersion = 0;
  };
  static State& state();
};

}  // namespace QZ::Framework
