/*
 * Scrolls a grid of equal-size items, keeping windows only for the rows around the viewport and
 * sliding them when their slots move. Data calls edit m_Grids and keep the range [m_RangeStart,
 * m_RangeEnd) on the same windows, but leave the layout to LateUpdate. That runs without a dirty
 * check and goes from content size to range to windows to appearance animations; the order matters
 * because the range needs the row capacity and content size, and the windows need both. OnShown
 * and ChangeAt fill the animation queue, which UpdateAnimation empties one window at a time.
 */
#include "QZUIFramework/lists/GridContainer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "QZUIFramework/lists/GridAnimation.h"
#include "QZUIFramework/lists/ListMath.h"
#include "QZUIFramework/lists/TemplateRect.h"
#include "QZUIFramework/lists/UIScrollList.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/core/Time.h"

namespace QZ::Framework::ScrollList {

using engine::Vector2;

namespace {
constexpr float kSlideSeconds = 0.3f;
constexpr float kHalfPi = 1.57079632679f;
}  // namespace

GridContainer::GridContainer() : m_Grids(32) {}

void GridContainer::Initialize() {
  // Axis numbers for At(): row is the axis across a row (x in a vertical list), col the axis it
  // scrolls along.
  row = m_List->isVertical() ? 0 : 1;
  col = 1 - row;
  m_GridSize = TemplateRectSize(m_List->prefab());
}

void GridContainer::SetLogicPadding() {
  const Vector2 ps = m_List->paddingStart(), pe = m_List->paddingEnd();
  // Slots are measured from the anchored corner, so an anchor of 1 swaps the paddings of that
  // axis: left 5 and right 20 give a start padding of 20.
  const Vector2 a = m_List->anchor();
  // paddingStart = (left, bottom), paddingEnd = (right, top).
  m_PaddingStart.x = a.x == 1 ? pe.x : ps.x;
  m_PaddingEnd.x = a.x == 1 ? ps.x : pe.x;
  m_PaddingStart.y = a.y == 1 ? pe.y : ps.y;
  m_PaddingEnd.y = a.y == 1 ? ps.y : pe.y;
}

void GridContainer::UpdateContentSize() {
  m_Interval = m_List->interval();
  SetLogicPadding();
  const Vector2 V = RectSize(m_List->viewport());
  const Vector2 s = m_GridSize, g = m_Interval, P0 = m_PaddingStart, P1 = m_PaddingEnd;
  int32_t b;
  if (m_List->isLayoutByViewportSize()) {
    const float denominator = At(s, row) + At(g, row);
    const float value = (At(V, row) - (At(P0, row) + At(P1, row)) + At(g, row)) / denominator;
    b = denominator != 0 && std::isfinite(value) ? static_cast<int32_t>(std::floor(value)) : 1;
  } else {
    b = m_List->gridLimit()[row];
  }
  m_RowCapacity = std::max(1, b);
  b = m_RowCapacity;
  const int32_t n = m_Grids.Count();
  Vector2 size = P0 + P1;
  if (n > b) {
    m_RowCount = (n + b - 1) / b;
    At(size, row) += (At(s, row) + At(g, row)) * static_cast<float>(b);
    At(size, col) += (At(s, col) + At(g, col)) * static_cast<float>(m_RowCount);
    // Both axes counted a gap behind the last item, and this takes it off again: 3 columns of 80
    // with gap 10 are 3 * 90 - 10 = 260.
    size = size - g;
  } else if (n > 0) {
    At(size, row) += (At(s, row) + At(g, row)) * static_cast<float>(n) - At(g, row);
    At(size, col) += At(s, col);
  }
  m_ContentSize = size;
  engine::RectTransform* content = m_List->content();
  // Runs on every late update, so the size is written only when it differs.
  if (content->sizeDelta() != size) content->set_sizeDelta(size);
}

int32_t GridContainer::SearchBoundaryIndex(int32_t length, float perSize, float interval,
                                           float position) const {
  const float step = perSize + interval;
  // The negated test also catches a NaN step, and nothing is divided by zero below.
  if (!(step > 0) || position <= step) return 0;
  // Past the last row the result is length, one more than the last row index.
  if (position > step * static_cast<float>(length)) return length;
  // The row k with step * k < position <= step * (k + 1): rows are equal, so it is computed, and
  // the rounding of the division corrected, in constant time wherever the view is.
  int64_t k = static_cast<int64_t>(std::ceil(position / step)) - 1;
  // With a step of 100, position 250 gives row 2, while 200 gives row 1: a position exactly on a
  // border belongs to the row before it.
  k = std::clamp<int64_t>(k, 0, length);
  while (k > 0 && step * static_cast<float>(k) >= position) --k;
  while (k < length && step * static_cast<float>(k + 1) < position) ++k;
  return static_cast<int32_t>(k);
}

std::pair<int32_t, int32_t> GridContainer::UpdateRange() {
  engine::RectTransform* content = m_List->content();
  const float f = At(content->anchoredPosition(), col) * At(m_List->anchor(), col);
  const float V = At(RectSize(m_List->viewport()), col);
  const float C = At(RectSize(content), col);
  float e = f + V, start;
  // Scrolled past the end, the view is pulled back onto the content: content 1000, viewport 300
  // and offset 800 give 700 to 1000 instead of 800 to 1100.
  if (e > C) {
    start = C - V;
    e = C;
  } else {
    start = f;
  }
  const float s = At(m_GridSize, col), g = At(m_Interval, col);
  const int32_t r0 = SearchBoundaryIndex(m_RowCount, s, g, std::max(start, 0.0f));
  // A negative start comes from short content or from pulling beyond the beginning. The end is
  // then moved by the same amount, so the range still spans a full viewport: start -100 and end
  // 200 search 0 and 300.
  const int32_t r1 = SearchBoundaryIndex(m_RowCount, s, g, start < 0 ? e - start : e);
  const int32_t n = m_Grids.Count();
  const int64_t b = m_RowCapacity;
  return {static_cast<int32_t>(std::max<int64_t>(0, r0 * b)),
          static_cast<int32_t>(std::min<int64_t>(n, (static_cast<int64_t>(r1) + 2) * b))};
}

// The result has no direction yet; UpdateWnds multiplies by layoutDir when it places the window.
Vector2 GridContainer::Slot(int32_t i) const {
  Vector2 T;
  At(T, row) = At(m_PaddingStart, row) +
               (At(m_GridSize, row) + At(m_Interval, row)) * static_cast<float>(i % m_RowCapacity);
  At(T, col) = At(m_PaddingStart, col) +
               (At(m_GridSize, col) + At(m_Interval, col)) * static_cast<float>(i / m_RowCapacity);
  return T;
}

void GridContainer::Release(Grid& grid) {
  if (!grid.wnd.IsNull()) {
    // Must come before the window is given back, or the queue would later play the animation on a
    // window this item no longer owns.
    if (m_List->enableOnShowAnim()) CancelAnimation(grid.wnd);
    FreeWnd(grid.wnd);
  }
  grid.visible = false;
  grid.wnd = RAID(RAID::NULL_ID);
  grid.t = 0;
  grid.namedIndex = -1;
}

void GridContainer::UpdateWnds(int32_t newStart, int32_t newEnd) {
  const int32_t n = m_Grids.Count();
  // Windows leaving the range are given back before the loop below asks for new ones.
  for (int32_t i = std::max(0, m_RangeStart); i < std::min(m_RangeEnd, n); ++i)
    if (i < newStart || i >= newEnd) Release(m_Grids[i]);
  m_RangeStart = newStart;
  m_RangeEnd = newEnd;
  if (newStart >= newEnd) return;
  const float dt = engine::Time::deltaTime();
  const Vector2 corner = AnchorCorner(m_List->anchor());
  const Vector2 dir = m_List->layoutDir();
  const engine::Template* prefab = m_List->prefab();
  for (int32_t i = newStart; i < newEnd; ++i) {
    const Vector2 T = Slot(i);
    bool place = false;
    if (Grid& grid = m_Grids[i]; !grid.visible) {
      const RAID wnd = NewWnd(grid.prefabIndex);
      grid.visible = true;
      grid.wnd = wnd;
      // t runs from 0 to 1 over a slide; starting at 1 with equal ends puts an entering window
      // straight into its slot.
      grid.t = 1;
      grid.src = grid.dst = T;
      grid.namedIndex = -1;
      place = true;
      QueueShow(wnd);
    } else if (!Approximately(grid.dst, T)) {
      const float k = std::sin(grid.t * kHalfPi);
      grid.src = grid.src * (1 - k) + grid.dst * k;
      grid.dst = T;
      grid.t = 0;
    }
    Grid& g = m_Grids[i];
    if (g.t < 1) {
      // A frame of 0.03 s adds 0.1, so a slide takes ten such frames; the cap stops a long frame
      // from overshooting.
      g.t = std::min(1.0f, g.t + dt / kSlideSeconds);
      place = true;
    }
    if (g.wnd.IsNull()) continue;
    WndBase* wnd = WndPool::Get(g.wnd);
    engine::RectTransform* rt = wnd ? wnd->rectTransform() : nullptr;
    if (!rt) continue;
    // The comparison also catches resting windows whose position or layout direction was changed
    // elsewhere.
    if (place || rt->anchoredPosition() != Mul(g.dst, dir)) {
      const Vector2 p = g.src * (1 - g.t) + g.dst * g.t;
      rt->set_anchorMin(corner);
      rt->set_anchorMax(corner);
      rt->set_pivot(corner);
      rt->set_anchoredPosition(Mul(p, dir));
    }
    // The name is built only when the index changed, as after an insertion in front of the item.
    if (g.namedIndex != i) {
      g.namedIndex = i;
      NameWnd(g.wnd, (prefab ? prefab->name() : std::string()) + "#" + std::to_string(i + 1));
    }
  }
  ShowPending();
}

int32_t GridContainer::IndexOfWnd(RAID wnd) const {
  for (int32_t i = std::max(0, m_RangeStart); i < std::min(m_RangeEnd, m_Grids.Count()); ++i)
    if (m_Grids[i].wnd == wnd) return i;
  return -1;
}

void GridContainer::OnShown(RAID wnd) {
  if (m_List->enableOnShowAnim() && !wnd.IsNull()) EnqueueAnimation(wnd);
}

void GridContainer::LateUpdate() {
  row = m_List->isVertical() ? 0 : 1;
  col = 1 - row;
  UpdateContentSize();
  const auto [start, end] = UpdateRange();
  UpdateWnds(start, end);
  UpdateAnimation();
}

// ---- appearance animation -----------------------------------------------------------------------

void GridContainer::UpdateAnimation() {
  if (!m_List->enableOnShowAnim()) return;
  const float dt = engine::Time::deltaTime();
  // The timer spaces the starts; until it runs out, queued windows wait.
  if (m_AnimationTimer > dt) {
    m_AnimationTimer -= dt;
    return;
  }
  if (m_GridsAnimationQueue.empty()) {
    // With nothing waiting the timer is cleared, so the next window queued starts without a delay.
    m_AnimationTimer = 0;
    return;
  }
  // The time left over is carried on to keep the average pace: interval 0.1, timer 0.01 and a
  // frame of 0.016 give 0.094.
  m_AnimationTimer = m_List->onShowAnimInterval() + m_AnimationTimer - dt;
  const RAID wnd = m_GridsAnimationQueue.front();
  m_GridsAnimationQueue.erase(m_GridsAnimationQueue.begin());
  if (wnd.IsNull()) return;
  const GridAnimationRows& rows = GetGridAnimationRows();
  const std::string& path = m_List->onShowAnimPath();
  const std::string& name = m_List->onShowAnimName();
  // The window has already left the queue, so one without the clip uses up its turn.
  if (!rows.hasClip || !rows.hasClip(wnd, 0, path, name)) return;
  if (rows.playAndCallbackEnd) rows.playAndCallbackEnd(wnd, 0, path, name);
  if (rows.sample) rows.sample(wnd, 0, path);
}

void GridContainer::EnqueueAnimation(RAID wnd) {
  const GridAnimationRows& rows = GetGridAnimationRows();
  const std::string& path = m_List->onShowAnimPath();
  const std::string& name = m_List->onShowAnimName();
  // Checked first: sampling a clip the animation lacks would abort the window pass.
  if (rows.hasClip && rows.sampleAt && rows.hasClip(wnd, 0, path, name))
    rows.sampleAt(wnd, 0, path, name, 0);
  // Keeps one entry per window; queueing it again moves it to the back.
  std::erase(m_GridsAnimationQueue, wnd);
  m_GridsAnimationQueue.push_back(wnd);
}

void GridContainer::CancelAnimation(RAID wnd) {
  std::erase(m_GridsAnimationQueue, wnd);
  const GridAnimationRows& rows = GetGridAnimationRows();
  if (rows.stop) rows.stop(wnd, 0, m_List->onShowAnimPath());
}

// ---- data ---------------------------------------------------------------------------------------

void GridContainer::Add(int32_t prefabId) { m_Grids.Add().prefabIndex = prefabId; }

void GridContainer::Insert(int32_t index, int32_t prefabId) {
  if (index < 0 || index > m_Grids.Count()) return;
  Grid grid;
  grid.prefabIndex = prefabId;
  m_Grids.Insert(index, grid);
  // An insertion in front moves the range with its windows: [6, 21) becomes [7, 22). Otherwise the
  // last window would fall outside the range, and UpdateWnds would not release it when it scrolls
  // away.
  if (index < m_RangeStart) {
    ++m_RangeStart;
    ++m_RangeEnd;
  } else if (index < m_RangeEnd) {
    // Inside the range the new item has no window yet; UpdateWnds gives it one if it is still in
    // view.
    ++m_RangeEnd;
  }
}

void GridContainer::RemoveAt(int32_t index) {
  if (index < 0 || index >= m_Grids.Count()) return;
  // Released first, as the grid entry holds the window id that is needed to give it back.
  Release(m_Grids[index]);
  m_Grids.RemoveAt(index);
  if (index < m_RangeStart) {
    --m_RangeStart;
    --m_RangeEnd;
  } else if (index < m_RangeEnd) {
    --m_RangeEnd;
  }
}

void GridContainer::ChangeAt(int32_t index) {
  // Items outside the range have no window to refresh; they are shown when they scroll in.
  if (index < m_RangeStart || index >= m_RangeEnd || index >= m_Grids.Count()) return;
  const RAID wnd = m_Grids[index].wnd;
  if (wnd.IsNull()) return;
  ShowData(index, wnd);
  if (m_List->enableOnShowAnim()) EnqueueAnimation(wnd);
}

void GridContainer::RemoveAll() {
  for (int32_t i = 0; i < m_Grids.Count(); ++i)
    if (!m_Grids[i].wnd.IsNull()) FreeWnd(m_Grids[i].wnd);
  m_Grids.Clear(false);
  // An empty range keeps the next UpdateWnds from releasing by old indexes.
  m_RangeStart = m_RangeEnd = 0;
  if (m_List->enableOnShowAnim()) {
    m_GridsAnimationQueue.clear();
    m_AnimationTimer = 0;
  }
}

void GridContainer::ReleaseAllWnds() {
  for (int32_t i = 0; i < m_Grids.Count(); ++i) {
    Grid& grid = m_Grids[i];
    if (!grid.wnd.IsNull()) FreeWnd(grid.wnd);
    grid.wnd = RAID(RAID::NULL_ID);
    // Items and range stay; clearing visible makes the next UpdateWnds take a new window for each
    // item in view, without a slide.
    grid.visible = false;
  }
  m_GridsAnimationQueue.clear();
}

RAID GridContainer::GetWndBase(int32_t index) {
  if (index < 0 || index >= m_Grids.Count()) return RAID(RAID::NULL_ID);
  return m_Grids[index].wnd;
}

void GridContainer::GetMaxRange(int32_t& start, int32_t& end) {
  start = m_RangeStart;
  end = m_RangeEnd;
}

// These give the slot an item belongs in, not where its window is during a slide.
Vector2 GridContainer::GetWndLogicStart(int32_t index) { return Slot(index); }
Vector2 GridContainer::GetWndLogicEnd(int32_t index) { return Slot(index) + m_GridSize; }
Vector2 GridContainer::GetWndLogicCenter(int32_t index) { return Slot(index) + m_GridSize * 0.5f; }

int32_t GridContainer::GetFocusIndex(Vector2 logicFocus) {
  const int32_t n = m_Grids.Count();
  Vector2 v = logicFocus - m_PaddingStart;
  // A point in the start padding counts as the first row or column.
  v = {std::max(v.x, 0.0f), std::max(v.y, 0.0f)};
  const float stepRow = At(m_GridSize, row) + At(m_Interval, row);
  const float stepCol = At(m_GridSize, col) + At(m_Interval, col);
  const int64_t k = stepRow > 0 ? static_cast<int64_t>(std::floor(At(v, row) / stepRow)) : 0;
  const int64_t r = stepCol > 0 ? static_cast<int64_t>(std::floor(At(v, col) / stepCol)) : 0;
  // With steps of 90 and 50 and 3 per row, the point (200, 120) of a vertical list gives 2 + 2 * 3
  // = 8; a gap belongs to the item before it.
  const int64_t index = k + r * m_RowCapacity;
  if (index < 0 || n == 0) return 0;
  // Beyond the last item the last one has the focus, so 8 becomes 6 with 7 items; an empty grid
  // gives 0.
  return index >= n ? n - 1 : static_cast<int32_t>(index);
}

}  // namespace QZ::Framework::ScrollList
