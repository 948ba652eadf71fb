/*
 * Places equal-size items by arithmetic on their index, so no positions are stored. Data calls
 * edit the slot list and mostly just mark the list dirty; LateUpdate then re-reads the settings
 * and runs ClearDirty. That pass works out the row capacity, the content size and the windows in
 * this order, since each step needs the results before it. A slot's place in the vector is its
 * index, so windows behind an insertion or removal move when the pass places them again.
 */
#include "QZUIFramework/lists/FixedSizeContentController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "QZUIFramework/lists/ListMath.h"
#include "QZUIFramework/lists/TemplateRect.h"
#include "QZUIFramework/lists/UIScrollList.h"
#include "engine/core/Log.h"

namespace QZ::Framework::ScrollList {

using engine::Vector2;

void FixedSizeContentController::UpdateSettings() {
  m_WndSize = TemplateRectSize(m_List->prefab());
  if (engine::RectTransform* content = m_List->content()) {
    const Vector2 corner = AnchorCorner(m_List->anchor());
    content->set_pivot(corner);
    content->set_anchorMin(corner);
    content->set_anchorMax(corner);
  }
  UpdateLogicPadding();
}

void FixedSizeContentController::Initialize() {
  UpdateBatchCapacity();
  engine::RectTransform* content = m_List->content();
  const Vector2 corner = AnchorCorner(m_List->anchor());
  // With the pivot and both anchors on one corner, sizeDelta is the content's real size, which
  // UpdateContentSize relies on.
  content->set_pivot(corner);
  content->set_anchorMin(corner);
  content->set_anchorMax(corner);
  content->set_anchoredPosition({0, 0});
  UpdateContentSize();
}

// Logic space has x across a row and y along the scroll direction, so a horizontal list swaps the
// axes on the way in and again on the way out.
Vector2 FixedSizeContentController::_logicWndSize() const {
  return m_List->isVertical() ? m_WndSize : Swap(m_WndSize);
}

void FixedSizeContentController::UpdateBatchCapacity() {
  int32_t b;
  if (m_List->isLayoutByViewportSize()) {
    const Vector2 V = RectSize(m_List->viewport());
    const Vector2 ps = m_List->paddingStart(), pe = m_List->paddingEnd(), g = m_List->interval();
    const int axis = m_List->isVertical() ? 0 : 1;
    const double denominator = static_cast<double>(At(m_WndSize, axis)) + At(g, axis);
    // n items need n sizes but only n - 1 gaps, so one gap is added to the room before dividing.
    // Viewport 320, padding 10 + 10, size 90 and gap 10 give 310 / 100 = 3.1, so 3 per row.
    const double value =
        (static_cast<double>(At(V, axis)) - At(ps, axis) - At(pe, axis) + At(g, axis)) /
        denominator;
    // A zero or non-finite denominator gives one item per row.
    b = denominator != 0 && std::isfinite(value) ? static_cast<int32_t>(std::floor(value)) : 1;
  } else {
    b = m_List->isVertical() ? m_List->gridLimit().x : m_List->gridLimit().y;
  }
  // A viewport narrower than one item, or a limit of 0, would give 0, and the capacity is used as
  // a divisor.
  m_BatchCapacity = std::max(b, 1);
}

Vector2 FixedSizeContentController::GetWndLogicStart(int32_t index) {
  const Vector2 s = _logicWndSize(), g = logicInterval();
  // With 3 per row, index 7 is column 1, row 2; at size 100 x 40, gap 10 x 5 and no padding it
  // starts at (110, 90).
  const int32_t column = index % m_BatchCapacity, row = index / m_BatchCapacity;
  const Vector2 p{m_LogicPaddingStart.x + (g.x + s.x) * static_cast<float>(column),
                  m_LogicPaddingStart.y + (g.y + s.y) * static_cast<float>(row)};
  return m_List->isVertical() ? p : Swap(p);
}

Vector2 FixedSizeContentController::GetWndLogicEnd(int32_t index) {
  // The start is already swapped back to real axes, so the unswapped window size is added.
  return GetWndLogicStart(index) + m_WndSize;
}

Vector2 FixedSizeContentController::GetWndLogicCenter(int32_t index) {
  return GetWndLogicStart(index) + m_WndSize * 0.5f;
}

void FixedSizeContentController::UpdateContentSize() {
  const Vector2 s = _logicWndSize(), g = logicInterval();
  float main = m_LogicPaddingStart.y + m_LogicPaddingEnd.y;
  float cross = m_LogicPaddingStart.x + m_LogicPaddingEnd.x;
  if (m_Count > 0) {
    const int32_t b = m_BatchCapacity;
    // Rounds up: 7 items at 3 per row give 9 / 3 = 3 rows.
    const int32_t rows = (m_Count + b - 1) / b;
    if (m_Count > b) {
      main += s.y * static_cast<float>(rows) + g.y * static_cast<float>(rows - 1);
      cross += s.x * static_cast<float>(b) + g.x * static_cast<float>(b - 1);
    } else {
      // A single row is only as wide as its items: 2 of width 100 with gap 10 take 210, whatever
      // the capacity.
      main += s.y;
      cross += s.x * static_cast<float>(m_Count) + g.x * static_cast<float>(m_Count - 1);
    }
  }
  m_List->content()->set_sizeDelta(m_List->isVertical() ? Vector2{cross, main}
                                                        : Vector2{main, cross});
}

void FixedSizeContentController::SetupPosition(RAID wnd, int32_t index) const {
  PlaceWnd(wnd, const_cast<FixedSizeContentController*>(this)->GetWndLogicStart(index));
}

void FixedSizeContentController::SetupName(RAID wnd, int32_t index) const {
  const engine::Template* prefab = m_List->prefab();
  NameWnd(wnd, (prefab ? prefab->name() : std::string()) + "#" + std::to_string(index + 1));
}

void FixedSizeContentController::LateUpdate() {
  // The hook runs before the test so that a subclass can still raise the flag for this pass.
  CheckDirty();
  if (!m_DirtyFlag) return;
  UpdateSettings();
  ClearDirty();
  m_DirtyFlag = false;
}

// ---- static -------------------------------------------------------------------------------------

void FixedSize_Static::ClearDirty() {
  UpdateBatchCapacity();
  UpdateContentSize();
  for (int32_t i = 0; i < m_Count; ++i) {
    Slot& slot = m_Wnds[i];
    if (slot.placeholder) continue;
    // Slots that already have a window keep it and are only placed and named again.
    if (slot.wnd.IsNull()) {
      slot.wnd = NewWnd(0);
      QueueShow(slot.wnd);
    }
    SetupPosition(slot.wnd, i);
    SetupName(slot.wnd, i);
  }
  // Queued windows wait until the loop has given every window its position and name.
  ShowPending();
}

void FixedSize_Static::Release(Slot& slot) {
  if (!slot.placeholder && !slot.wnd.IsNull()) FreeWnd(slot.wnd);
  // The null id makes a second release do nothing and lets the next pass fill the slot again.
  slot.wnd = RAID(RAID::NULL_ID);
}

void FixedSize_Static::Add(int32_t) {
  m_Wnds.push_back({});
  ++m_Count;
  SetDirty();
}

void FixedSize_Static::AddEmpty(int32_t count) {
  // Also protects the cast below, where a negative count would become a huge size.
  if (count <= 0) return;
  m_Wnds.insert(m_Wnds.end(), static_cast<size_t>(count), Slot{RAID(RAID::NULL_ID), true});
  m_Count += count;
  SetDirty();
}

void FixedSize_Static::Insert(int32_t index, int32_t) {
  // An index equal to the count is valid and appends.
  if (index < 0 || index > m_Count) return;
  m_Wnds.insert(m_Wnds.begin() + index, Slot{});
  ++m_Count;
  SetDirty();
}

void FixedSize_Static::InsertEmpty(int32_t index) {
  if (index < 0 || index > m_Count) return;
  m_Wnds.insert(m_Wnds.begin() + index, Slot{RAID(RAID::NULL_ID), true});
  ++m_Count;
  SetDirty();
}

void FixedSize_Static::ChangeAt(int32_t index) {
  if (index < 0 || index >= m_Count) return;
  Slot& slot = m_Wnds[index];
  // Placeholders already take up room in the layout, so the new window can be placed at once
  // without a dirty pass.
  if (slot.placeholder) {
    slot.placeholder = false;
    slot.wnd = NewWnd(0);
    SetupPosition(slot.wnd, index);
    SetupName(slot.wnd, index);
  }
  // An item added but not yet through a pass has no window; ClearDirty will make and queue it.
  if (!slot.wnd.IsNull()) ShowData(index, slot.wnd);
}

void FixedSize_Static::SetEmptyAt(int32_t index) {
  if (index < 0 || index >= m_Count) return;
  Release(m_Wnds[index]);
  // Set after Release, which skips placeholders and would otherwise keep the window.
  m_Wnds[index].placeholder = true;
}

void FixedSize_Static::RemoveAt(int32_t index) {
  if (index < 0 || index >= m_Count) return;
  Release(m_Wnds[index]);
  m_Wnds.erase(m_Wnds.begin() + index);
  --m_Count;
  SetDirty();
}

void FixedSize_Static::RemoveAll() {
  if (m_Count == 0) return;
  for (Slot& slot : m_Wnds) Release(slot);
  m_Wnds.clear();
  m_Count = 0;
  SetDirty();
}

RAID FixedSize_Static::GetWndBase(int32_t index) {
  if (index < 0 || index >= m_Count) {
    engine::Debug::LogError(std::to_string(static_cast<int64_t>(index) + 1) + "(lua) out of Range");
    return RAID(RAID::NULL_ID);
  }
  const Slot& slot = m_Wnds[index];
  // Null is also the answer for a valid item still waiting for its window.
  return slot.placeholder ? RAID(RAID::NULL_ID) : slot.wnd;
}

void FixedSize_Static::GetMaxRange(int32_t& start, int32_t& end) {
  start = 0;
  end = m_Count;
}

int32_t FixedSize_Static::IndexOfWnd(RAID wnd) const {
  for (size_t i = 0; i < m_Wnds.size(); ++i)
    if (!m_Wnds[i].placeholder && m_Wnds[i].wnd == wnd) return static_cast<int32_t>(i);
  return -1;
}

void FixedSize_Static::ReleaseAllWnds() {
  // Slots and count stay, so a later dirty pass can take new windows for the same items.
  for (Slot& slot : m_Wnds) Release(slot);
}

}  // namespace QZ::Framework::ScrollList
