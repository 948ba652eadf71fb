/*
 * Hands a text request and its callback straight to ResourceManager::LoadTextAsync; no JSON is
 * parsed on this path.
 */
#include "QZFramework/resources/JsonManager.h"

namespace QZ::Framework {

engine::Task<std::string> JsonManager::Load(std::string path,
                                            engine::Delegate<void(std::string)> loadComplete) {
  return ResourceManager::LoadTextAsync(std::move(path), std::move(loadComplete));
}

}  // namespace QZ::Framework
