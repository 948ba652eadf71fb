/*
 * Declares top windows under unique names and runs the frame work they share. The map leads from a
 * name to a pool id, and each access goes through WndPool, which decides whether that id still has
 * a record. The late handlers drive image fades, sorting and the hide time-out.
 */
#include "QZUIFramework/windows/WndManager.h"

#include <exception>

#include "QZUIFramework/images/ImageFader.h"
#include "QZUIFramework/sorting/SortingOrder.h"
#include "QZUIFramework/windows/UIHierarchy.h"
#include "QZUIFramework/windows/WndPool.h"
#include "QZUtility/log/Common.h"

namespace QZ::Framework {

std::map<std::string, RAID, std::less<>>& WndManager::s_TopWndsMap = s().s_TopWndsMap;
std::vector<RAID>& WndManager::s_Scratch = s().s_Scratch;

RAID WndManager::LoadWnd(std::string name, std::string path, Action onInit, Action onDestroy,
                         Action onShow, Action onHide) {
  if (name.empty() || path.empty()) {
    Common::LogError("参数错误");
    return RAID::NULL_ID;
  }
  // Checked before allocating, so a repeated name takes no pool slot. It returns without logging.
  if (s_TopWndsMap.find(name) != s_TopWndsMap.end()) return RAID::NULL_ID;
  const RAID id = WndPool::Alloc();
  WndBase* wnd = WndPool::Get(id);
  if (!wnd) return RAID::NULL_ID;
  wnd->SetupEvent(std::move(onInit), std::move(onDestroy), std::move(onShow), std::move(onHide));
  // name is copied here because the map entry below takes the original.
  wnd->Setup(true, name, std::move(path), UIHierarchy::normalRT());
  s_TopWndsMap.emplace(std::move(name), id);
  return id;
}

WndBase* WndManager::GetTopWnd(std::string_view name) { return WndPool::Get(GetTopWndId(name)); }

RAID WndManager::GetTopWndId(std::string_view name) {
  auto it = s_TopWndsMap.find(name);
  return it == s_TopWndsMap.end() ? RAID(RAID::NULL_ID) : it->second;
}

void WndManager::LastLateUpdate() {
  // Fades first: the sorting pass is the frame's last word.
  ImageFader::LastLateUpdate();
  SortingOrder::LastLateUpdate();
}

void WndManager::RareLateUpdate() {
  // Ids first: an onDestroy may declare windows (the map grows) or free them (the pool changes).
  s_Scratch.clear();
  for (const auto& [name, id] : s_TopWndsMap) s_Scratch.push_back(id);
  for (const RAID id : s_Scratch) {
    // Looked up at its turn, since an earlier window's onDestroy may have freed this one during
    // the same pass.
    WndBase* wnd = WndPool::Get(id);
    if (!wnd) continue;
    try {
      wnd->RareLateUpdate();
    } catch (...) {
      Common::LogException(std::current_exception());
    }
  }
}

}  // namespace QZ::Framework
