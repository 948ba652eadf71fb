/*
 * Lets a caller drive a scroll list by window id, node id and name. Each call finds the list again
 * through GetList and forwards to it or to its proxy, keeping nothing between calls. Setup and
 * GetProxy return the list's shared proxy.
 */
#include "QZUIFramework/lists/ScrollListManipulator.h"

#include <utility>

#include "QZUIFramework/windows/WndManipulator.h"

namespace QZ::Framework {

// Folds "not found" and "found but not ready" into one null, which is the only case the other
// methods test for.
UIScrollList* ScrollListManipulator::GetList(Id wndId, Id nodeId, Name name) {
  UIScrollList* list =
      WndManipulator::GetChildComponent<UIScrollList>(wndId, nodeId, name, WndLogLevel::Log);
  return list && list->ready() ? list : nullptr;
}

// The callback is stored on the proxy before the proxy is returned, so the caller can use it at
// once.
std::shared_ptr<UIScrollListProxy> ScrollListManipulator::ScrollList_Setup(
    Id wndId, Id nodeId, Name name, UIScrollListProxy::DataShow onDataShow) {
  UIScrollList* list = GetList(wndId, nodeId, name);
  if (!list) return nullptr;
  list->proxy()->SetOnDataShow(std::move(onDataShow));
  return list->sharedProxy();
}

std::shared_ptr<UIScrollListProxy> ScrollListManipulator::ScrollList_GetProxy(Id wndId, Id nodeId,
                                                                              Name name) {
  UIScrollList* list = GetList(wndId, nodeId, name);
  return list ? list->sharedProxy() : nullptr;
}

// Without a list, onComplete is dropped and does not run, so a caller must not wait for it. The
// same holds for ScrollList_ScrollToAlignment.
void ScrollListManipulator::ScrollList_ScrollTo(Id wndId, Id nodeId, Name name, int32_t index,
                                                float easingTime, Action onComplete) {
  if (UIScrollList* list = GetList(wndId, nodeId, name))
    list->ScrollTo(index, easingTime, {0.5f, 0.5f}, {0.5f, 0.5f}, std::move(onComplete));
}

void ScrollListManipulator::ScrollList_ScrollToAlignment(Id wndId, Id nodeId, Name name,
                                                         int32_t index, float easingTime,
                                                         engine::Vector2 viewportPivot,
                                                         engine::Vector2 gridPivot,
                                                         Action onComplete) {
  if (UIScrollList* list = GetList(wndId, nodeId, name))
    list->ScrollTo(index, easingTime, viewportPivot, gridPivot, std::move(onComplete));
}

bool ScrollListManipulator::ScrollList_TryGetFocusIndex(Id wndId, Id nodeId, Name name,
                                                        engine::Vector2 viewportPivot,
                                                        int32_t& index) {
  // Written before the lookup so that index is defined on failure too. Only the return value tells
  // a missing list from a focus on item 0.
  index = 0;
  UIScrollList* list = GetList(wndId, nodeId, name);
  if (!list) return false;
  index = list->GetFocusIndex(viewportPivot);
  return true;
}

void ScrollListManipulator::ScrollList_SetLimitByIndex(Id wndId, Id nodeId, Name name,
                                                       int32_t start, int32_t end) {
  if (UIScrollList* list = GetList(wndId, nodeId, name)) list->SetBoundsByIndex(start, end);
}

void ScrollListManipulator::ScrollList_SetAnimationEnable(Id wndId, Id nodeId, Name name,
                                                          bool enable) {
  if (UIScrollList* list = GetList(wndId, nodeId, name)) list->set_enableOnShowAnim(enable);
}

}  // namespace QZ::Framework
