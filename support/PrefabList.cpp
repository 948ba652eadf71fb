/*
 * Turns the authored entry list into a name map on the first lookup, then answers each request
 * from that map, with a warning and null for a miss.
 */
#include "support/PrefabList.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

void PrefabList::BuildDictionary() {
  _isDictionaryBuilt = true;
  const std::string& owner = gameObject()->name();
  for (std::size_t i = 0; i < m_PrefabList.size(); ++i) {
    const PrefabListEntry& entry = m_PrefabList[i];
    if (entry.name.empty() || !entry.prefab) {
      engine::Debug::LogWarning(owner + "上存在空Entry, i = " + std::to_string(i), gameObject());
      continue;
    }
    // try_emplace leaves an existing key alone: for names A, B, A the third entry is reported with
    // i = 2.
    if (!m_PrefabDictionary.try_emplace(entry.name, entry.prefab).second)
      engine::Debug::LogWarning(owner + "上存在重复的Entry, i = " + std::to_string(i),
                                gameObject());
  }
}

engine::Ref<engine::Template> PrefabList::GetPrefab(std::string_view name) {
  if (!_isDictionaryBuilt) BuildDictionary();
  // A template may have been unloaded since the map was built, so a found handle is tested again.
  if (auto it = m_PrefabDictionary.find(name); it != m_PrefabDictionary.end() && it->second)
    return it->second;
  engine::Debug::LogWarning(gameObject()->name() + "上不存在名为" + std::string(name) + "的Prefab",
                            gameObject());
  return nullptr;
}

}  // namespace QZ::Framework
