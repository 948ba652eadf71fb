/*
 * Lets a caller drive a simple list by window id, node id and name instead of by pointer. Every
 * call looks the list up again through GetList and forwards to it, so no state is kept here. Init
 * and BindData hand back the data object that the list itself holds.
 */
#include "QZUIFramework/lists/ListManipulator.h"

#include <utility>

#include "QZUIFramework/windows/WndManipulator.h"

namespace QZ::Framework {

// A list counts as found only once its Awake has run to the end, so the callers need a single null
// test.
UIList* ListManipulator::GetList(Id wndId, Id nodeId, Name name) {
  UIList* list = WndManipulator::GetChildComponent<UIList>(wndId, nodeId, name, WndLogLevel::Log);
  return list && list->ready() ? list : nullptr;
}

std::shared_ptr<ListItemBase> ListManipulator::List_Init(Id wndId, Id nodeId, Name name,
                                                         UIList::AmountProvider getAmount,
                                                         UIList::DataShow onDataShow) {
  UIList* list = GetList(wndId, nodeId, name);
  return list ? list->Init(std::move(getAmount), std::move(onDataShow)) : nullptr;
}

std::shared_ptr<ListItemBase> ListManipulator::List_BindData(Id wndId, Id nodeId, Name name,
                                                             UIList::AmountProvider getAmount) {
  UIList* list = GetList(wndId, nodeId, name);
  return list ? list->BindData(std::move(getAmount)) : nullptr;
}

void ListManipulator::List_SetUniqueCheckGroup(Id wndId, Id nodeId, Name name) {
  if (UIList* list = GetList(wndId, nodeId, name)) list->SetUniqueCheckGroup();
}

void ListManipulator::List_SetRefreshInterval(Id wndId, Id nodeId, Name name, float interval) {
  if (UIList* list = GetList(wndId, nodeId, name)) list->SetRefreshInterval(interval);
}

}  // namespace QZ::Framework
