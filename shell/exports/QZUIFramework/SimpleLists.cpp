// The scripts' simple lists (QZUIFramework/lists/UIList, ListItem.h): QZ.Framework.ListItemBase,
// QZ.Framework.ListItemListener and the WndManipulator.List_* rows, which take the usual (wndId,
// nodeId, name) triple first and report a missing list at Log level. Indices are 0-based.
#include <memory>

#include "QZUIFramework/lists/ListItem.h"
#include "QZUIFramework/lists/ListManipulator.h"
#include "QZUIFramework/windows/WndManipulator.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using QZ::Framework::ListItemBase;
using QZ::Framework::ListItemListener;

int Amount(const ListItemBase& data) { return data.amount(); }
void SetAmountProvider(ListItemBase& data, ListItemBase::AmountProvider provider) {
  data._amount = std::move(provider);
}
bool HasAmountProvider(const ListItemBase& data) {
  return QZ::Framework::IsCallbackSet(data._amount);
}
std::shared_ptr<ListItemListener> Listener(const ListItemBase& data) { return data.listener; }
void SetListener(ListItemBase& data, std::shared_ptr<ListItemListener> listener) {
  data.listener = std::move(listener);
}
}  // namespace

void OpenUISimpleLists(LuaState& state) {
  /*# QZ.Framework.ListItemListener (create) — how whoever changes a list's data announces each
      change, after the data changed (so the list already sees the new count). A simple list
      gives its data object its own listener; a script's own listener announces to nobody.
      QZ.Framework.ListItemListener() / .New() — a listener without callbacks.
      listener:onDataAdd(index), :onDataInsert(index), :onDataChange(index),
      :onDataDelete(index) — item `index` was added, inserted, changed, deleted; the list fills,
      re-fills or hides its windows. listener:onDataDeleteAll() — everything went: the list resets.
      Each does nothing while the list behind it is gone.
      listener:SetOnDestroy(function()) — called once when the list is destroyed, not while the
      application quits; nil clears it. */
  using L = ListItemListener;
  state.Class<ListItemListener>("QZ.Framework.ListItemListener")
      .Constructor<>()
      .Method<&L::onDataAdd>("onDataAdd")
      .Method<&L::onDataInsert>("onDataInsert")
      .Method<&L::onDataChange>("onDataChange")
      .Method<&L::onDataDelete>("onDataDelete")
      .Method<&L::onDataDeleteAll>("onDataDeleteAll")
      .Method<&L::SetOnDestroy>("SetOnDestroy")
      .Seal();

  /*# QZ.Framework.ListItemBase (create) — a list's data object: its item count and the listener
      changes are announced through. List_Init / List_BindData return the list's own.
      QZ.Framework.ListItemBase() / .New() — a data object without a count provider.
      QZ.Framework.ListItemBase.amount (read only) -> integer — the count provider's result; 0 without one.
      QZ.Framework.ListItemBase._amount (read/write) — the count provider: write a function returning the count (nil
      clears it); reading gives whether one is set (boolean).
      QZ.Framework.ListItemBase.listener (read/write) -> ListItemListener — where changes are announced. */
  state.Class<ListItemBase>("QZ.Framework.ListItemBase")
      .Constructor<>()
      .Property<&Amount>("amount")
      .Property<&HasAmountProvider, &SetAmountProvider>("_amount")
      .Property<&Listener, &SetListener>("listener")
      .Seal();

  using M = QZ::Framework::ListManipulator;
  /*# QZ.Framework.WndManipulator.List_Init(wndId, nodeId, name, getAmount, onDataShow) -> data —
      the simple list there shows getAmount() items, each filled by onDataShow(index, wndId,
      refresh) (refresh true only for the periodic refresh); returns its data object (announce
      changes on data.listener). nil when there is no working list there (logged).
      List_BindData(wndId, nodeId, name, getAmount) -> data — the same with a new count provider,
      keeping onDataShow: the list resets and fills the first items again.
      List_SetUniqueCheckGroup(wndId, nodeId, name) — the first toggle of every item joins one
      group on the list's object (made when missing): one item checked at a time.
      List_SetRefreshInterval(wndId, nodeId, name, interval) — every `interval` seconds of frame
      time the shown items are filled again with refresh true; 0 or less stops it. */
  state.Class<QZ::Framework::WndManipulator>("QZ.Framework.WndManipulator")
      .Function<&M::List_Init>("List_Init")
      .Function<&M::List_BindData>("List_BindData")
      .Function<&M::List_SetUniqueCheckGroup>("List_SetUniqueCheckGroup")
      .Function<&M::List_SetRefreshInterval>("List_SetRefreshInterval");
}

}  // namespace qz::lua
