/*
 * Declares windows that may exist many times over: each call takes a fresh pool record and sets it
 * up for loading on demand, using the path as the name.
 */
#include "QZUIFramework/windows/WndInstanceManager.h"

#include "QZUIFramework/windows/UIHierarchy.h"
#include "QZUIFramework/windows/WndPool.h"
#include "QZUtility/log/Common.h"

namespace QZ::Framework {

RAID WndInstanceManager::LoadWnd(std::string path, WndBase::Action init) const {
  return LoadWnd(std::move(path), std::move(init), UIHierarchy::frontRT());
}

RAID WndInstanceManager::LoadWnd(std::string path, WndBase::Action init,
                                 engine::Transform* parent) const {
  if (path.empty()) {
    Common::LogError("参数错误");
    return RAID::NULL_ID;
  }
  const RAID id = WndPool::Alloc();
  WndBase* wnd = WndPool::Get(id);
  if (!wnd) return RAID::NULL_ID;
  wnd->SetupEvent(std::move(init), {}, {}, {});
  // Copied first, because path itself is moved in the next call.
  std::string name = path;
  wnd->Setup(false, std::move(name), std::move(path), parent);
  return id;
}

}  // namespace QZ::Framework
