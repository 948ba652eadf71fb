/*
 * Shows one overlay object while windows are loading. SetupWaiting prepares the object and hooks
 * two callbacks into UIManager, which then drive a shared counter: opening raises it and shows the
 * overlay, closing lowers it and may hide it. Both callbacks apply the same ignore test, so an
 * ignored window affects neither side of the count.
 */
#include "QZUIFramework/windows/QZUIFrameworkExtension.h"

#include "QZUIFramework/windows/UIHierarchy.h"
#include "QZUIFramework/windows/UIManager.h"
#include "QZUtility/log/Common.h"
#include "engine/ui/Canvas.h"

namespace QZ::Framework {

int32_t& QZUIFrameworkExtension::s_WaitingCount = s().s_WaitingCount;
std::unordered_set<std::string>& QZUIFrameworkExtension::s_UIIgnoreSet = s().s_UIIgnoreSet;
engine::Ref<engine::GameObject>& QZUIFrameworkExtension::s_Waiting = s().s_Waiting;

void QZUIFrameworkExtension::SetupWaiting(engine::GameObject* go,
                                          const std::vector<std::string>& ignoreSet) {
  if (!go) {
    Common::LogError("参数错误");
    return;
  }
  // Names accumulate over repeated calls; duplicates have no effect.
  s_UIIgnoreSet.insert(ignoreSet.begin(), ignoreSet.end());
  if (engine::GameObject* canvasRoot = engine::GameObject::Find("UICanvas"))
    UIHierarchy::AttachKeepingLayout(go->transform(), canvasRoot->transform());
  auto* canvas = go->GetComponent<engine::Canvas>();
  if (!canvas) canvas = go->AddComponent<engine::Canvas>();
  if (canvas) canvas->set_sortingLayerName("UI");
  go->SetActive(false);
  s_Waiting = go;
  UIManager::openWaitingProcess = &QZUIFrameworkExtension::OpenWaiting;
  UIManager::closeWaitingProcess = &QZUIFrameworkExtension::CloseWaiting;
}

void QZUIFrameworkExtension::OpenWaiting(std::string wndName) {
  if (IsIgnored(wndName)) return;
  ++s_WaitingCount;
  if (engine::GameObject* go = s_Waiting.get()) go->SetActive(true);
}

void QZUIFrameworkExtension::CloseWaiting(std::string wndName) {
  if (IsIgnored(wndName)) return;
  // The old value decides. With two windows open the count is 2: the first close sees 2 and leaves
  // the overlay up, the second sees 1 and hides it.
  const int32_t before = s_WaitingCount--;
  if (before == 1)
    if (engine::GameObject* go = s_Waiting.get()) go->SetActive(false);
}

}  // namespace QZ::Framework
