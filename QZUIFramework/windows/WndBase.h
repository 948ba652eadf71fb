#pragma once
// WndBase: the record of one window (one pool slot, reset and reused, never destroyed).
//
// Kinds, by how they are declared:
// - top windows (WndManager::LoadWnd): Setup(isMain = true, ...), under the Normal layer root,
//   loaded on first show, destroyed again after wndTimeout seconds hidden (RareLateUpdate);
// - instance windows (WndInstanceManager::LoadWnd): Setup(isMain = false, ...), never timed out;
// - bound windows (Setup(go, name)): an existing object, Complete at once.
//
// Lifecycle (loadState, with `show` as a separate flag): None -> Loading on the first ShowWindow of
// an async window; Loading -> Complete when the instance is bound; a timed-out top window goes back
// to None; Reset (the pool's Free) empties the record. Callbacks, all optional (IsCallbackSet):
// onInit after the instance is bound and indexed; onShow / onHide after the root's UIWnd changed
// state, on every show or hide request of a loaded window (a root without UIWnd raises neither);
// onDestroy just before a timed-out instance is destroyed. Reset raises nothing.
//
// Loading (ShowWindow on a None async window):
// - logs "WndBase Loading <path>", instantiates the template through the instantiate process
//   (ResourceManager::CreatePrefabInstance unless a test installed another). When `waiting` and
//   the task did not complete at once, UIManager::StartWaiting(name) ... StopWaiting(name) bracket
//   the wait.
// - A record reset (or freed and reused) meanwhile discards the late instance (destroyed, no log).
// - Otherwise the instance is named `name` (or "path#name" when they differ), gets a graphic
//   raycaster when it has a canvas without one, goes under desc.parent (local placement kept) and
//   the window is Complete; then, exceptions logged through Common::LogException, the tree is
//   built, SortingOrder::Resort(), onInit, and ShowWindow(true) or HideWindow() after `show`.
// - A failed or empty instantiation logs "WndBase Load Failed: <path>" (and the exception, if
//   any), stops the waiting indicator, and returns the window to None with `show` kept, so the
//   next ShowWindow tries again.
//
// Child lookups (nodeId, name or path, log level): see GetChildNodeId. Node 0 is the root.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "QZUtility/log/Common.h"
#include "engine/core/Delegate.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "support/GOTree.h"
#include "support/RAID.h"

namespace engine {
class Template;
}

namespace QZ::Framework {

// How loudly a child lookup reports a missing child.
enum class WndLogLevel : int32_t { None = 0, Log = 1, Warning = 2, Error = 3 };

class WndBase {
 public:
  using Action = engine::Delegate<void()>;

  enum class WndLoadState : uint8_t { None = 0, Loading = 1, Complete = 2 };

  struct Desc {
    bool isAsync = false;  // loaded from a template by this record
    bool isMain = false;   // top window: subject to the hide time-out
    std::string name;
    std::string path;  // template resource path
    engine::Ref<engine::Transform> parent;
  };
  struct States {
    bool show = false;  // the scripts want it visible
    WndLoadState loadState = WndLoadState::None;
    float lastHideTime = 0;  // real seconds since start
  };
  struct WndEvent {
    Action onInit, onDestroy, onShow, onHide;
  };

  // The instantiation that loads a window's template. Tests install one that hands out tasks they
  // finish themselves; an empty process restores ResourceManager::CreatePrefabInstance.
  using InstantiateProcess =
      std::function<engine::Task<engine::GameObject*>(const std::string& path)>;
  static void SetInstantiateProcess(InstantiateProcess process);

  // `lastHideTime` while a show request is pending: never times out.
  static constexpr float SHOWN_HIDE_TIME = 1000000000.0f;
  // Local z of hidden windows: far behind the UI plane.
  static constexpr float HIDDEN_Z = -100000.0f;

  WndBase() = default;
  WndBase(const WndBase&) = delete;
  WndBase& operator=(const WndBase&) = delete;

  RAID id;

  const Desc& desc() const { return m_Desc; }
  const States& states() const { return m_States; }
  const WndEvent& events() const { return m_Events; }
  engine::GameObject* gameObject() const { return m_Go.get(); }
  engine::RectTransform* rectTransform() const;
  // The root's size delta; zero without a root rect transform.
  engine::Vector2 sizeDelta() const;
  Hierarchy::GOTree& tree() { return m_Tree; }
  const Hierarchy::GOTree& tree() const { return m_Tree; }
  // The load in flight, or an empty task.
  const engine::Task<engine::GameObject*>& activeTask() const { return m_ActiveTask; }

