#pragma once
// UIScrollListAllocator: the item windows of one scroll list, pooled per item template.
//
// - New(prefabIndex): the last window given back for that template (activated when inactive), or
//   a new one: the template instantiated under the root (the list's content), bound to a window
//   record of WndPool (named after the template, complete) and shown. An index outside the
//   templates throws std::out_of_range. A template that is missing gives RAID -1 and the error
//   "UIList.itemTemplate is null" (once per pool).
// - Free(id): back to its template's pool; its object stays active until PostLateUpdate, so a
//   window freed and taken again in one frame never goes inactive. A window this pool did not make
//   logs "Free wnd error: wnd is not belong to any prefab pool"; one already idle is ignored.
// - PostLateUpdate (the list's last step each frame): deactivates idle windows, only when an
//   active window came back since the last pass.
// - FreeAll (the list's destruction, and the destructor): every idle window's record goes back to
//   WndPool. Windows held elsewhere at that moment are not touched (the list hands its
//   controller's windows back first).
// Ids are RAIDs of WndPool; a held id whose record died (freed from outside) is skipped.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/ui/RectTransform.h"
#include "support/RAID.h"

namespace QZ::Framework {

class UIScrollListAllocator {
 public:
  UIScrollListAllocator(std::vector<engine::Ref<engine::Template>> prefabs,
                        engine::RectTransform* root);
  ~UIScrollListAllocator();
  UIScrollListAllocator(const UIScrollListAllocator&) = delete;
  UIScrollListAllocator& operator=(const UIScrollListAllocator&) = delete;

  RAID New(int32_t prefabIndex);
  void Free(RAID wnd);
  int32_t GetPrefabIndex(RAID wnd) const;
  void PostLateUpdate();
  void FreeAll();

  int32_t prefabCount() const { return static_cast<int32_t>(m_Prefabs.size()); }
  const engine::Template* prefab(int32_t index) const;
  // Windows made so far (held and idle), and idle ones of a template: for tests and benchmarks.
  int32_t createdCount() const { return static_cast<int32_t>(m_Wnd2PrefabIndex.size()); }
  int32_t idleCount(int32_t prefabIndex) const;

 private:
  struct Record {
    int32_t prefabIndex = 0;
    bool idle = false;
  };
  std::vector<engine::Ref<engine::Template>> m_Prefabs;
  std::vector<std::vector<RAID>> m_Pools;
  std::unordered_map<int32_t, Record> m_Wnd2PrefabIndex;
  engine::Ref<engine::RectTransform> m_Root;
  bool m_HasFreeWnd = false;
  bool m_ReportedMissing = false;
};

}  // namespace QZ::Framework
