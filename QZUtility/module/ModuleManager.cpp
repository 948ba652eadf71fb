/*
 * Walks the registered modules in order, to initialise them one at a time or to reset them. Each
 * walk notes s_listVersion at its start and compares it at every step, which is how an AddModule
 * in between is noticed.
 */
#include "QZUtility/module/ModuleManager.h"

#include <stdexcept>

namespace QZ::Framework {

namespace {
void CheckUnchanged(uint64_t expected, uint64_t actual, const char* walk) {
  if (expected != actual)
    throw std::logic_error(std::string("ModuleManager: a module was added while ") + walk + " was running");
}
}  // namespace

void ModuleManager::AddModule(std::shared_ptr<AModuleBase> module) {
  _moduleList.push_back(std::move(module));
  ++s_listVersion;
}

engine::Task<> ModuleManager::Initialize() {
  const uint64_t version = s_listVersion;
  for (std::size_t i = 0;; ++i) {
    CheckUnchanged(version, s_listVersion, "Initialize");
    if (i >= _moduleList.size()) break;
    // This copy shares ownership, so the module outlives the suspension whatever happens to the
    // vector meanwhile.
    std::shared_ptr<AModuleBase> module = _moduleList[i];
    if (!module) throw std::invalid_argument("ModuleManager.Initialize: module " + std::to_string(i) + " is null");
    engine::Task<> task = module->_InitializeAsync();
    if (!task.valid())
      throw std::logic_error("ModuleManager.Initialize: module " + std::to_string(i) + " returned no task");
    co_await task;
  }
}

void ModuleManager::Reset() {
  const uint64_t version = s_listVersion;
  for (std::size_t i = 0; i < _moduleList.size(); ++i) {
    CheckUnchanged(version, s_listVersion, "Reset");
    // A null entry is skipped here, whereas Initialize fails on it.
    if (_moduleList[i]) _moduleList[i]->_Reset();
  }
  CheckUnchanged(version, s_listVersion, "Reset");
}

}  // namespace QZ::Framework