  // Declaring.
  // - Setup(isMain, name, path, parent): an async window, None, hidden, lastHideTime = now.
  // - Setup(go, name): a bound window: an empty name takes the object's name, and the object is
  //   renamed to `name`; Complete at once; path = name; the tree is built from go (when given).
  // - SetupEvent replaces the four callbacks.
  void Setup(bool isMain, std::string name, std::string path, engine::Transform* parent);
  void Setup(engine::GameObject* go, std::string name = {});
  void SetupEvent(Action onInit, Action onDestroy, Action onShow, Action onHide);
  // m_Go := go; the tree is rebuilt from it when it exists.
  void BindGameObject(engine::GameObject* go);

  // Showing and hiding (see the header comment). Every caller passes true.
  void ShowWindow(bool tempFeat_ShouldWaiting);
  void HideWindow();
  // Back to an empty record: root destroyed, tree and callbacks cleared, load discarded. No callback.
  void Reset();
  // The hide time-out of top windows (WndManager calls it on the rare late event): hidden,
  // Complete and hidden since before now - GameConfig::wndTimeout (real time) -> onDestroy, the
  // root is destroyed, None. The record, id, callbacks and name stay.
  void RareLateUpdate();
  // A loaded async window goes through its lifecycle again, for a template that changed (the
  // runner's --dev mode): onDestroy, the root is destroyed, None; then, when the scripts want it
  // shown, ShowWindow loads the template afresh (onInit, a new tree, onShow). False, doing
  // nothing, unless the window is async and Complete.
  bool Reopen();

  // Child lookups.
  // - GetChildNodeId: -1 with the error "<name> 未加载完成或已被卸载" unless Complete; the tree's id
  //   for (rootId, name) when there is one; else -1, reported as "{0}.{1} 上找不到 {2}" (window name,
  //   the base node's object name, "null" once that object is gone, `name`) as a warning for
  //   Warning, information for Log, nothing for None and Error; when the base node itself is not
  //   live, the error "{0} 上找不到 {1} 子窗口" (window name, rootId) at any level.
  // - GetChildGameObject: that node's object, or null.
  // - GetChildComponent<T>: T on that object; when the object exists without T, the engine log gets
  //   "{0}.{1} 上找不到组件 {2}" (window name, childname, T's name) with the object as context: a
  //   warning for Warning, information for Log, nothing otherwise. GetOrAddChildComponent adds the
  //   missing T instead (null when the add is refused).
  RAID GetChildNodeId(RAID rootId, std::string_view name, WndLogLevel logLevel) const;
  engine::GameObject* GetChildGameObject(RAID nodeId, std::string_view name,
                                         WndLogLevel logLevel) const;
  template <class T>
  T* GetChildComponent(RAID nodeId, std::string_view childname, WndLogLevel logLevel) const;
  template <class T>
  T* GetOrAddChildComponent(RAID nodeId, std::string_view childname, WndLogLevel logLevel) const;

  // Changing the tree: only when Complete, else the error "<name> 未加载完成或已被卸载" and -1.
  RAID CreateChildGameObject(RAID nodeId, std::string_view name, std::string_view newNodeName);
  RAID CreateChildGameObjectFromPrefab(RAID nodeId, std::string_view name,
                                       std::string_view newNodeName,
                                       const engine::Ref<engine::Template>& prefab);
  void DestroyChildGameObject(RAID nodeId, std::string_view name);

 private:
  engine::Task<> LoadAsync(bool waiting);
  bool IsComplete() const { return m_States.loadState == WndLoadState::Complete; }
  void LogNotLoaded() const;
  void ReportMissingComponent(engine::GameObject* go, std::string_view childname,
                              const std::type_info& type, WndLogLevel logLevel) const;
  static void Raise(const Action& action);

  engine::Ref<engine::GameObject> m_Go;
  Hierarchy::GOTree m_Tree;
  Desc m_Desc;
  States m_States;
  WndEvent m_Events;
  engine::Task<engine::GameObject*> m_ActiveTask;
};

template <class T>
T* WndBase::GetChildComponent(RAID nodeId, std::string_view childname, WndLogLevel logLevel) const {
  engine::GameObject* go = GetChildGameObject(nodeId, childname, logLevel);
  if (!go) return nullptr;
  T* component = go->GetComponent<T>();
  if (!component) ReportMissingComponent(go, childname, typeid(T), logLevel);
  return component;
}

template <class T>
T* WndBase::GetOrAddChildComponent(RAID nodeId, std::string_view childname,
                                   WndLogLevel logLevel) const {
  engine::GameObject* go = GetChildGameObject(nodeId, childname, logLevel);
  if (!go) return nullptr;
  if (T* component = go->GetComponent<T>()) return component;
  return go->AddComponent<T>();
}

}  // namespace QZ::Framework
