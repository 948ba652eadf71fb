// The scripts' scroll lists (QZUIFramework/lists/): QZ.Framework.UIScrollListProxy, and the
// scroll-list rows of QZ.Framework.WndManipulator (ScrollList_*), which take the usual (wndId,
// nodeId, name) triple first and report a missing list at Log level. Indices are 0-based.
#include <optional>
#include <string_view>

#include "QZUIFramework/lists/ScrollListManipulator.h"
#include "QZUIFramework/lists/UIScrollListProxy.h"
#include "QZUIFramework/windows/WndManipulator.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using QZ::Framework::ScrollListManipulator;
using QZ::Framework::UIScrollListProxy;

/*# QZ.Framework.UIScrollListProxy:ChangeAt(index [, prefabIndex]) — shows item `index` again (onDataShow); with a template
    index, gives the item that template (dynamic lists only; others raise
    "当前列表类型不支持指定预制件并更换元素").
    A template index outside the list's templates raises an error; an item index outside the items
    does nothing. */
void ChangeAt(UIScrollListProxy& proxy, int32_t index, std::optional<int32_t> prefabIndex) {
  if (prefabIndex) proxy.ChangeAt(index, *prefabIndex);
  else proxy.ChangeAt(index);
}
}  // namespace

void OpenUILists(LuaState& state) {
  using P = UIScrollListProxy;
  /*# QZ.Framework.UIScrollListProxy (create) — the handle a script drives a list's data through,
      from WndManipulator.ScrollList_Setup or ScrollList_GetProxy. Once its list is gone the
      operations do nothing, GetWndBase gives -1 and GetMaxRange 0, 0.
      QZ.Framework.UIScrollListProxy() / .New() — raises "不允许调用无参Proxy构造函数": scripts cannot
      make one.
      proxy:Add(prefabIndex), proxy:Insert(index, prefabIndex) — a new item of that template (the
      static list always uses template 0); a template index outside the list's templates raises an
      error, an Insert index outside [0, count] does nothing. Windows follow in the next frame.
      proxy:AddEmpty(count), proxy:InsertEmpty(index), proxy:SetEmptyAt(index) — placeholders
      without a window (static lists only; others raise "当前列表类型不支持添加空元素" /
      "...插入空元素" / "...设置空元素"). proxy:SetAllEmpty() raises on every list kind.
      proxy:RemoveAt(index), proxy:RemoveAll() — remove items; their windows go back to the pool.
      proxy:GetWndBase(index) -> wndId — the item's window, -1 when it has none.
      proxy:GetMaxRange() -> start, end — the items that have windows, [start, end).
      proxy:SetOnDataShow(function(index, wndId, false)) — fills an item window with its data.
      proxy:SetCalcSize(function(index, wndId)) — fills a window to be measured (dynamic lists:
      the window's size delta on the scroll axis is then the item's size).
      proxy:SetOnDestroy(function()) — called when the list is destroyed (not while quitting).
      Each setter replaces the previous function; nil clears it. */
  state.Class<UIScrollListProxy>("QZ.Framework.UIScrollListProxy")
      .Constructor<>()
      .Method<&P::Add>("Add")
      .Method<&P::AddEmpty>("AddEmpty")
      .Method<&P::Insert>("Insert")
      .Method<&P::InsertEmpty>("InsertEmpty")
      .Method<&ChangeAt>("ChangeAt")
      .Method<&P::SetEmptyAt>("SetEmptyAt")
      .Method<&P::SetAllEmpty>("SetAllEmpty")
      .Method<&P::RemoveAt>("RemoveAt")
      .Method<&P::RemoveAll>("RemoveAll")
      .Method<&P::SetOnDataShow>("SetOnDataShow")
      .Method<&P::SetCalcSize>("SetCalcSize")
      .Method<&P::SetOnDestroy>("SetOnDestroy")
      .Method<&P::GetWndBase>("GetWndBase")
      .Method<&P::GetMaxRange>("GetMaxRange");

  using S = ScrollListManipulator;
  /*# QZ.Framework.WndManipulator.ScrollList_Setup(wndId, nodeId, name, onDataShow) -> proxy —
      sets the list's show callback, onDataShow(index, wndId, false), and returns its proxy; nil
      when there is no scroll list there (logged).
      ScrollList_GetProxy(wndId, nodeId, name) -> proxy — the list's proxy, or nil.
      ScrollList_ScrollTo(wndId, nodeId, name, index, easingTime [, onComplete]) — scrolls item
      `index`'s centre to the viewport's centre over easingTime seconds (sine ease-out; 0 arrives on
      the next frame), then onComplete(). Not bounded here: the list's bounds still hold.
      ScrollList_ScrollToAlignment(wndId, nodeId, name, index, easingTime, viewportPivot,
      gridPivot [, onComplete]) — the same with the two points given as pivots (Vector2 or
      {x =, y =}; 0 = left or bottom, 1 = right or top).
      ScrollList_TryGetFocusIndex(wndId, nodeId, name, viewportPivot) -> ok, index — the item under
      that viewport point, clamped to the items (grid lists only; others raise
      "当前列表类型不支持获取焦点元素"); false, 0 without a list.
      ScrollList_SetLimitByIndex(wndId, nodeId, name, start, end) — scrolling stays within items
      start..end (an area shorter than the viewport is centred in it).
      ScrollList_SetAnimationEnable(wndId, nodeId, name, enable) — switches the appearance
      animation of newly shown items (grid lists). */
  state.Class<QZ::Framework::WndManipulator>("QZ.Framework.WndManipulator")
      .Function<&S::ScrollList_Setup>("ScrollList_Setup")
      .Function<&S::ScrollList_GetProxy>("ScrollList_GetProxy")
      .Function<&S::ScrollList_ScrollTo>("ScrollList_ScrollTo")
      .Function<&S::ScrollList_ScrollToAlignment>("ScrollList_ScrollToAlignment")
      .Function<&S::ScrollList_TryGetFocusIndex>("ScrollList_TryGetFocusIndex")
      .Function<&S::ScrollList_SetLimitByIndex>("ScrollList_SetLimitByIndex")
      .Function<&S::ScrollList_SetAnimationEnable>("ScrollList_SetAnimationEnable");
}

}  // namespace qz::lua
