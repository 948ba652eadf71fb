/*
 * Starts the UI in a fixed sequence behind one shared task, then passes window requests on to
 * WndManager. Init stores its task first and lets a coroutine do the work: camera, root canvas,
 * pointer data, scaler, layer roots, the caller's action and finally the frame handlers. Errors
 * thrown on the way reach callers through that task. The waiting calls go to two replaceable
 * delegates, which stay silent until something sets them.
 */
#include "QZUIFramework/windows/UIManager.h"

#include <exception>
#include <stdexcept>

#include "QZFramework/core/Updater.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZUIFramework/sorting/RaycastBlocker.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/windows/UIHierarchy.h"
#include "QZUIFramework/windows/UIScaler.h"
#include "QZUIFramework/windows/WndManager.h"
#include "QZUtility/log/Common.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace QZ::Framework {

UIManager::WaitingProcess& UIManager::openWaitingProcess = s().openWaitingProcess;
UIManager::WaitingProcess& UIManager::closeWaitingProcess = s().closeWaitingProcess;
engine::Task<>& UIManager::s_InitTask = s().s_InitTask;
bool& UIManager::m_IsBlackBorderInit = s().m_IsBlackBorderInit;

engine::Task<> UIManager::Init(Action action) {
  // The stored task stays valid after a failure too, so a later call returns the failed task and
  // does not retry.
  if (s_InitTask.valid()) {
    Common::LogWarning("UIManager.Init has run already; returning its first task");
    return s_InitTask;
  }
  // The task is stored before any step runs, so a call made from inside `action` sees it too.
  engine::TaskCompletionSource<> done;
  s_InitTask = done.task();
  // The coroutine's own task can be dropped because the outcome is reported through `done`.
  [[maybe_unused]] auto run = _InitAsync(std::move(action), done);
  return s_InitTask;
}

engine::Task<> UIManager::_InitAsync(Action action, engine::TaskCompletionSource<> done) {
  try {
    engine::GameObject* cameraObject = engine::GameObject::Find("UICamera");
    engine::Camera* camera = cameraObject ? cameraObject->GetComponent<engine::Camera>() : nullptr;
    if (!camera)
      throw std::runtime_error("UIManager.Init: no camera on a scene object named \"UICamera\"");
    UIRoots::set_camera(camera);

    engine::RectTransform* root = nullptr;
    try {
      engine::GameObject* canvas = engine::GameObject::Find("UICanvas");
      root = canvas ? engine::RectTransform::Of(canvas) : nullptr;
      // A missing canvas is logged but does not throw here; the null root is passed on, and
      // UIScaler::Init turns it into a failure.
      if (!root) Common::LogError("UI get root failed.Please set UICanvas in Scenes.");
    } catch (const std::exception& e) {
      Common::LogError(std::string("UI get root failed:") + e.what());
    }
    UIHierarchy::set_rootRT(root);

    RaycastBlocker::eventData =
        std::make_shared<engine::PointerEventData>(engine::EventSystem::current());

    const engine::Task<> scaler = UIScaler::Init();
    co_await scaler;
    UIHierarchy::Init();
    // Runs after the layer roots exist and before the frame handlers are attached. If the action
    // throws, the catch below fails the task and none of the handlers is added.
    if (IsCallbackSet(action)) action();

    Updater::onUpdate += engine::Delegate<void()>(&WndManager::Update);
    Updater::onRareUpdate += engine::Delegate<void()>(&WndManager::RareUpdate);
    Updater::onLateUpdate += engine::Delegate<void()>(&WndManager::LateUpdate);
    Updater::onLastLateUpdate += engine::Delegate<void()>(&WndManager::LastLateUpdate);
    Updater::onRareLateUpdate += engine::Delegate<void()>(&WndManager::RareLateUpdate);
  } catch (...) {
    // Hands the exception to whoever awaits the stored task; otherwise it would end in the
    // coroutine task that Init ignores.
    done.TrySetException(std::current_exception());
    co_return;
  }
  done.TrySetResult();
}

int UIManager::LoadWnd(std::string name, std::string path, Action onInit, Action onDestroy,
                       Action onShow, Action onHide) {
  // Requested before the window itself, so the border load is started first.
  InitBlackBorder();
  return WndManager::LoadWnd(std::move(name), std::move(path), std::move(onInit),
                             std::move(onDestroy), std::move(onShow), std::move(onHide));
}

void UIManager::SetLanguage(std::string, Action onComplete) {
  if (IsCallbackSet(onComplete)) onComplete();
}

void UIManager::StartWaiting(const std::string& wndName) {
  Common::Log("==========等待转圈：" + wndName);
  if (IsCallbackSet(openWaitingProcess)) openWaitingProcess(wndName);
}

void UIManager::StopWaiting(const std::string& wndName) {
  if (IsCallbackSet(closeWaitingProcess)) closeWaitingProcess(wndName);
}

void UIManager::InitBlackBorder() {
  if (m_IsBlackBorderInit) return;
  // Set before the request, so further calls made while the border is loading do not ask for it
  // again. A failed load is not repeated either.
  m_IsBlackBorderInit = true;
  [[maybe_unused]] auto task =
      ResourceManager::CreatePrefabInstance(BLACK_BORDER_PATH, [](engine::GameObject* instance) {
        // The front root is looked up when the instance arrives, not when it was requested. A null
        // instance is skipped.
        if (instance)
          UIHierarchy::AttachKeepingLayout(instance->transform(), UIHierarchy::frontRT());
      });
}

}  // namespace QZ::Framework
