#include "QZUIFramework/windows/WndManipulator.h"

#include <stdexcept>
#include <string>

#include "QZUIFramework/windows/WndBase.h"
#include "QZUIFramework/windows/WndPool.h"

namespace QZ::Framework {

namespace {
// Scripts hold ids; a dead one is a script error, raised with the id. Plain concatenation: the
// composite formatter's argument list trips GCC's -Wmaybe-uninitialized at -O1.
WndBase& LiveWindow(const char* operation, int32_t wndId) {
  WndBase* wnd = WndPool::Get(wndId);
  if (!wnd) {
    throw std::runtime_error(std::string("WndManipulator.") + operation +
                             ": WndBase is null. wndId: " + std::to_string(wndId));
  }
  return *wnd;
}
}  // namespace

void WndManipulator::ShowWindow(int32_t wndId) { LiveWindow("ShowWindow", wndId).ShowWindow(true); }

void WndManipulator::HideWindow(int32_t wndId) { LiveWindow("HideWindow", wndId).HideWindow(); }

void WndManipulator::Destroy(int32_t wndId) { WndPool::Free(wndId); }

int32_t WndManipulator::GetSubWnd(int32_t wndId, int32_t nodeId, const std::string& name) {
  WndBase* wnd = WndPool::Get(wndId);
  return wnd ? wnd->GetChildNodeId(nodeId, name, WndLogLevel::Log).intValue() : RAID::NULL_ID;
}

}  // namespace QZ::Framework
