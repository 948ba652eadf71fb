#pragma once
// UIScrollListProxy: the handle scripts drive a list's data through (Lua: QZ.Framework.
// UIScrollListProxy, from WndManipulator.ScrollList_Setup / ScrollList_GetProxy). Every operation
// goes to the list's content controller (AContentController.h says which ones each supports);
// indices are 0-based.
//
// - A template index outside the list's templates (Add, Insert, ChangeAt with a template) throws
//   std::out_of_range at the call.
// - Callbacks, single-slot (a new one replaces the old, nil clears): onDataShow(index, wndId,
//   false) fills an item window; calcSize(index, wndId) fills a window to be measured (dynamic
//   lists); onDestroy() runs when the list goes, unless the application is quitting.
// - Scripts cannot make one: the constructor without a controller throws std::logic_error
//   "不允许调用无参Proxy构造函数".
// - After the list is gone the proxy stays a harmless handle: operations do nothing, GetWndBase
//   gives -1 and GetMaxRange (0, 0).
#include <cstdint>

#include "engine/core/Delegate.h"

namespace QZ::Framework {

namespace ScrollList {
class AContentController;
}
class UIScrollListAllocator;

class UIScrollListProxy {
 public:
  using DataShow = engine::Delegate<void(int, int, bool)>;
  using CalcSize = engine::Delegate<void(int, int)>;
  using Action = engine::Delegate<void()>;

  UIScrollListProxy();
  UIScrollListProxy(ScrollList::AContentController* controller, UIScrollListAllocator* allocator);

  void Add(int32_t prefabIndex);
  void AddEmpty(int32_t count);
  void Insert(int32_t index, int32_t prefabIndex);
  void InsertEmpty(int32_t index);
  void ChangeAt(int32_t index);
  void ChangeAt(int32_t index, int32_t prefabIndex);
  void SetEmptyAt(int32_t index);
  void SetAllEmpty();
  void RemoveAt(int32_t index);
  void RemoveAll();
  void SetOnDataShow(DataShow onDataShow) { this->onDataShow = std::move(onDataShow); }
  void SetCalcSize(CalcSize calcSize) { this->calcSize = std::move(calcSize); }
  void SetOnDestroy(Action onDestroy) { m_OnDestroy = std::move(onDestroy); }
  int32_t GetWndBase(int32_t index) const;
  void GetMaxRange(int32_t& start, int32_t& end) const;

  // The list's destruction: the Lua callback unless quitting, then the callbacks are dropped and
  // the proxy lets go of the controller.
  void OnDestroy();
  // Lets go of the controller without any callback (a list freed without its destroy step).
  void Detach();

  DataShow onDataShow;
  CalcSize calcSize;

 private:
  void CheckPrefab(int32_t prefabIndex) const;

  ScrollList::AContentController* m_ContentController = nullptr;
  UIScrollListAllocator* m_Allocator = nullptr;
  Action m_OnDestroy;
};

}  // namespace QZ::Framework
