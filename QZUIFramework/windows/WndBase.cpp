/*
 * Runs one window record from declaration through loading, showing and hiding to the destruction
 * of its root object. Setup fills the record, the first ShowWindow of an async window starts
 * LoadAsync, and the finished load binds the object, indexes its children and applies the latest
 * show or hide request. The load state decides what each call may do: child lookups and tree
 * changes need Complete, while show and hide requests are remembered in any state. Because a
 * record can be reset during a load, the stored task tells a resumed load whether it still owns
 * the record.
 */
#include "QZUIFramework/windows/WndBase.h"

#include <exception>
#include <utility>

#include "QZFramework/config/GameConfig.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZUIFramework/sorting/SortingOrder.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/windows/UIManager.h"
#include "QZUIFramework/windows/UIWnd.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"

namespace QZ::Framework {

namespace {

// Installed by the shell (or a test) for the engine's lifetime.
struct InstantiateState {
  WndBase::InstantiateProcess process;
};
// Returned by reference, so SetInstantiateProcess assigns straight into the engine-owned state.
WndBase::InstantiateProcess& InstantiateHook() {
  return engine::EngineOwned<InstantiateState>().process;
}

engine::Task<engine::GameObject*> Instantiate(const std::string& path) {
  if (const auto& hook = InstantiateHook()) return hook(path);
  return ResourceManager::CreatePrefabInstance(path);
}

float Now() { return engine::Time::realtimeSinceStartup(); }

// Null both when the object is gone and when it has no UIWnd, so callers handle the two cases
// alike.
UIWnd* UIWndOf(const engine::Ref<engine::GameObject>& ref) {
  engine::GameObject* go = ref.get();
  return go ? go->GetComponent<UIWnd>() : nullptr;
}

// The type's own name, as scripts and content know it ("UIWnd", not "QZ::Framework::UIWnd").
std::string ShortTypeName(const std::type_info& type) {
  std::string name = engine::DemangledTypeName(type);
  // Cuts after the last "::": in "QZ::Framework::UIWnd" it is found at 13, and substr(15) gives
  // "UIWnd". A name without "::" is returned whole.
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace

void WndBase::SetInstantiateProcess(InstantiateProcess process) {
  InstantiateHook() = std::move(process);
}

engine::RectTransform* WndBase::rectTransform() const {
  engine::GameObject* go = m_Go.get();
  return go ? engine::RectTransform::Of(go) : nullptr;
}

engine::Vector2 WndBase::sizeDelta() const {
  const engine::RectTransform* rt = rectTransform();
  return rt ? rt->sizeDelta() : engine::Vector2{};
}

void WndBase::Setup(bool isMain, std::string name, std::string path, engine::Transform* parent) {
  // The leading true is isAsync: top and instance windows both load on demand, and only isMain
  // tells them apart.
  m_Desc = Desc{true, isMain, std::move(name), std::move(path), parent};
  m_States = States{false, WndLoadState::None, Now()};
}

void WndBase::Setup(engine::GameObject* go, std::string name) {
  if (go) {
    if (name.empty()) name = go->name();
    go->set_name(name);
  }
  // Copied before the next line moves name away.
  std::string path = name;
  m_Desc = Desc{false, false, std::move(name), std::move(path), nullptr};
  // Complete from the start, so ShowWindow goes straight to the root's UIWnd. This holds even for
  // a null go, where gameObject() stays null.
  m_States = States{false, WndLoadState::Complete, Now()};
  BindGameObject(go);
}

void WndBase::SetupEvent(Action onInit, Action onDestroy, Action onShow, Action onHide) {
  m_Events =
      WndEvent{std::move(onInit), std::move(onDestroy), std::move(onShow), std::move(onHide)};
}

void WndBase::BindGameObject(engine::GameObject* go) {
  m_Go = go;
  // With a null go the tree is not touched.
  if (go) m_Tree.Build(go);
}

void WndBase::Raise(const Action& action) {
  if (IsCallbackSet(action)) action();
}

void WndBase::ShowWindow(bool tempFeat_ShouldWaiting) {
  // Recorded before any early return, because LoadAsync reads this flag when it finishes to choose
  // between showing and hiding.
  m_States.show = true;
  if (m_Desc.isAsync) {
    // Replaces the old hide time with a huge value, so the time-out comparison cannot hold until
    // HideWindow writes a real time again.
    m_States.lastHideTime = SHOWN_HIDE_TIME;
    if (m_States.loadState == WndLoadState::Loading) return;  // the load shows it when done
    if (m_States.loadState == WndLoadState::None) {
      // The task is not awaited here; LoadAsync handles its own failures and calls ShowWindow
      // again once the state is Complete.
      [[maybe_unused]] auto load = LoadAsync(tempFeat_ShouldWaiting);
      return;
    }
  }
  UIWnd* wnd = UIWndOf(m_Go);
  if (!wnd) return;
  wnd->ShowWindow();
  Raise(m_Events.onShow);
}

void WndBase::HideWindow() {
  m_States.show = false;
  if (m_Desc.isMain) {
    m_States.lastHideTime = Now();
    // A hide during a load only leaves its flag and time behind; LoadAsync calls HideWindow again
    // when the object is there.
    if (!IsComplete()) return;
  }
  UIWnd* wnd = UIWndOf(m_Go);
  if (!wnd) return;
  wnd->HideWindow();
  Raise(m_Events.onHide);
}

engine::Task<> WndBase::LoadAsync(bool waiting) {
  Common::Log("WndBase Loading " + m_Desc.path);
  // Set before the first suspension, so a second ShowWindow meanwhile does not start another load.
  m_States.loadState = WndLoadState::Loading;
  // Path "ui/bag" with name "Bag" gives "ui/bag#Bag"; an instance window, whose name equals its
  // path, keeps the plain path.
  const std::string hierarchyName =
      m_Desc.path == m_Desc.name ? m_Desc.name : m_Desc.path + "#" + m_Desc.name;
  // Copies: the record may be reset (and reused) while the load runs.
  const std::string wndName = m_Desc.name;
  const std::string path = m_Desc.path;

  engine::Task<engine::GameObject*> task;
  try {
    task = Instantiate(path);
  } catch (...) {
    // A loader that throws before it hands out a task fails this load like a failed task.
    task = engine::Task<engine::GameObject*>::FromException(std::current_exception());
  }
  // Decided once and kept, so StopWaiting runs exactly when StartWaiting did, whatever the task's
  // state is by then.
  const bool waited = waiting && !task.IsCompleted();
  if (waited) UIManager::StartWaiting(wndName);
  // Reset clears this member and a newer load overwrites it; the comparison after the await relies
  // on that.
  m_ActiveTask = task;

  engine::GameObject* loaded = nullptr;
  std::exception_ptr failure;
  try {
    loaded = co_await task;
  } catch (...) {
    failure = std::current_exception();
  }
  const engine::Ref<engine::GameObject> instance(loaded);
  // Comes before the ownership check and uses the copied name, so a discarded load also ends its
  // own waiting.
  if (waited) UIManager::StopWaiting(wndName);

  // A different task state means the record was reset or started another load. The late object is
  // destroyed and the record, which may now belong to another window, is left untouched.
  if (m_ActiveTask.state() != task.state()) {
    if (instance) engine::Destroy(instance.get());
    co_return;
  }
  m_ActiveTask = {};
  if (!instance) {
    // Stays declared and keeps `show`: the next ShowWindow tries again instead of leaving the
    // window Loading (and the waiting overlay open) for good.
    if (failure) Common::LogException(failure);
    Common::LogError("WndBase Load Failed: " + path);
    m_States.loadState = WndLoadState::None;
    co_return;
  }

  engine::GameObject* go = instance.get();
  go->set_name(hierarchyName);
  if (go->GetComponent<engine::Canvas>() && !go->GetComponent<engine::GraphicRaycaster>())
    go->AddComponent<engine::GraphicRaycaster>();
  // Made at the scene root, its canvas was placed by the screen; nested now, it takes its own rect
  // back and is laid out by the parent's (engine::Canvas).
  go->transform()->SetParent(m_Desc.parent.get(), false);
  // Must precede the callbacks: onInit may look up children, which needs Complete, and ShowWindow
  // would return early while still Loading.
  m_States.loadState = WndLoadState::Complete;

  try {
    // The tree is built before onInit so that its child lookups find nodes.
    BindGameObject(go);
    SortingOrder::Resort();
    Raise(m_Events.onInit);
    // onInit may have reset this record, leaving no object to show. The show flag is read only
    // now, so a request made by onInit counts too.
    if (m_Go) {
      if (m_States.show) ShowWindow(true);
      else HideWindow();
    }
  } catch (...) {
    Common::LogException(std::current_exception());
  }
}

void WndBase::Reset() {
  m_Desc = Desc{};
  m_States = States{};
  // Dropping the task makes a load still in flight discard its object when it resumes.
  m_ActiveTask = {};
  if (engine::GameObject* go = m_Go.get()) engine::Destroy(go);
  m_Go = nullptr;
  m_Tree.Reset();
  m_Events = WndEvent{};
}

void WndBase::RareLateUpdate() {
  if (!m_Desc.isMain || m_States.show || !IsComplete()) return;
  // Strictly less: with a time-out of 30, a window hidden at 100 stays at exactly 130 and goes on
  // the first pass after that.
  if (!(m_States.lastHideTime < Now() - GameConfig::wndTimeout)) return;
  Common::Log("WndBase Destroy Start: " + m_Desc.name);
  // Raised while the root and tree still exist, so the callback can reach the window's children.
  Raise(m_Events.onDestroy);
  m_Tree.Reset();
  if (engine::GameObject* go = m_Go.get()) engine::Destroy(go);
  m_Go = nullptr;
  // Description and callbacks are kept, so the next ShowWindow loads the window again from the
  // same path.
  m_States.loadState = WndLoadState::None;
  Common::Log("WndBase Destroy Success: " + m_Desc.name);
}

bool WndBase::Reopen() {
  if (!m_Desc.isAsync || !IsComplete()) return false;
  Common::Log("WndBase Reopen: " + m_Desc.name);
  Raise(m_Events.onDestroy);
  m_Tree.Reset();
  if (engine::GameObject* go = m_Go.get()) engine::Destroy(go);
  m_Go = nullptr;
  m_States.loadState = WndLoadState::None;
  // The show flag outlives the teardown. A hidden window stays unloaded until its next ShowWindow.
  if (m_States.show) ShowWindow(true);
  return true;
}

void WndBase::LogNotLoaded() const { Common::LogError(m_Desc.name + " 未加载完成或已被卸载"); }

RAID WndBase::GetChildNodeId(RAID rootId, std::string_view name, WndLogLevel logLevel) const {
  if (!IsComplete()) {
    LogNotLoaded();
    return RAID::NULL_ID;
  }
  const RAID found = m_Tree.GetId(rootId, name);
  // The base node is checked only after a miss, so a successful lookup needs no second query.
  if (!found.IsNull()) return found;
  if (!m_Tree.IsExist(rootId)) {
    Common::LogError("{0} 上找不到 {1} 子窗口", m_Desc.name, rootId.intValue());
    return RAID::NULL_ID;
  }
  // None and Error pass through silently and just return NULL_ID.
  if (logLevel == WndLogLevel::Warning || logLevel == WndLogLevel::Log) {
    // The name the node was indexed under: its object may have been destroyed elsewhere.
    const std::string& baseName = m_Tree.GetNodeName(rootId);
    if (logLevel == WndLogLevel::Warning)
      Common::LogWarning("{0}.{1} 上找不到 {2}", m_Desc.name, baseName, name);
    else Common::Log("{0}.{1} 上找不到 {2}", m_Desc.name, baseName, name);
  }
  return RAID::NULL_ID;
}

engine::GameObject* WndBase::GetChildGameObject(RAID nodeId, std::string_view name,
                                                WndLogLevel logLevel) const {
  const RAID id = GetChildNodeId(nodeId, name, logLevel);
  return id.IsNull() ? nullptr : m_Tree.GetGameObject(id);
}

void WndBase::ReportMissingComponent(engine::GameObject* go, std::string_view childname,
                                     const std::type_info& type, WndLogLevel logLevel) const {
  if (logLevel != WndLogLevel::Warning && logLevel != WndLogLevel::Log) return;
  const std::string message =
      Format("{0}.{1} 上找不到组件 {2}", m_Desc.name, childname, ShortTypeName(type));
  if (logLevel == WndLogLevel::Warning) engine::Debug::LogWarning(message, go);
  else engine::Debug::Log(message, go);
}

RAID WndBase::CreateChildGameObject(RAID nodeId, std::string_view name,
                                    std::string_view newNodeName) {
  if (!IsComplete()) {
    LogNotLoaded();
    return RAID::NULL_ID;
  }
  // A missing base is reported as a warning, and its NULL_ID is handed on to the tree.
  return m_Tree.CreateNode(GetChildNodeId(nodeId, name, WndLogLevel::Warning), newNodeName);
}

RAID WndBase::CreateChildGameObjectFromPrefab(RAID nodeId, std::string_view name,
                                              std::string_view newNodeName,
                                              const engine::Ref<engine::Template>& prefab) {
  if (!IsComplete()) {
    LogNotLoaded();
    return RAID::NULL_ID;
  }
  return m_Tree.CreateNodeFromPrefab(GetChildNodeId(nodeId, name, WndLogLevel::Warning),
                                     newNodeName, prefab);
}

void WndBase::DestroyChildGameObject(RAID nodeId, std::string_view name) {
  if (!IsComplete()) {
    LogNotLoaded();
    return;
  }
  // A missing child is reported at the Log level here, not as a warning as when creating.
  m_Tree.DestroyNode(GetChildNodeId(nodeId, name, WndLogLevel::Log));
}

}  // namespace QZ::Framework
