#pragma once
// WndManager: the top windows, by unique name, and the window system's per-frame handlers.
//
// - LoadWnd(name, path, callbacks...): declares a top window (WndBase::Setup(true, name, path,
//   UIHierarchy::normalRT())) with the four callbacks and returns its id. Nothing loads until the
//   first ShowWindow. -1 when the name was declared before (whatever became of that window: names
//   never leave the map), for an empty name or path ("参数错误"), or when the pool is full.
// - s_TopWndsMap keeps each name's id, not its record: a record freed and reused for another
//   window is not that name's window any more, so GetTopWnd then returns null, and the time-out
//   pass skips it.
// - Handlers (UIManager::Init adds them to Updater): Update, RareUpdate, LateUpdate do nothing;
//   LastLateUpdate runs the image fades (ImageFader::LastLateUpdate), then the pending sorting
//   pass (SortingOrder::LastLateUpdate); RareLateUpdate
//   runs every live top window's hide time-out (an exception from one is logged, the others still
//   run).
// Main thread only.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "QZUIFramework/windows/WndBase.h"
#include "engine/core/Engine.h"
#include "support/RAID.h"

namespace QZ::Framework {

class WndManager {
 public:
  using Action = WndBase::Action;

  static RAID LoadWnd(std::string name, std::string path, Action onInit = {}, Action onDestroy = {},
                      Action onShow = {}, Action onHide = {});
  static WndBase* GetTopWnd(std::string_view name);
  // The id that `name` was declared with, or -1 (the window may have been freed since).
  static RAID GetTopWndId(std::string_view name);

  static void Update() {}
  static void RareUpdate() {}
  static void LateUpdate() {}
  static void LastLateUpdate();
  static void RareLateUpdate();

  // Tests only: forgets every name (the pool is cleared separately).
  static void ClearForTests() { s_TopWndsMap.clear(); }

 private:
  // Ordinal (byte-wise) name order.
  static std::map<std::string, RAID, std::less<>>& s_TopWndsMap;
  static std::vector<RAID>& s_Scratch;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    std::map<std::string, RAID, std::less<>> s_TopWndsMap;
    std::vector<RAID> s_Scratch;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
