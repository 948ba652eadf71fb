#pragma once
// UIList: the simple recycling list over the engine's ScrollRect on the same object. The scroll
// rect does the dragging, inertia and bounds; the list listens to its onValueChanged (raised in
// the scroll rect's LateUpdate) and keeps a fixed set of item windows, enough to cover the
// viewport plus one line, re-assigning them to indices as the content moves. Lua drives it with
// WndManipulator.List_* (ListManipulator.h) and the data object (ListItem.h).
//
// Terms: a "line" is a row of a vertical list and a column of a horizontal one; per = items per
// line, lines = lines in the window set; the window set covers the indices
// [_oldBegin * per, _oldBegin * per + _showCount). Indices are 0-based.
//
// Set-up (Awake):
// - Without itemTemplate: "UIList itemTemplate is null." (Common.Log), inert.
// - Both or neither orientation on the scroll rect: logged, the list is vertical.
// - A missing "Viewport" or "Viewport/Content" child logs an error and leaves the list inert.
// - The first item window is made (its rect is the item size) and kept hidden under the content.
// - Items per line and lines are at least 1, also for a viewport narrower than an item; a pitch
//   (item size plus interval) of 0 or less counts as 1 in every division.
// Filling index i with window W: W is named "listitem" + i, its first toggle joins the list's
// toggle group when SetUniqueCheckGroup was called, onDataShow(i, W's id, refresh) runs, W shows.
// The content is anchored at the viewport's top-left: its anchoredPosition is the scroll distance
// (y down for vertical lists, -x for horizontal ones), and Reset puts it back to 0 on that axis.
// Scrolling to a new first line re-keys each window whose index left the set to the index of the
// set with the same remainder modulo _showCount, so a jump of any length fills each window once
// at most; windows landing at or above the count are hidden.
// Data announcements (after the data changed, so amount() is the new count):
// - add(i): a window is created while fewer than _showCount items exist; a shown i is filled.
// - insert(i): a window for the new last item is created while count <= _showCount; shown
//   indices from i on are filled again.
// - change(i): a shown i is filled again; delete(i): shown indices from i on are filled again and
//   the windows from the count on are hidden. deleteAll: Reset, and the content size refreshed.
// - A shown index without a window logs "OnDataAdd obj amount error!" (or Change / Delete /
//   Insert) and is skipped.
// Periodic refresh (SetRefreshInterval(s), s > 0): each time s of frame time has accumulated (s
// is subtracted, so the rhythm holds), the windows of indices below the count are filled again
// with refresh = true.
// Destruction: the listener's OnDestroy (the Lua callback unless quitting), then every window the
// list made goes back to the window pool.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QZUIFramework/lists/ListItem.h"
#include "QZUIFramework/widgets/UITemplate.h"
#include "engine/assets/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ToggleGroup.h"
#include "support/RAID.h"

namespace QZ::Framework {

class WndBase;

class UIList : public UITemplate<engine::ScrollRect> {
 public:
  using DataShow = engine::Delegate<void(int, int, bool)>;
  using AmountProvider = ListItemBase::AmountProvider;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  std::shared_ptr<ListItemBase> Init(AmountProvider getAmount, DataShow onDataShow);
  std::shared_ptr<ListItemBase> BindData(AmountProvider getAmount);
  void SetUniqueCheckGroup();
  void SetRefreshInterval(float interval);
  void Reset();

  // Announcement handlers (bound to the list's own listener).
  void OnDataAdd(int index);
  void OnDataInsert(int index);
  void OnDataChange(int index);
  void OnDataDelete(int index);
  void OnDataDeleteAll();

  bool ready() const { return _ready; }
  bool vertical() const { return _vertical; }
  int showCount() const { return _showCount; }
  int countPerRow() const { return _countPerRow; }
  int countPerColumn() const { return _countPerColumn; }
  int oldBegin() const { return _oldBegin; }
  const std::shared_ptr<ListItemBase>& data() const { return _data; }
  // The window of an index (null RAID when none), and how many windows the list made.
  RAID WindowOf(int index) const;
  int createdCount() const { return static_cast<int>(m_CreatedWnds.size()); }

  // Authored fields.
  engine::Ref<engine::Template> itemTemplate;
  int intervalX = 0;
  int intervalY = 0;

 private:
  int Per() const { return _vertical ? _countPerRow : _countPerColumn; }
  int Lines() const { return _vertical ? _countPerColumn : _countPerRow; }
  int Count() const { return _data ? _data->amount() : 0; }
  bool IsShowIndex(int index) const;
  WndBase* Window(int index) const;
  RAID CreateWnd();
  void PlaceItem(int index, WndBase* wnd) const;
  void OnDataShow(int index, WndBase* wnd, bool refresh);
  void RefreshContentHeight();
  void OnValueChanged(engine::Vector2 position);
  void ScrollToLine(int begin);
  void Hide(WndBase* wnd) const;
  engine::ToggleGroup* Group();

  std::shared_ptr<ListItemListener> _listItemListener;
  std::map<int, RAID> _showItem;
  std::shared_ptr<ListItemBase> _data = std::make_shared<ListItemBase>();
  engine::Ref<engine::RectTransform> _itemRT, _viewPortRT, _contentRT;
  int _showCount = 0;
  int _countPerRow = 1, _countPerColumn = 1;
  int _oldBegin = 0;
  DataShow _action;
  std::vector<RAID> m_CreatedWnds;
  bool _uniqueGroup = false;
  float accTime = 0;
  std::optional<float> interval;
  bool _vertical = true;
  bool _ready = false;
};

}  // namespace QZ::Framework
