/*
 * Forwards a script's list operations to the content controller while one is attached, and turns
 * them into no-ops afterwards. Calls that name a template test for the controller first and then
 * check the index against the allocator's count, so a bad index throws before the controller sees
 * it and a detached proxy doesn't throw. OnDestroy ends in Detach, which clears both pointers and
 * the callbacks; neither object is deleted here.
 */
#include "QZUIFramework/lists/UIScrollListProxy.h"

#include <stdexcept>
#include <string>

#include "QZFramework/core/Game.h"
#include "QZUIFramework/lists/AContentController.h"
#include "QZUIFramework/lists/UIScrollListAllocator.h"
#include "QZUIFramework/widgets/UIBase.h"

namespace QZ::Framework {

UIScrollListProxy::UIScrollListProxy() { throw std::logic_error("不允许调用无参Proxy构造函数"); }

UIScrollListProxy::UIScrollListProxy(ScrollList::AContentController* controller,
                                     UIScrollListAllocator* allocator)
    : m_ContentController(controller), m_Allocator(allocator) {}

// With 3 templates, 0 to 2 pass while -1 and 3 throw. Without an allocator there is no count to
// test against, so any index passes.
void UIScrollListProxy::CheckPrefab(int32_t prefabIndex) const {
  if (m_Allocator && (prefabIndex < 0 || prefabIndex >= m_Allocator->prefabCount()))
    throw std::out_of_range("UIScrollListProxy: prefabIndex " + std::to_string(prefabIndex) +
                            " is outside the list's " + std::to_string(m_Allocator->prefabCount()) +
                            " templates");
}

void UIScrollListProxy::Add(int32_t prefabIndex) {
  if (!m_ContentController) return;
  CheckPrefab(prefabIndex);
  m_ContentController->Add(prefabIndex);
}
void UIScrollListProxy::AddEmpty(int32_t count) {
  if (m_ContentController) m_ContentController->AddEmpty(count);
}
void UIScrollListProxy::Insert(int32_t index, int32_t prefabIndex) {
  if (!m_ContentController) return;
  CheckPrefab(prefabIndex);
  m_ContentController->Insert(index, prefabIndex);
}
void UIScrollListProxy::InsertEmpty(int32_t index) {
  if (m_ContentController) m_ContentController->InsertEmpty(index);
}
void UIScrollListProxy::ChangeAt(int32_t index) {
  if (m_ContentController) m_ContentController->ChangeAt(index);
}
void UIScrollListProxy::ChangeAt(int32_t index, int32_t prefabIndex) {
  if (!m_ContentController) return;
  CheckPrefab(prefabIndex);
  m_ContentController->ChangeAt(index, prefabIndex);
}
void UIScrollListProxy::SetEmptyAt(int32_t index) {
  if (m_ContentController) m_ContentController->SetEmptyAt(index);
}
void UIScrollListProxy::SetAllEmpty() {
  if (m_ContentController) m_ContentController->SetAllEmpty();
}
void UIScrollListProxy::RemoveAt(int32_t index) {
  if (m_ContentController) m_ContentController->RemoveAt(index);
}
void UIScrollListProxy::RemoveAll() {
  if (m_ContentController) m_ContentController->RemoveAll();
}

int32_t UIScrollListProxy::GetWndBase(int32_t index) const {
  return m_ContentController ? static_cast<int32_t>(m_ContentController->GetWndBase(index)) : -1;
}

void UIScrollListProxy::GetMaxRange(int32_t& start, int32_t& end) const {
  // Zeroed first, so both outputs are set even when no controller is left to fill them.
  start = end = 0;
  if (m_ContentController) m_ContentController->GetMaxRange(start, end);
}

void UIScrollListProxy::OnDestroy() {
  // Moved to a local and cleared before the call, so a nested OnDestroy finds no callback to run
  // again. The controller is still attached when the callback starts, so the script can still use
  // the list; Detach must stay after it.
  Action onDestroy = std::move(m_OnDestroy);
  m_OnDestroy = nullptr;
  if (!Game::quitting() && IsCallbackSet(onDestroy)) onDestroy();
  Detach();
}

void UIScrollListProxy::Detach() {
  onDataShow = nullptr;
  calcSize = nullptr;
  m_OnDestroy = nullptr;
  m_ContentController = nullptr;
  m_Allocator = nullptr;
}

}  // namespace QZ::Framework
