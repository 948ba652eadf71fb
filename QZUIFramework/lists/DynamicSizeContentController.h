#pragma once
// DynamicSizeContentController: items of individual main-axis size in rows of m_BatchCapacity;
// only the visible span [m_VisibleStartIndex, m_VisibleEndIndex) has windows.
//
// - Each item is measured once when added, inserted or changed: a pooled window of its template
//   is filled by calcSize(index, wndId) and its size read (the row height is the tallest item).
// - The layout pass (positions, content size) runs when dirty; the span is found by bisection over
//   the row starts (the same span as a walk over the rows, zero-height rows included). Content
//   shorter than the viewport shows every item; a view past every row start shows the last item;
//   no items give [0, 0).
// - A span change reuses the windows of items that stay, takes windows for items entering (shown
//   through onDataShow(k, id, false)) and gives back the others; a span moving only at its end
//   touches nothing else. Windows are re-placed whenever the span or the layout changed, and an
//   empty visible slot (after Insert inside the span or a template change) gets a window first.
// - Insert or RemoveAt in front of the span shifts it; inside it a slot is inserted or removed.
// - GetWndLogicStart/End/Center run the late update first when dirty.
// AddEmpty, InsertEmpty, SetEmptyAt, SetAllEmpty and GetFocusIndex are unsupported.
#include <vector>

#include "QZUIFramework/lists/AContentController.h"

namespace QZ::Framework::ScrollList {

class DynamicSizeContentController : public AContentController {
 public:
  void UpdateSettings() override;
  void Add(int32_t prefabId) override;
  void RemoveAt(int32_t index) override;
  void ChangeAt(int32_t index) override;
  void ChangeAt(int32_t index, int32_t prefabId) override;
  void Insert(int32_t index, int32_t prefabId) override;
  void RemoveAll() override;
  RAID GetWndBase(int32_t index) override;
  void GetMaxRange(int32_t& start, int32_t& end) override;
  engine::Vector2 GetWndLogicStart(int32_t index) override;
  engine::Vector2 GetWndLogicEnd(int32_t index) override;
  engine::Vector2 GetWndLogicCenter(int32_t index) override;
  void LateUpdate() override;
  int32_t count() const override { return m_Count; }
  void ReleaseAllWnds() override;
  int32_t IndexOfWnd(RAID wnd) const override;

  void UpdateBatchCapacity();
  int32_t batchCapacity() const { return m_BatchCapacity; }
  // The span the view asks for now (what the late update applies).
  std::pair<int32_t, int32_t> CalcVisibleSpan() const;
  float height(int32_t index) const { return m_Heights[index]; }

 private:
  float Measure(int32_t index, int32_t prefabIndex);
  float MainSize(RAID wnd) const;
  void UpdatePositionsAndContentSize();
  void ApplySpanChange(int32_t newStart, int32_t newEnd);
  void SetupWnds();
  bool InSpan(int32_t index) const {
    return index >= m_VisibleStartIndex && index < m_VisibleEndIndex;
  }

  float m_LogicWndWidth = 0;
  int32_t m_BatchCapacity = 1;
  int32_t m_Count = 0;
  int32_t m_VisibleStartIndex = 0, m_VisibleEndIndex = 0;
  std::vector<RAID> m_VisibleWnds, m_VisibleWndsSwap;
  std::vector<float> m_Heights;
  std::vector<int32_t> m_PrefabIndexes;
  std::vector<engine::Vector2> m_Positions;
  // Scratch of the layout pass, kept between passes.
  std::vector<float> m_RowHeights, m_RowStarts, m_ColumnStarts;
};

}  // namespace QZ::Framework::ScrollList
