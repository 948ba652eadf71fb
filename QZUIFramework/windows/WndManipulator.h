#pragma once
// WndManipulator: the window operations scripts call by window id (Lua:
// QZ.Framework.WndManipulator). Static; main thread only.
//
// - ShowWindow(wndId) / HideWindow(wndId): WndBase::ShowWindow(true) / HideWindow on the live
//   window; a dead id throws std::runtime_error "WndManipulator.<op>: WndBase is null. wndId: <id>"
//   (a script error once it crosses into Lua).
// - Destroy(wndId): frees the window (WndPool::Free): its objects are destroyed and the id dies,
//   without any callback. A dead id does nothing.
// - GetSubWnd(wndId, nodeId, name): the child's node id, RAID::NULL_ID when the window is dead, not
//   loaded, or has no such child (logged).
//
// These are the window-level rows of the manipulator; the widget rows join this class when they are
// written.
#include <cstdint>
#include <string>

namespace QZ::Framework {

class WndManipulator {
 public:
  static void ShowWindow(int32_t wndId);
  static void HideWindow(int32_t wndId);
  static void Destroy(int32_t wndId);
  static int32_t GetSubWnd(int32_t wndId, int32_t nodeId, const std::string& name);
};

}  // namespace QZ::Framework
