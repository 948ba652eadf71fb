#pragma once
// Content controllers of the scroll list (UIScrollList.h): which items exist, where they lie in the
// content, which have windows, and how large the content is.
//
// Logic space of a controller: y is always the list's main (scroll) axis, x the cross axis (a
// vertical list's logic space as it is, a horizontal list's with x and y swapped). What a
// controller hands to the list (GetWndLogicStart/End/Center) is in the list's logic space (x
// horizontal, y vertical, from the anchor corner inwards); a window's anchored position is its
// list-logic position times the list's layoutDir (-anchor).
//
// - Data operations (Add, Insert, ChangeAt, RemoveAt, ...) change records and mark the controller
//   dirty; the next late update brings the windows up to date. Out-of-range indices are ignored.
// - An operation a controller does not support throws std::logic_error "当前列表类型不支持<label>"
//   (a Lua error once it crosses).
// - Windows are RAIDs of WndPool taken from and given back to the list's UIScrollListAllocator;
//   ReleaseAllWnds hands every held window back without callbacks (the list's destruction).
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "support/RAID.h"

namespace QZ::Framework {
class UIScrollList;
}

namespace QZ::Framework::ScrollList {

class AContentController {
 public:
  virtual ~AContentController() = default;

  void Bind(UIScrollList* list);
  void SetDirty() { m_DirtyFlag = true; }
  bool dirty() const { return m_DirtyFlag; }
  engine::Vector2 logicInterval() const;

  virtual void UpdateSettings();
  virtual void Initialize() {}
  virtual void Refresh() {}
  virtual void Add(int32_t prefabId) = 0;
  virtual void AddEmpty(int32_t count);
  virtual void RemoveAt(int32_t index) = 0;
  virtual void ChangeAt(int32_t index) = 0;
  virtual void ChangeAt(int32_t index, int32_t prefabId);
  virtual void Insert(int32_t index, int32_t prefabId) = 0;
  virtual void InsertEmpty(int32_t index);
  virtual void RemoveAll() = 0;
  virtual void SetEmptyAt(int32_t index);
  virtual void SetAllEmpty();
  virtual RAID GetWndBase(int32_t index) = 0;
  virtual void GetMaxRange(int32_t& start, int32_t& end) = 0;
  virtual engine::Vector2 GetWndLogicStart(int32_t index) = 0;
  virtual engine::Vector2 GetWndLogicEnd(int32_t index) = 0;
  virtual engine::Vector2 GetWndLogicCenter(int32_t index) = 0;
  virtual int32_t GetFocusIndex(engine::Vector2 logicPosition);
  virtual void Update() {}
  virtual void LateUpdate() {}
  // Items held, and handing every held window back to the pool (no callbacks).
  virtual int32_t count() const = 0;
  virtual void ReleaseAllWnds() = 0;

 protected:
  [[noreturn]] static void Unsupported(const char* label);
  RAID NewWnd(int32_t prefabId);
  void FreeWnd(RAID wnd);
  // onDataShow(index, id, false) through the proxy, when set.
  void ShowData(int32_t index, RAID wnd);
  // Window passes take their new windows first and show them after (ShowPending), each under the
  // index it has then (IndexOfWnd; -1 when it went meanwhile), so a show callback that changes
  // the list finds the controller consistent and no window is shown under a stale index.
  void QueueShow(RAID wnd) { m_PendingShows.push_back(wnd); }
  void ShowPending();
  virtual int32_t IndexOfWnd(RAID wnd) const = 0;
  // Called by ShowPending after a window was shown (the grid queues its animation).
  virtual void OnShown(RAID) {}
  // Pivot, anchors and anchored position of a window placed at a list-logic position.
  void PlaceWnd(RAID wnd, engine::Vector2 listLogic) const;
  static void NameWnd(RAID wnd, const std::string& name);
  // Recomputes the logic paddings; true when one changed.
  bool UpdateLogicPadding();

  engine::Vector2 m_LogicPaddingStart;
  engine::Vector2 m_LogicPaddingEnd;
  UIScrollList* m_List = nullptr;
  bool m_DirtyFlag = false;

 private:
  std::vector<RAID> m_PendingShows, m_Showing;
};

}  // namespace QZ::Framework::ScrollList
