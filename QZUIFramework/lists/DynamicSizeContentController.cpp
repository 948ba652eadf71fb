/*
 * Lays out items of differing main-axis size in rows of equal capacity and keeps windows just for
 * a span of items around the viewport. Data operations edit the parallel arrays m_Heights and
 * m_PrefabIndexes and mark the layout dirty. LateUpdate then computes positions, finds the span
 * from the content's offset, takes or frees windows for the difference, places them and runs the
 * show callbacks last. The window in slot i of m_VisibleWnds belongs to item m_VisibleStartIndex +
 * i, so an operation that shifts items has to shift the span or the slots as well.
 */
#include "QZUIFramework/lists/DynamicSizeContentController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "QZUIFramework/lists/ListMath.h"
#include "QZUIFramework/lists/TemplateRect.h"
#include "QZUIFramework/lists/UIScrollList.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/windows/WndPool.h"

namespace QZ::Framework::ScrollList {

using engine::Vector2;

namespace {
const RAID kNone{RAID::NULL_ID};
}

void DynamicSizeContentController::UpdateSettings() {
  UpdateLogicPadding();
  UpdateBatchCapacity();
}

void DynamicSizeContentController::UpdateBatchCapacity() {
  int32_t b;
  const bool vertical = m_List->isVertical();
  if (m_List->isLayoutByViewportSize()) {
    const auto& prefabs = m_List->prefabs();
    const Vector2 size = TemplateRectSize(prefabs.empty() ? nullptr : prefabs.front().get());
    const Vector2 V = RectSize(m_List->viewport());
    m_LogicWndWidth = vertical ? size.x : size.y;
    const float W = vertical ? V.x : V.y;
    const float g = vertical ? m_List->interval().x : m_List->interval().y;
    const float denominator = g + m_LogicWndWidth;
    // n items need n widths and n - 1 gaps, so n is at most (g + W) / (g + width). With W 320,
    // width 100 and g 10 that is 330 / 110 = 3.
    const float value = (g + W) / denominator;
    // A zero or non-finite denominator gives one item per row.
    b = denominator != 0 && std::isfinite(value) ? static_cast<int32_t>(std::floor(value)) : 1;
  } else {
    b = vertical ? m_List->gridLimit().x : m_List->gridLimit().y;
  }
  // The capacity is a divisor in the row arithmetic, so it must not be 0.
  b = std::max(b, 1);
  // This runs in every late update, so an unchanged capacity must not cause a new layout.
  if (b != m_BatchCapacity) {
    m_BatchCapacity = b;
    m_DirtyFlag = true;
  }
}

// The size along the scroll axis, read from sizeDelta; 0 when the id has no window or no rect
// transform.
float DynamicSizeContentController::MainSize(RAID id) const {
  const WndBase* wnd = WndPool::Get(id);
  engine::RectTransform* rt = wnd ? wnd->rectTransform() : nullptr;
  if (!rt) return 0;
  return m_List->isVertical() ? rt->sizeDelta().y : rt->sizeDelta().x;
}

// Borrows a window of the prefab, lets the proxy's calcSize size it for the item, and hands it
// back. Without that callback the window's present size counts. No window gives 0.
float DynamicSizeContentController::Measure(int32_t index, int32_t prefabIndex) {
  const RAID wnd = NewWnd(prefabIndex);
  if (wnd.IsNull()) return 0;
  UIScrollListProxy* proxy = m_List->proxy();
  if (proxy && IsCallbackSet(proxy->calcSize)) proxy->calcSize(index, wnd);
  FreeWnd(wnd);
  // The record stays valid in the pool, so its size is read after it went back.
  return MainSize(wnd);
}

void DynamicSizeContentController::UpdatePositionsAndContentSize() {
  const int32_t b = m_BatchCapacity;
  const Vector2 g = logicInterval(), P0 = m_LogicPaddingStart, P1 = m_LogicPaddingEnd;
  // Rounds up, so a partly filled last row counts: 7 items at 3 per row give (7 + 2) / 3 = 3 rows.
  const int32_t rows = (m_Count + b - 1) / b;
  m_RowHeights.assign(static_cast<size_t>(rows), 0.0f);
  // A row is as high as its highest item, which keeps rows from overlapping.
  for (int32_t i = 0; i < m_Count; ++i)
    m_RowHeights[i / b] = std::max(m_RowHeights[i / b], m_Heights[i]);
  m_RowStarts.resize(static_cast<size_t>(rows));
  // With a start padding of 10, row heights 50 and 80 and a gap of 5, the rows start at 10 and 65.
  float y = P0.y;
  for (int32_t r = 0; r < rows; ++r) {
    m_RowStarts[r] = y;
    y += m_RowHeights[r] + g.y;
  }
  m_ColumnStarts.resize(static_cast<size_t>(b));
  for (int32_t c = 0; c < b; ++c)
    m_ColumnStarts[c] = P0.x + (m_LogicWndWidth + g.x) * static_cast<float>(c);
  m_Positions.resize(static_cast<size_t>(m_Count));
  for (int32_t i = 0; i < m_Count; ++i)
    m_Positions[i] = {m_ColumnStarts[i % b], m_RowStarts[i / b]};
  // Built from the last row's start, not from y, which already includes a gap after that row.
  const float main =
      rows == 0 ? P0.y + P1.y : m_RowStarts[rows - 1] + m_RowHeights[rows - 1] + P1.y;
  // Counts the columns in use and takes off the gap after the last one: 2 items of width 100 with
  // gap 10 and no padding give 110 * 2 - 10 = 210.
  const float cross =
      P0.x + P1.x + (m_LogicWndWidth + g.x) * static_cast<float>(std::min(b, m_Count)) - g.x;
  m_List->content()->set_sizeDelta(m_List->isVertical() ? Vector2{cross, main}
                                                        : Vector2{main, cross});
}

// Returns the half-open range of item indices that should have windows. It reads m_Positions by
// row, so the layout must match m_Count and m_BatchCapacity; LateUpdate sees to that by laying out
// first when dirty.
std::pair<int32_t, int32_t> DynamicSizeContentController::CalcVisibleSpan() const {
  if (m_Count == 0) return {0, 0};
  const int main = m_List->isVertical() ? 1 : 0;
  engine::RectTransform* content = m_List->content();
  const float C = At(RectSize(content), main);
  const float V = At(RectSize(m_List->viewport()), main);
  // Content shorter than the viewport fits whole, so the scroll offset does not matter.
  if (C < V) return {0, m_Count};
  // Multiplying by layoutDir makes the offset negative once the list has scrolled inwards, so f is
  // the distance scrolled. Content pulled past its start has a positive q and counts as not
  // scrolled.
  const float q = At(Mul(content->anchoredPosition(), m_List->layoutDir()), main);
  const float f = q > 0 ? 0 : -q;
  const int32_t b = m_BatchCapacity;
  const int32_t rows = (m_Count + b - 1) / b;
  // The first row whose start is not before `limit`, from row `from` on (row starts never fall).
  auto firstRowFrom = [&](int32_t from, float limit) {
    int32_t lo = from, hi = rows;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (m_Positions[static_cast<size_t>(mid) * b].y < limit) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  const int32_t r0 = firstRowFrom(0, f);
  if (r0 == rows) return {m_Count - 1, m_Count};
  // One row back, since the row before r0 starts ahead of f but may reach into view. With rows at
  // 0, 100, 200 and 300, f 150 and V 100, r0 is 2 and r1 is 3, so rows 1 and 2 get windows.
  const int32_t start = std::max(0, (r0 - 1) * b);
  const int32_t r1 = firstRowFrom(r0, f + V);
  // The product can pass the item count when the last row is partly filled: 3 rows of 3 give 9 for
  // 7 items, and the next line cuts it to 7.
  const int64_t end = static_cast<int64_t>(r1) * b;
  return {start, static_cast<int32_t>(std::min<int64_t>(m_Count, end))};
}

// Brings the held windows from the old span to the new one and queues new windows for showing. A
// moved start rebuilds the slots, because their offsets change; with the same start, windows are
// just freed or added at the end.
void DynamicSizeContentController::ApplySpanChange(int32_t newStart, int32_t newEnd) {
  const int32_t s = m_VisibleStartIndex, e = m_VisibleEndIndex;
  const int32_t n = newEnd - newStart;
  if (newStart != s) {
    m_VisibleWndsSwap.clear();
    m_VisibleWndsSwap.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t k = newStart; k < newEnd && k < m_Count; ++k) {
      RAID wnd = kNone;
      if (k >= s && k < e && static_cast<size_t>(k - s) < m_VisibleWnds.size()) {
        wnd = m_VisibleWnds[k - s];
        // Marks the window as carried over, so the freeing loop below skips it. From span 2..6 to
        // 4..8, items 4 and 5 keep their windows, 6 and 7 get new ones, and those of 2 and 3 are
        // freed.
        m_VisibleWnds[k - s] = kNone;
      }
      if (wnd.IsNull()) {
        wnd = NewWnd(m_PrefabIndexes[k]);
        QueueShow(wnd);
      }
      m_VisibleWndsSwap.push_back(wnd);
    }
    for (RAID wnd : m_VisibleWnds)
      if (!wnd.IsNull()) FreeWnd(wnd);
    m_VisibleWnds.clear();
    // Trades the buffers, so the emptied one keeps its capacity for the next rebuild.
    std::swap(m_VisibleWnds, m_VisibleWndsSwap);
  } else if (newEnd == e) {
    // nothing moved
  } else if (newEnd < e) {
    const size_t keep = static_cast<size_t>(std::max(n, 0));
    for (size_t i = keep; i < m_VisibleWnds.size(); ++i)
      if (!m_VisibleWnds[i].IsNull()) FreeWnd(m_VisibleWnds[i]);
    if (m_VisibleWnds.size() > keep) m_VisibleWnds.resize(keep);
  } else {
    for (int32_t k = e; k < newEnd && k < m_Count; ++k) {
      const RAID wnd = NewWnd(m_PrefabIndexes[k]);
      QueueShow(wnd);
      m_VisibleWnds.push_back(wnd);
    }
  }
  m_VisibleStartIndex = newStart;
  // Taken from the slots really held, so the span and m_VisibleWnds agree even if a loop stopped
  // at m_Count.
  m_VisibleEndIndex = newStart + static_cast<int32_t>(m_VisibleWnds.size());
}

// Fills empty slots and sets position and name of the windows in the span. It needs
// m_PrefabIndexes and m_Positions up to date, so it runs after the layout and the span change.
void DynamicSizeContentController::SetupWnds() {
  const Vector2 dir = m_List->layoutDir();
  const bool vertical = m_List->isVertical();
  for (int32_t k = m_VisibleStartIndex; k < m_VisibleEndIndex; ++k) {
    const size_t slot = static_cast<size_t>(k - m_VisibleStartIndex);
    if (slot >= m_VisibleWnds.size() || k >= m_Count ||
        static_cast<size_t>(k) >= m_Positions.size())
      break;
    RAID wnd = m_VisibleWnds[slot];
    if (wnd.IsNull()) {  // an empty slot left by Insert or a template change
      wnd = NewWnd(m_PrefabIndexes[k]);
      m_VisibleWnds[slot] = wnd;
      QueueShow(wnd);
    }
    WndBase* record = WndPool::Get(wnd);
    engine::RectTransform* rt = record ? record->rectTransform() : nullptr;
    if (!rt) continue;
    // Positions are stored with y as the main axis, so a horizontal list swaps them back before
    // layoutDir sets the signs.
    const Vector2 logic = vertical ? m_Positions[k] : Swap(m_Positions[k]);
    rt->set_anchoredPosition(Mul(logic, dir));
    // Names count from one: item 0 is "1".
    NameWnd(wnd, std::to_string(k + 1));
  }
}

void DynamicSizeContentController::LateUpdate() {
  UpdateBatchCapacity();
  // Remembered before the flag is cleared, because SetupWnds must also run when the layout changed
  // but the span did not.
  const bool layout = m_DirtyFlag;
  if (layout) UpdatePositionsAndContentSize();
  // Cleared before any show callback runs, so a change a callback makes is laid out next time.
  m_DirtyFlag = false;
  const auto [start, end] = CalcVisibleSpan();
  // Compared before ApplySpanChange overwrites the old span.
  const bool moved = start != m_VisibleStartIndex || end != m_VisibleEndIndex;
  ApplySpanChange(start, end);
  if (layout || moved) SetupWnds();
  ShowPending();
}

int32_t DynamicSizeContentController::IndexOfWnd(RAID wnd) const {
  for (size_t slot = 0; slot < m_VisibleWnds.size(); ++slot)
    if (m_VisibleWnds[slot] == wnd) return m_VisibleStartIndex + static_cast<int32_t>(slot);
  return -1;
}

// ---- data ---------------------------------------------------------------------------------------

void DynamicSizeContentController::Add(int32_t prefabIndex) {
  // Measured before the count grows, so calcSize gets the index the item is about to have.
  const float h = Measure(m_Count, prefabIndex);
  m_Heights.push_back(h);
  m_PrefabIndexes.push_back(prefabIndex);
  ++m_Count;
  SetDirty();
}

void DynamicSizeContentController::Insert(int32_t index, int32_t prefabIndex) {
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > m_Count) return;
  // An item put in front of the span, or right at its start, pushes the held windows up by one:
  // inserting at 4 turns span 4..8 into 5..9, and the next late update decides whether item 4
  // needs a window.
  if (index <= m_VisibleStartIndex) {
    ++m_VisibleStartIndex;
    ++m_VisibleEndIndex;
  } else if (index < m_VisibleEndIndex) {
    // The empty slot keeps later windows matched to their shifted items; the next window pass
    // fills it.
    m_VisibleWnds.insert(m_VisibleWnds.begin() + (index - m_VisibleStartIndex), kNone);
    ++m_VisibleEndIndex;
  }
  const float h = Measure(index, prefabIndex);
  m_Heights.insert(m_Heights.begin() + index, h);
  m_PrefabIndexes.insert(m_PrefabIndexes.begin() + index, prefabIndex);
  ++m_Count;
  SetDirty();
}

