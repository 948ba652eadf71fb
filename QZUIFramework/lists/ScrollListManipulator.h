#pragma once
// The window manipulator's scroll-list rows (Lua: QZ.Framework.WndManipulator.ScrollList_*): the
// UIScrollList at (wndId, nodeId, name) looked up as WndManipulator looks up components, at Log
// level. A missing list (or one whose set-up stopped) does nothing: Setup and GetProxy give no
// proxy (null), TryGetFocusIndex false and 0.
// - ScrollList_Setup(onDataShow) sets the proxy's show callback and returns the proxy.
// - ScrollList_ScrollTo(index, easing, onComplete): both pivots (0.5, 0.5);
//   ScrollList_ScrollToAlignment takes them.
// - ScrollList_SetLimitByIndex(start, end): UIScrollList::SetBoundsByIndex.
// - ScrollList_SetAnimationEnable(enable): the record's m_EnableOnShowAnim.
// Lives beside the lists rather than in WndManipulator so that the window library needs nothing
// from lists/.
#include <cstdint>
#include <memory>
#include <string_view>

#include "QZUIFramework/lists/UIScrollList.h"

namespace QZ::Framework {

class ScrollListManipulator {
 public:
  using Id = int32_t;
  using Name = std::string_view;
  using Action = engine::Delegate<void()>;

  static UIScrollList* GetList(Id wndId, Id nodeId, Name name);
  static std::shared_ptr<UIScrollListProxy> ScrollList_Setup(
      Id wndId, Id nodeId, Name name, UIScrollListProxy::DataShow onDataShow);
  static std::shared_ptr<UIScrollListProxy> ScrollList_GetProxy(Id wndId, Id nodeId, Name name);
  static void ScrollList_ScrollTo(Id wndId, Id nodeId, Name name, int32_t index, float easingTime,
                                  Action onComplete);
  static void ScrollList_ScrollToAlignment(Id wndId, Id nodeId, Name name, int32_t index,
                                           float easingTime, engine::Vector2 viewportPivot,
                                           engine::Vector2 gridPivot, Action onComplete);
  static bool ScrollList_TryGetFocusIndex(Id wndId, Id nodeId, Name name,
                                          engine::Vector2 viewportPivot, int32_t& index);
  static void ScrollList_SetLimitByIndex(Id wndId, Id nodeId, Name name, int32_t start,
                                         int32_t end);
  static void ScrollList_SetAnimationEnable(Id wndId, Id nodeId, Name name, bool enable);
};

}  // namespace QZ::Framework
