#pragma once
// GridContainer: the virtualising controller for items of the template's size. Items sit in rows
// of m_RowCapacity along the cross axis; only the rows around the view (the visible rows plus two
// beyond the last) have windows.
//
// - Every late update: capacity and content size, the range [m_RangeStart, m_RangeEnd) from the
//   scroll distance (computed as if the view ended at the content end when scrolled past it), then
//   the windows: items leaving the range give theirs back, items entering get one (shown through
//   onDataShow(i, id, false) and, when enabled, queued for the appearance animation), and a window
//   whose slot changed slides there over 0.3 s (sin-eased; a new target mid-slide starts from the
//   eased position). Nothing needs a dirty flag.
// - Insert/RemoveAt in front of the range shift it, inside it grow or shrink its end; an index
//   outside [0, count] (Insert) or [0, count) (the others) is ignored.
// - GetFocusIndex maps a logic point to an item index clamped to [0, count - 1].
// - Appearance animations start m_OnShowAnimInterval apart, each window showing its first frame
//   until its turn (through the rows of GridAnimation.h).
// - The row search is constant-time (equal rows) and steady frames allocate nothing.
// AddEmpty, ChangeAt(index, prefab), InsertEmpty, SetEmptyAt and SetAllEmpty are unsupported.
#include <vector>

#include "QZUIFramework/lists/AContentController.h"
#include "qz-library-runtime/RefList.h"

namespace QZ::Framework::ScrollList {

class GridContainer : public AContentController {
 public:
  struct Grid {
    RAID wnd{RAID::NULL_ID};
    int32_t prefabIndex = 0;
    bool visible = false;
    float t = 0;
    engine::Vector2 dst, src;
    int32_t namedIndex = -1;  // the index its window is named after, to rename only on change
  };

  GridContainer();

  void Initialize() override;
  void Add(int32_t prefabId) override;
  void RemoveAt(int32_t index) override;
  void ChangeAt(int32_t index) override;
  using AContentController::ChangeAt;
  void Insert(int32_t index, int32_t prefabId) override;
  void RemoveAll() override;
  RAID GetWndBase(int32_t index) override;
  void GetMaxRange(int32_t& start, int32_t& end) override;
  engine::Vector2 GetWndLogicStart(int32_t index) override;
  engine::Vector2 GetWndLogicEnd(int32_t index) override;
  engine::Vector2 GetWndLogicCenter(int32_t index) override;
  int32_t GetFocusIndex(engine::Vector2 logicFocus) override;
  void LateUpdate() override;
  int32_t count() const override { return m_Grids.Count(); }
  void ReleaseAllWnds() override;
  int32_t IndexOfWnd(RAID wnd) const override;
  void OnShown(RAID wnd) override;

  virtual std::pair<int32_t, int32_t> UpdateRange();

  int32_t rowCapacity() const { return m_RowCapacity; }
  const Grid& grid(int32_t index) const { return m_Grids[index]; }
  int32_t queuedAnimations() const { return static_cast<int32_t>(m_GridsAnimationQueue.size()); }

 private:
  void SetLogicPadding();
  void UpdateContentSize();
  void UpdateWnds(int32_t newStart, int32_t newEnd);
  void UpdateAnimation();
  void EnqueueAnimation(RAID wnd);
  void CancelAnimation(RAID wnd);
  void Release(Grid& grid);
  engine::Vector2 Slot(int32_t index) const;
  int32_t SearchBoundaryIndex(int32_t length, float perSize, float interval, float position) const;

  int row = 0, col = 1;
  int32_t m_RangeStart = 0, m_RangeEnd = 0;
  int32_t m_RowCount = 0;
  int32_t m_RowCapacity = 1;
  engine::Vector2 m_Interval;
  engine::Vector2 m_GridSize;
  engine::Vector2 m_ContentSize;
  engine::Vector2 m_PaddingStart, m_PaddingEnd;
  Library::RefList<Grid> m_Grids;
  float m_AnimationTimer = 0;
  std::vector<RAID> m_GridsAnimationQueue;
};

}  // namespace QZ::Framework::ScrollList