void DynamicSizeContentController::ChangeAt(int32_t index) {
  if (index < 0 || index >= m_Count) return;
  if (!InSpan(index)) {
    const float h = Measure(index, m_PrefabIndexes[index]);
    // No window shows this item, so an unchanged size leaves nothing to lay out.
    if (Approximately(h, m_Heights[index])) return;
    m_Heights[index] = h;
  } else {
    const RAID wnd = m_VisibleWnds[index - m_VisibleStartIndex];
    if (!wnd.IsNull()) {
      // The show callback may resize the window, so its size is read afterwards.
      ShowData(index, wnd);
      // Read under the window's index after the callback (which may have changed the list).
      if (const int32_t now = IndexOfWnd(wnd); now >= 0) m_Heights[now] = MainSize(wnd);
    }
  }
  SetDirty();
}

void DynamicSizeContentController::ChangeAt(int32_t index, int32_t prefabIndex) {
  if (index < 0 || index >= m_Count) return;
  if (prefabIndex == m_PrefabIndexes[index]) {
    ChangeAt(index);
    return;
  }
  m_PrefabIndexes[index] = prefabIndex;
  const float h = Measure(index, prefabIndex);
  if (Approximately(h, m_Heights[index])) return;
  m_Heights[index] = h;
  if (InSpan(index)) {
    // A reference, so that clearing it empties the slot itself. The slot stays in place to keep
    // its neighbours matched, and the next pass fills it from the new prefab.
    RAID& wnd = m_VisibleWnds[index - m_VisibleStartIndex];
    if (!wnd.IsNull()) FreeWnd(wnd);
    wnd = kNone;
  }
  SetDirty();
}

