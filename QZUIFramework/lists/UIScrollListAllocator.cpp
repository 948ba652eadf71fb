/*
 * Hands out a scroll list's item windows and takes them back, using one stack of idle ids per
 * template and a map from id to template and idle flag. New pops a stack and builds a window only
 * when that yields no live one; Free pushes the id back, and PostLateUpdate later hides what is
 * still idle. An id enters a stack only while the map has its record, and the idle flag keeps it
 * from entering twice.
 */
#include "QZUIFramework/lists/UIScrollListAllocator.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "QZUIFramework/windows/WndPool.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

// m_Pools is sized from m_Prefabs, not from the parameter, which is already moved from; this
// relies on m_Prefabs being declared first in the class.
UIScrollListAllocator::UIScrollListAllocator(std::vector<engine::Ref<engine::Template>> prefabs,
                                             engine::RectTransform* root)
    : m_Prefabs(std::move(prefabs)), m_Pools(m_Prefabs.size()), m_Root(root) {}

UIScrollListAllocator::~UIScrollListAllocator() { FreeAll(); }

const engine::Template* UIScrollListAllocator::prefab(int32_t index) const {
  if (index < 0 || index >= prefabCount()) return nullptr;
  return m_Prefabs[index].get();
}

int32_t UIScrollListAllocator::idleCount(int32_t prefabIndex) const {
  if (prefabIndex < 0 || prefabIndex >= prefabCount()) return 0;
  return static_cast<int32_t>(m_Pools[prefabIndex].size());
}

RAID UIScrollListAllocator::New(int32_t prefabIndex) {
  if (prefabIndex < 0 || prefabIndex >= prefabCount())
    throw std::out_of_range("UIScrollListAllocator.New: prefabIndex " +
                            std::to_string(prefabIndex) + " is outside the " +
                            std::to_string(prefabCount()) + " templates");
  std::vector<RAID>& pool = m_Pools[prefabIndex];
  while (!pool.empty()) {
    const RAID id = pool.back();
    pool.pop_back();
    WndBase* wnd = WndPool::Get(id);
    auto it = m_Wnd2PrefabIndex.find(id);
    if (!wnd || !wnd->gameObject()) {  // freed from outside: forget it
      if (it != m_Wnd2PrefabIndex.end()) m_Wnd2PrefabIndex.erase(it);
      continue;
    }
    // Free pushes only ids it found in the map and FreeAll clears both, so a live id popped here
    // has its record.
    it->second.idle = false;
    if (!wnd->gameObject()->activeInHierarchy()) wnd->gameObject()->SetActive(true);
    return id;
  }
  const engine::Template* original = m_Prefabs[prefabIndex].get();
  if (!original || !m_Root) {
    if (!m_ReportedMissing) engine::Debug::LogError("UIList.itemTemplate is null");
    m_ReportedMissing = true;
    return RAID(RAID::NULL_ID);
  }
  engine::GameObject* go = engine::Instantiate(original, m_Root.get());
  const RAID id = WndPool::Alloc();
  WndBase* wnd = WndPool::Get(id);
  // Either half may fail: an object that was made is destroyed and the id given back, before any
  // record is stored.
  if (!go || !wnd) {
    if (go) engine::Destroy(go);
    WndPool::Free(id);
    return RAID(RAID::NULL_ID);
  }
  wnd->Setup(go, original->name());
  wnd->ShowWindow(true);
  m_Wnd2PrefabIndex[id] = Record{prefabIndex, false};
  return id;
}

void UIScrollListAllocator::Free(RAID id) {
  if (id.IsNull()) return;
  auto it = m_Wnd2PrefabIndex.find(id);
  if (it == m_Wnd2PrefabIndex.end()) {
    engine::Debug::LogError("Free wnd error: wnd is not belong to any prefab pool");
    return;
  }
  if (it->second.idle) return;
  it->second.idle = true;
  m_Pools[it->second.prefabIndex].push_back(id);
  const WndBase* wnd = WndPool::Get(id);
  // An object already inactive needs no pass. If New takes the id again first, the flag stays set
  // and the pass just doesn't find it in the stack.
  if (wnd && wnd->gameObject() && wnd->gameObject()->activeSelf()) m_HasFreeWnd = true;
}

int32_t UIScrollListAllocator::GetPrefabIndex(RAID id) const {
  auto it = m_Wnd2PrefabIndex.find(id);
  return it == m_Wnd2PrefabIndex.end() ? -1 : it->second.prefabIndex;
}

void UIScrollListAllocator::PostLateUpdate() {
  if (!m_HasFreeWnd) return;
  m_HasFreeWnd = false;
  for (const std::vector<RAID>& pool : m_Pools)
    for (RAID id : pool)
      if (WndBase* wnd = WndPool::Get(id);
          wnd && wnd->gameObject() && wnd->gameObject()->activeSelf())
        wnd->gameObject()->SetActive(false);
}

// After this, Free on a window still held finds no record and logs its error, so holders must give
// windows back first.
void UIScrollListAllocator::FreeAll() {
  for (const std::vector<RAID>& pool : m_Pools)
    for (RAID id : pool) WndPool::Free(id);
  for (std::vector<RAID>& pool : m_Pools) pool.clear();
  // Held windows stay with their holder; only their bookkeeping goes.
  m_Wnd2PrefabIndex.clear();
  m_HasFreeWnd = false;
}

}  // namespace QZ::Framework
