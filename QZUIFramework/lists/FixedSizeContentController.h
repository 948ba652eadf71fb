#pragma once
// FixedSizeContentController: the layout of items that all have the first template's size, in rows
// of m_BatchCapacity items (columns for horizontal lists); FixedSize_Static: every item has a
// window (made in the window pass after a change), empty slots (placeholders) none.
//
// Static list: Add/Insert always use template 0; AddEmpty/InsertEmpty add placeholders that get
// a window only through ChangeAt; SetEmptyAt turns a shown item back into a placeholder without a
// re-layout; GetWndBase outside [0, count) logs "<index + 1>(lua) out of Range". The window pass
// re-places every window, so windows behind an insertion or removal move to their new slots.
// ChangeAt(index, prefab), SetAllEmpty and GetFocusIndex are unsupported.
#include <vector>

#include "QZUIFramework/lists/AContentController.h"

namespace QZ::Framework::ScrollList {

class FixedSizeContentController : public AContentController {
 public:
  void UpdateSettings() override;
  void Initialize() override;
  engine::Vector2 GetWndLogicStart(int32_t index) override;
  engine::Vector2 GetWndLogicEnd(int32_t index) override;
  engine::Vector2 GetWndLogicCenter(int32_t index) override;
  void LateUpdate() override;
  int32_t count() const override { return m_Count; }
  int32_t batchCapacity() const { return m_BatchCapacity; }

  virtual void CheckDirty() {}
  virtual void ClearDirty() = 0;
  virtual void UpdateBatchCapacity();
  virtual void UpdateContentSize();

 protected:
  engine::Vector2 _logicWndSize() const;
  void SetupPosition(RAID wnd, int32_t index) const;
  void SetupName(RAID wnd, int32_t index) const;

  engine::Vector2 m_WndSize;
  int32_t m_BatchCapacity = 1;
  int32_t m_Count = 0;
};

class FixedSize_Static : public FixedSizeContentController {
 public:
  void ClearDirty() override;
  void Add(int32_t prefabId) override;
  void AddEmpty(int32_t count) override;
  void RemoveAt(int32_t index) override;
  void ChangeAt(int32_t index) override;
  using AContentController::ChangeAt;
  void Insert(int32_t index, int32_t prefabId) override;
  void InsertEmpty(int32_t index) override;
  void RemoveAll() override;
  void SetEmptyAt(int32_t index) override;
  RAID GetWndBase(int32_t index) override;
  void GetMaxRange(int32_t& start, int32_t& end) override;
  void ReleaseAllWnds() override;
  int32_t IndexOfWnd(RAID wnd) const override;

 private:
  struct Slot {
    RAID wnd{RAID::NULL_ID};
    bool placeholder = false;
  };
  void Release(Slot& slot);
  std::vector<Slot> m_Wnds;
};

}  // namespace QZ::Framework::ScrollList