void DynamicSizeContentController::RemoveAt(int32_t index) {
  if (index < 0 || index >= m_Count) return;
  if (InSpan(index)) {
    const auto slot = m_VisibleWnds.begin() + (index - m_VisibleStartIndex);
    if (!slot->IsNull()) FreeWnd(*slot);
    // Later windows move down one slot just as their items move down one index: removing 5 from
    // span 4..8 leaves 4..7, and the window of item 6 now stands for item 5.
    m_VisibleWnds.erase(slot);
    --m_VisibleEndIndex;
  } else if (index < m_VisibleStartIndex) {
    // In front of the span: it shifts, or windows would show their neighbours' data.
    --m_VisibleStartIndex;
    --m_VisibleEndIndex;
  }
  m_Heights.erase(m_Heights.begin() + index);
  m_PrefabIndexes.erase(m_PrefabIndexes.begin() + index);
  --m_Count;
  SetDirty();
}

void DynamicSizeContentController::RemoveAll() {
  if (m_Count == 0) return;
  m_VisibleStartIndex = m_VisibleEndIndex = 0;
  for (RAID wnd : m_VisibleWnds)
    if (!wnd.IsNull()) FreeWnd(wnd);
  m_VisibleWnds.clear();
  m_Heights.clear();
  m_PrefabIndexes.clear();
  m_Positions.clear();
  m_Count = 0;
  SetDirty();
}

