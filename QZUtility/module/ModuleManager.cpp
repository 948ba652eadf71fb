/*
 * Walks the modules in the order they were added, and notices an add during a walk by comparing a
 * version counter with the value read at the start.
 */
#include "QZUtility/module/ModuleManager.h"

#include <stdexcept>

#include "engine/core/Engine.h"

namespace QZ::Framework {

namespace {
void CheckUnchanged(uint64_t expected, uint64_t actual, const char* walk) {
  if (expected != actual)
    throw std::logic_error(std::string("ModuleManager: a module was added while ") + walk +
                           " was running");
}
}  // namespace

ModuleManager::State& ModuleManager::state() { return engine::EngineOwned<State>(); }

void ModuleManager::AddModule(std::shared_ptr<AModuleBase> module) {
  state().moduleList.push_back(std::move(module));
  ++state().listVersion;
}

engine::Task<> ModuleManager::Initialize() {
  const uint64_t version = state().listVersion;
  // The end test comes after the version check: with two modules, if the second adds a third, i =
  // 2 throws before the third is started.
  for (std::size_t i = 0;; ++i) {
    CheckUnchanged(version, state().listVersion, "Initialize");
    if (i >= state().moduleList.size()) break;
    // The copy lives in the coroutine frame, so the module stays alive during the await even if
    // the list goes meanwhile.
    std::shared_ptr<AModuleBase> module = state().moduleList[i];
    if (!module)
      throw std::invalid_argument("ModuleManager.Initialize: module " + std::to_string(i) +
                                  " is null");
    engine::Task<> task = module->_InitializeAsync();
    if (!task.valid())
      throw std::logic_error("ModuleManager.Initialize: module " + std::to_string(i) +
                             " returned no task");
    co_await task;
  }
}

void ModuleManager::Reset() {
  const uint64_t version = state().listVersion;
  for (std::size_t i = 0; i < state().moduleList.size(); ++i) {
    CheckUnchanged(version, state().listVersion, "Reset");
    // A null entry is skipped here, while Initialize fails on it.
    if (state().moduleList[i]) state().moduleList[i]->_Reset();
  }
  CheckUnchanged(version, state().listVersion, "Reset");
}

}  // namespace QZ::Framework
