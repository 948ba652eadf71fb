/*
 * Gives content controllers their common base: paddings turned into logic space, window
 * allocation, placing and naming, and the queue of windows waiting to be shown. A controller is
 * bound to its list first, as the helpers read settings and the allocator through m_List. Window
 * passes queue new windows, and ShowPending later calls the proxy for them.
 */
#include "QZUIFramework/lists/AContentController.h"

#include <stdexcept>
#include <string>

#include "QZUIFramework/lists/ListMath.h"
#include "QZUIFramework/lists/UIScrollList.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/core/Log.h"

namespace QZ::Framework::ScrollList {

void AContentController::Bind(UIScrollList* list) {
  m_List = list;
  // Needs m_List set, and runs before Initialize so that an override finds the settings ready.
  UpdateSettings();
  Initialize();
}

engine::Vector2 AContentController::logicInterval() const {
  const engine::Vector2 g = m_List->interval();
  return m_List->isVertical() ? g : Swap(g);
}

void AContentController::UpdateSettings() { UpdateLogicPadding(); }

// Picks which paddings lie at the anchor corner (start) and opposite it (end), then swaps the axes
// for a horizontal list. Anchor (-1, 1) with left 10 and top 20 gives start (10, 20), or (20, 10)
// when horizontal, where y is the main axis.
bool AContentController::UpdateLogicPadding() {
  const engine::Vector2 ps = m_List->paddingStart();  // (left, bottom)
  const engine::Vector2 pe = m_List->paddingEnd();    // (right, top)
  const float left = ps.x, bottom = ps.y, right = pe.x, top = pe.y;
  const engine::Vector2 a = m_List->anchor();
  engine::Vector2 start, end;
  if (a == engine::Vector2{1, 1}) {
    start = {right, top}, end = {left, bottom};
  } else if (a == engine::Vector2{-1, 1}) {
    start = {left, top}, end = {right, bottom};
  } else if (a == engine::Vector2{-1, -1}) {
    start = {left, bottom}, end = {right, top};
  } else if (a == engine::Vector2{1, -1}) {
    start = {right, bottom}, end = {left, top};
  } else {
    engine::Debug::LogError("UIScrollList padding设置错误", m_List->gameObject());
  }
  if (!m_List->isVertical()) start = Swap(start), end = Swap(end);
  // Squared lengths are compared, so 1e-10 stands for a shift of 0.00001; smaller differences do
  // not force a new layout.
  const bool changed = SqrMagnitude(start - m_LogicPaddingStart) >= 1e-10f ||
                       SqrMagnitude(end - m_LogicPaddingEnd) >= 1e-10f;
  m_LogicPaddingStart = start;
  m_LogicPaddingEnd = end;
  if (changed) m_DirtyFlag = true;
  return changed;
}

void AContentController::Unsupported(const char* label) {
  throw std::logic_error(std::string("当前列表类型不支持") + label);
}

void AContentController::AddEmpty(int32_t) { Unsupported("添加空元素"); }
void AContentController::ChangeAt(int32_t, int32_t) { Unsupported("指定预制件并更换元素"); }
void AContentController::InsertEmpty(int32_t) { Unsupported("插入空元素"); }
void AContentController::SetEmptyAt(int32_t) { Unsupported("设置空元素"); }
void AContentController::SetAllEmpty() { Unsupported("将所有元素置空"); }
// Needs no return value, because Unsupported is [[noreturn]].
int32_t AContentController::GetFocusIndex(engine::Vector2) { Unsupported("获取焦点元素"); }

RAID AContentController::NewWnd(int32_t prefabId) { return m_List->wndAllocator()->New(prefabId); }
void AContentController::FreeWnd(RAID wnd) { m_List->wndAllocator()->Free(wnd); }

void AContentController::ShowData(int32_t index, RAID wnd) {
  if (wnd.IsNull()) return;
  UIScrollListProxy* proxy = m_List->proxy();
  if (proxy && IsCallbackSet(proxy->onDataShow)) proxy->onDataShow(index, wnd, false);
}

void AContentController::ShowPending() {
  // Swapped out first: a callback may start another pass.
  while (!m_PendingShows.empty()) {
    // Windows queued by a callback gather in m_PendingShows while m_Showing is walked, and the
    // outer loop takes them next.
    m_Showing.swap(m_PendingShows);
    for (RAID wnd : m_Showing) {
      const int32_t index = IndexOfWnd(wnd);
      if (index < 0) continue;
      ShowData(index, wnd);
      OnShown(wnd);
    }
    m_Showing.clear();
  }
}

void AContentController::PlaceWnd(RAID id, engine::Vector2 listLogic) const {
  WndBase* wnd = WndPool::Get(id);
  engine::RectTransform* rt = wnd ? wnd->rectTransform() : nullptr;
  if (!rt) return;
  const engine::Vector2 corner = AnchorCorner(m_List->anchor());
  rt->set_anchorMin(corner);
  rt->set_anchorMax(corner);
  rt->set_pivot(corner);
  // Logic positions grow inwards from the corner and layoutDir gives the sign: for anchor (-1, 1)
  // it is (1, -1), so (10, 20) becomes (10, -20).
  rt->set_anchoredPosition(Mul(listLogic, m_List->layoutDir()));
}

void AContentController::NameWnd(RAID id, const std::string& name) {
  WndBase* wnd = WndPool::Get(id);
  if (wnd && wnd->gameObject() && wnd->gameObject()->name() != name)
    wnd->gameObject()->set_name(name);
}

}  // namespace QZ::Framework::ScrollList