// Empties the slots but leaves the span and the records as they are, so GetWndBase gives the null
// id for them afterwards.
void DynamicSizeContentController::ReleaseAllWnds() {
  for (RAID& wnd : m_VisibleWnds) {
    if (!wnd.IsNull()) FreeWnd(wnd);
    wnd = kNone;
  }
}

RAID DynamicSizeContentController::GetWndBase(int32_t index) {
  if (!InSpan(index) || static_cast<size_t>(index - m_VisibleStartIndex) >= m_VisibleWnds.size())
    return kNone;
  return m_VisibleWnds[index - m_VisibleStartIndex];
}

void DynamicSizeContentController::GetMaxRange(int32_t& start, int32_t& end) {
  start = m_VisibleStartIndex;
  end = m_VisibleEndIndex;
}

Vector2 DynamicSizeContentController::GetWndLogicStart(int32_t index) {
  // Pending changes are laid out first, or the position would be that of the old data. This is a
  // full pass, so it can also take windows and run show callbacks.
  if (m_DirtyFlag) LateUpdate();
  if (index < 0 || index >= static_cast<int32_t>(m_Positions.size())) return {};
  return m_List->isVertical() ? m_Positions[index] : Swap(m_Positions[index]);
}

Vector2 DynamicSizeContentController::GetWndLogicEnd(int32_t index) {
  // Fetched before the bounds check and the height, because it may run a late update whose
  // callbacks change the list.
  const Vector2 start = GetWndLogicStart(index);
  if (index < 0 || index >= m_Count) return start;
  // The item's own height, not that of its row, so a low item ends before its row does.
  const Vector2 size{m_LogicWndWidth, m_Heights[index]};
  return start + (m_List->isVertical() ? size : Swap(size));
}

Vector2 DynamicSizeContentController::GetWndLogicCenter(int32_t index) {
  const Vector2 start = GetWndLogicStart(index);
  // Halfway between the corners: start (0, 100) and end (200, 160) give (100, 130).
  return start + (GetWndLogicEnd(index) - start) * 0.5f;
}

}  // namespace QZ::Framework::ScrollList
