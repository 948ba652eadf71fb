/*
 * Shows a long list through a small set of item windows that are reused as the content scrolls.
 * Awake measures one item, works out how many windows cover the view and hooks up the scroll and
 * data callbacks; until it succeeds, _ready stays false and the other entry points do little or
 * nothing. BindData then sets the count provider and fills the first windows. From there on data
 * announcements, scrolling and the periodic refresh all work on _showItem, the map from index to
 * window, together with _oldBegin, the first line it covers. The two must change together.
 */
#include "QZUIFramework/lists/UIList.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "QZUIFramework/windows/WndBase.h"
#include "QZUIFramework/windows/WndPool.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Toggle.h"

namespace QZ::Framework {

namespace {
// A pitch of 0 or less would divide by zero (or flip the sign): it counts as 1.
float Pitch(float size, int gap) {
  const float pitch = size + static_cast<float>(gap);
  return pitch > 0 ? pitch : 1.0f;
}
engine::Vector2 SizeOf(const engine::RectTransform& rt) {
  const engine::Rect r = rt.rect();
  return {r.width, r.height};
}
// Rounds up for counts of 0 or more: 7 items at 3 per line give (7 + 2) / 3 = 3 lines, and 0 items
// give 0.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }
}  // namespace

void UIList::Awake() {
  engine::ScrollRect* scroll = baseUI();
  if (!itemTemplate) {
    Common::Log("UIList itemTemplate is null.");
    return;
  }
  if (!scroll) {
    Common::LogError("UIList needs a ScrollRect on its object.");
    return;
  }
  if (scroll->horizontal() && scroll->vertical()) {
    Common::Log(
        "UIList can't support horizontal and vertical both true.System default set vertical true.");
    scroll->set_horizontal(false);
  } else if (!scroll->horizontal() && !scroll->vertical()) {
    Common::Log(
        "UIList can't support horizontal and vertical both false.System default set vertical "
        "true.");
    scroll->set_vertical(true);
  }
  // Read only after the corrections above, so one flag is enough to pick the axis everywhere else.
  _vertical = scroll->vertical();

  engine::Transform* viewport = transform()->Find("Viewport");
  engine::Transform* content = transform()->Find("Viewport/Content");
  _viewPortRT = viewport ? dynamic_cast<engine::RectTransform*>(viewport) : nullptr;
  _contentRT = content ? dynamic_cast<engine::RectTransform*>(content) : nullptr;
  if (!_viewPortRT || !_contentRT) {
    Common::LogError(
        std::string("UIList needs the children \"Viewport\" and \"Viewport/Content\": ") +
        (_viewPortRT ? "Viewport/Content" : "Viewport") + " is missing.");
    return;
  }

  // The item size is taken from a live window, so one has to exist before the counts can be worked
  // out. It needs _contentRT as its parent, and it is kept as the window of index 0 rather than
  // thrown away.
  const RAID first = CreateWnd();
  WndBase* firstWnd = WndPool::Get(first);
  if (!firstWnd) return;
  _itemRT = dynamic_cast<engine::RectTransform*>(firstWnd->gameObject()->transform());
  if (!_itemRT) {
    Common::LogError("UIList itemTemplate has no rect transform.");
    return;
  }
  _showItem[0] = first;
  Hide(firstWnd);

  const engine::Vector2 view = SizeOf(*_viewPortRT);
  const engine::Vector2 item = SizeOf(*_itemRT);
  const float pitchX = Pitch(item.x, intervalX), pitchY = Pitch(item.y, intervalY);
  // The last item needs no gap after it, hence (view - item) / pitch + 1. With a 320 x 400 view,
  // 100 x 100 items and gaps of 10, a row holds floor(220 / 110 + 1) = 3 items. Down the scroll
  // axis, ceil(300 / 110 + 1) = 4 lines plus a spare one make 5, so _showCount is 15.
  if (_vertical) {
    _countPerRow = static_cast<int>(std::floor((view.x - item.x) / pitchX + 1));
    _countPerColumn = static_cast<int>(std::ceil((view.y - item.y) / pitchY + 1)) + 1;
  } else {
    _countPerRow = static_cast<int>(std::ceil((view.x - item.x) / pitchX + 1)) + 1;
    _countPerColumn = static_cast<int>(std::floor((view.y - item.y) / pitchY + 1));
  }
  _countPerRow = std::max(_countPerRow, 1);
  _countPerColumn = std::max(_countPerColumn, 1);
  _oldBegin = 0;
  _showCount = _countPerRow * _countPerColumn;
  scroll->onValueChanged().AddListener(
      engine::Delegate<void(engine::Vector2)>::Bind<&UIList::OnValueChanged>(this));

  _listItemListener = std::make_shared<ListItemListener>();
  _listItemListener->OnDataAdd = ListItemListener::IndexAction::Bind<&UIList::OnDataAdd>(this);
  _listItemListener->OnDataDelete =
      ListItemListener::IndexAction::Bind<&UIList::OnDataDelete>(this);
  _listItemListener->OnDataChange =
      ListItemListener::IndexAction::Bind<&UIList::OnDataChange>(this);
  _listItemListener->OnDataInsert =
      ListItemListener::IndexAction::Bind<&UIList::OnDataInsert>(this);
  _listItemListener->OnDataDeleteAll =
      ListItemListener::Action::Bind<&UIList::OnDataDeleteAll>(this);
  // From here on, changes announced on the data object reach this list. _ready comes last because
  // the handlers use the rects and counts set above.
  _data->listener = _listItemListener;
  _ready = true;
}

// The destroy callback runs first, before the list gives up its windows. They are freed from
// m_CreatedWnds, which records each window CreateWnd made, whether or not it is shown.
void UIList::OnDestroy() {
  if (_listItemListener) _listItemListener->OnDestroy();
  _listItemListener.reset();
  for (RAID id : m_CreatedWnds) WndPool::Free(id);
  m_CreatedWnds.clear();
  _showItem.clear();
}

std::shared_ptr<ListItemBase> UIList::Init(AmountProvider getAmount, DataShow onDataShow) {
  // Stored before binding, because BindData fills windows at once and each fill calls _action.
  _action = std::move(onDataShow);
  return BindData(std::move(getAmount));
}

std::shared_ptr<ListItemBase> UIList::BindData(AmountProvider getAmount) {
  if (!_ready) return nullptr;
  Reset();
  // Must be set before Count() is read below. The data object stays the same across rebinds, so a
  // pointer the caller kept remains the current one.
  _data->_amount = std::move(getAmount);
  // After Reset the window set starts at 0: an add past it would only refresh the content size,
  // so the items beyond the set cost one refresh in all.
  const int count = Count();
  for (int i = 0; i < std::min(count, _showCount); ++i) OnDataAdd(i);
  // With a count of 0 the loop makes no call, and this one shrinks the content to no lines.
  RefreshContentHeight();
  return _data;
}

void UIList::SetUniqueCheckGroup() {
  // The flag takes effect when OnDataShow next fills a window; this call does not visit windows
  // already filled.
  _uniqueGroup = true;
  Group();
}

void UIList::SetRefreshInterval(float value) {
  // A new interval starts counting from zero. A value of 0 or less empties the optional, which
  // turns the refresh off in Update.
  accTime = 0;
  if (value > 0) interval = value;
  else interval.reset();
}

engine::ToggleGroup* UIList::Group() {
  auto* group = gameObject()->GetComponent<engine::ToggleGroup>();
  return group ? group : gameObject()->AddComponent<engine::ToggleGroup>();
}

void UIList::Reset() {
  if (!_ready) return;
  const engine::Vector2 p = _contentRT->anchoredPosition();
  _contentRT->set_anchoredPosition(_vertical ? engine::Vector2{p.x, 0} : engine::Vector2{0, p.y});
  _oldBegin = 0;
  std::map<int, RAID> rekeyed;
  int next = 0;
  // The map is walked in index order, so keys 30 to 44 become 0 to 14. Windows are hidden, not
  // freed, and wait for the next fill.
  for (const auto& [index, id] : _showItem) {
    if (WndBase* wnd = WndPool::Get(id)) Hide(wnd);
    rekeyed[next++] = id;
  }
  _showItem = std::move(rekeyed);
}

RAID UIList::WindowOf(int index) const {
  auto it = _showItem.find(index);
  return it == _showItem.end() ? RAID(RAID::NULL_ID) : it->second;
}

WndBase* UIList::Window(int index) const {
  auto it = _showItem.find(index);
  return it == _showItem.end() ? nullptr : WndPool::Get(it->second);
}

// With 3 items per line, _oldBegin 2 and _showCount 15, the set covers 6 to 20. The item count is
// not considered here, so callers check it themselves.
bool UIList::IsShowIndex(int index) const {
  const int first = _oldBegin * Per();
  return index >= first && index <= first + _showCount - 1;
}

RAID UIList::CreateWnd() {
  engine::GameObject* go = engine::Instantiate(itemTemplate.get(), _contentRT.get());
  const RAID id = WndPool::Alloc();
  WndBase* wnd = WndPool::Get(id);
  // Either half can fail, so whichever was made is undone. Only a complete window is recorded for
  // OnDestroy.
  if (!go || !wnd) {
    if (go) engine::Destroy(go);
    WndPool::Free(id);
    Common::LogError("UIList could not make an item window.");
    return RAID(RAID::NULL_ID);
  }
  wnd->Setup(go);
  m_CreatedWnds.push_back(id);
  return id;
}

void UIList::Hide(WndBase* wnd) const {
  if (wnd && wnd->gameObject()) wnd->HideWindow();
}

void UIList::PlaceItem(int index, WndBase* wnd) const {
  auto* rt = dynamic_cast<engine::RectTransform*>(wnd->gameObject()->transform());
  if (!rt || !_itemRT) return;
  // A vertical list fills row by row, a horizontal one column by column. Vertical with 3 per row,
  // index 7 is column 1, row 2; at 100 x 100 with gaps of 10 that is (110, -220), negative because
  // rows run downwards.
  const int column = _vertical ? index % _countPerRow : index / _countPerColumn;
  const int row = _vertical ? index / _countPerRow : index % _countPerColumn;
  const engine::Vector2 size = SizeOf(*_itemRT);
  rt->set_anchoredPosition({(size.x + intervalX) * column, -(size.y + intervalY) * row});
}

void UIList::OnDataShow(int index, WndBase* wnd, bool refresh) {
  if (!wnd || !wnd->gameObject()) return;
  wnd->gameObject()->set_name("listitem" + std::to_string(index));
  if (_uniqueGroup) {
    if (auto* toggle = wnd->gameObject()->GetComponentInChildren<engine::Toggle>(true))
      toggle->set_group(Group());
  }
  // The callback fills the window before it is shown.
  if (IsCallbackSet(_action)) _action(index, wnd->id, refresh);
  wnd->ShowWindow(false);
}

void UIList::RefreshContentHeight() {
  if (!_ready) return;
  const int count = Count();
  engine::Vector2 size = _contentRT->sizeDelta();
  const engine::Vector2 item = _itemRT->sizeDelta();
  // Only the scroll axis changes. 7 items at 3 per row, 100 high with a gap of 10, give 3 * 110 =
  // 330.
  if (_vertical) size.y = (item.y + intervalY) * CeilDiv(count, _countPerRow);
  else size.x = (item.x + intervalX) * CeilDiv(count, _countPerColumn);
  _contentRT->set_sizeDelta(size);
}

void UIList::OnDataAdd(int index) {
  if (!_ready) return;
  WndBase* wnd = nullptr;
  // Below _showCount the set may still be growing, so a missing window is made here. Further on,
  // an index outside the set only lengthens the content, and one inside it must already have a
  // window.
  if (index < _showCount) {
    wnd = Window(index);
    if (!wnd) {
      const RAID id = CreateWnd();
      if (id.IsNull()) return;
      _showItem[index] = id;
      wnd = WndPool::Get(id);
    }
  } else if (!IsShowIndex(index)) {
    RefreshContentHeight();
    return;
  } else if (!(wnd = Window(index))) {
    Common::LogError("OnDataAdd obj amount error!");
    RefreshContentHeight();
    return;
  }
  PlaceItem(index, wnd);
  OnDataShow(index, wnd, false);
  RefreshContentHeight();
}

void UIList::OnDataInsert(int index) {
  if (!_ready) return;
  const int count = Count();
  // Count reaching exactly the shown count still needs the last window.
  if (count <= _showCount && !Window(count - 1) && count > 0) {
    const RAID id = CreateWnd();
    if (!id.IsNull()) {
      _showItem[count - 1] = id;
      PlaceItem(count - 1, WndPool::Get(id));
    }
  }
  // An insert moves each later item up by one, so the shown windows from index on hold old data.
  // After an insert at 2 that makes 5 items, 2, 3 and 4 are filled again.
  for (int i = std::max(index, 0); i < count; ++i) {
    if (!IsShowIndex(i)) continue;
    WndBase* wnd = Window(i);
    if (!wnd) {
      Common::LogError("OnDataInsert obj amount error!");
      continue;
    }
    PlaceItem(i, wnd);
    OnDataShow(i, wnd, false);
  }
  RefreshContentHeight();
}

void UIList::OnDataChange(int index) {
  // The set can reach past the last item, so being a shown index is not enough. The window keeps
  // its place and is only refilled.
  if (!_ready || !IsShowIndex(index) || index >= Count()) return;
  WndBase* wnd = Window(index);
  if (!wnd) {
    Common::LogError("OnDataChange obj amount error!");
    return;
  }
  OnDataShow(index, wnd, false);
}

void UIList::OnDataDelete(int index) {
  if (!_ready) return;
  const int count = Count();
  // Windows keep their index and position; it is the data that moved down by one, so no PlaceItem
  // is needed.
  for (int i = std::max(index, 0); i < count; ++i) {
    if (!IsShowIndex(i)) continue;
    WndBase* wnd = Window(i);
    if (!wnd) {
      Common::LogError("OnDataDelete obj amount error!");
      continue;
    }
    OnDataShow(i, wnd, false);
  }
  // A window past the new end would still show an old item. Some of these indices may have no
  // window, and Hide accepts null.
  for (int i = count; i < count + Per(); ++i) Hide(Window(i));
  RefreshContentHeight();
}

void UIList::OnDataDeleteAll() {
  // The data must already be empty, since the content size is worked out from Count().
  Reset();
  RefreshContentHeight();
}

void UIList::OnValueChanged(engine::Vector2) {
  if (!_ready) return;
  const int count = Count();
  // When the set is at least as large as the list, each item can have its own window and nothing
  // needs reassigning.
  if (_showCount >= count) return;
  const engine::Vector2 p = _contentRT->anchoredPosition();
  const engine::Vector2 item = SizeOf(*_itemRT);
  // Pulling the content past its start would give a negative distance, which counts as 0.
  const float s = _vertical ? std::max(p.y, 0.0f) : std::max(-p.x, 0.0f);
  const float h = _vertical ? item.y : item.x;
  const float pitch = Pitch(h, _vertical ? intervalY : intervalX);
  const int lineAmount = CeilDiv(count, Per());
  int begin = static_cast<int>(std::floor((s - h) / pitch + 1));
  // Stops the set at the last line: 40 items at 3 per line are 14 lines, so a set of 5 lines
  // starts at 9 at most.
  begin = std::clamp(begin, 0, std::max(lineAmount - Lines(), 0));
  if (begin != _oldBegin) ScrollToLine(begin);
}

void UIList::ScrollToLine(int begin) {
  // Each window keeps its remainder modulo _showCount: the index it would reach by moving line by
  // line, without the fills in between.
  const int per = Per();
  const int first = begin * per;
  const int count = Count();
  std::map<int, RAID> moved;
  std::vector<std::pair<int, RAID>> changed;
  for (const auto& [index, id] : _showItem) {
    const int slot = ((index - first) % _showCount + _showCount) % _showCount;
    const int target = first + slot;
    moved[target] = id;
    if (target != index) changed.emplace_back(target, id);
  }
  // The map and _oldBegin are both updated before any fill, so a callback that asks the list sees
  // the new set. The fills walk the separate changed list.
  _showItem = std::move(moved);
  _oldBegin = begin;
  for (const auto& [target, id] : changed) {
    WndBase* wnd = WndPool::Get(id);
    if (!wnd) continue;
    PlaceItem(target, wnd);
    // The last line may be partly empty: with 40 items and a set of 27 to 41, the windows for 40
    // and 41 are hidden.
    if (target > count - 1) Hide(wnd);
    else OnDataShow(target, wnd, false);
  }
}

void UIList::Update() {
  if (!_ready || !interval) return;
  accTime += engine::Time::deltaTime();
  if (accTime < *interval) return;
  // At most one refresh runs per frame. With an interval of 1 and 2.5 accumulated, 1.5 is left and
  // the next frame refreshes again.
  accTime -= *interval;
  const int count = Count();
  for (const auto& [index, id] : _showItem) {
    if (index >= count) continue;
    WndBase* wnd = WndPool::Get(id);
    if (!wnd || !wnd->gameObject()) continue;
    wnd->gameObject()->set_name("listitem" + std::to_string(index));
    if (IsCallbackSet(_action)) _action(index, wnd->id, true);
    wnd->ShowWindow(false);
  }
}

}  // namespace QZ::Framework
