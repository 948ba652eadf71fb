#pragma once
// GameObject: a named node of the scene with one transform, ordered components and children.
//
// Ownership: the scene owns root objects; an object owns its components and its children. Keep
// Ref<GameObject> / Ref<T> across frames, never raw pointers.
// Destruction:
// - Destroy(obj) takes effect at the end of the frame; DestroyImmediate(obj) at once. Either way
//   OnDisable and OnDestroy run, every weak handle reads null from then on, and the memory is
//   released after the current frame (so a callback that destroys its own object may return safely).
// - Destroying a Transform is refused (destroy the object instead).
// Persistence: DontDestroyOnLoad(root) and the don't-save hide flags keep an object across scene loads.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

enum class HideFlags : uint32_t {
  None = 0,
  HideInHierarchy = 1,
  HideInInspector = 2,
  DontSaveInEditor = 4,
  NotEditable = 8,
  DontSaveInBuild = 16,
  DontUnloadUnusedAsset = 32,
  DontSave = 52,
  HideAndDontSave = 61,
};
constexpr HideFlags operator|(HideFlags a, HideFlags b) {
  return static_cast<HideFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasAny(HideFlags a, HideFlags b) {
  return (static_cast<uint32_t>(a) & static_cast<uint32_t>(b)) != 0;
}

// Component requirements and uniqueness, declared by a component class:
//   using RequiredComponents = engine::Requires<Canvas, GraphicRaycaster>;  // added first when missing
//   using DisallowMultipleComponent = Graphic;  // refused while the object has a Graphic already
// Both are inherited by derived classes. They apply to every AddComponent, the template reader's
// included (it reuses a component that a requirement added instead of adding a second one). A
// required transform kind cannot be added later: the add is refused unless the object was made
// with it (CreateWith<RectTransform>).
template <class... T>
struct Requires {};

class GameObject final : public Object {
 public:
  // A new active object with a plain Transform, at the scene root or under `parent`.
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  // The same with a derived transform type (a rect transform, say).
  template <class TTransform>
  static GameObject* CreateWith(std::string name, Transform* parent = nullptr) {
    return CreateInternal(std::move(name), parent, std::make_unique<TTransform>());
  }
  static GameObject* CreateWithTransform(std::string name, Transform* parent,
                                         std::unique_ptr<Transform> transform) {
    return CreateInternal(std::move(name), parent, std::move(transform));
  }
  ~GameObject() override;

  Transform* transform() const { return transform_; }

  // Adds a component; Awake (and OnEnable) run inside this call when the object is active.
  // Requirements (see Requires below) are added first, so T's Awake finds them. A refused add
  // (destroyed object, a second component where the class disallows it, a requirement that cannot
  // be met) logs an error with the object as context and returns null.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    if (!CanAdd<T>()) return nullptr;
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    if constexpr (std::is_base_of_v<Behaviour, T>) detail_InitBehaviour<T>(raw);
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) return t;
    return nullptr;
  }
  // Queries into a caller's vector: `out` is cleared first and keeps its capacity, so a reused
  // vector makes them allocation-free. Children queries walk depth first in sibling order;
  // includeInactive also visits inactive objects (the object itself included).
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    out.clear();
    AppendComponents(out);
  }
  template <class T>
  void AppendComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) out.push_back(t);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls ReceiveMessage(message, param) on each of the object's components, in order (components
  // added by a receiver are not called; removed ones are skipped). Returns how many received it;
  // none logs the warning "SendMessage <message> has no receiver!" with the object as context.
  int SendMessage(std::string_view message, const std::any& param = {});

  // Puts `next` in place of the object's transform, for a change of transform kind (see
  // RectTransform::Upgrade): local position, rotation and scale, parent, children and sibling
  // place carry over; the old transform is destroyed (its Refs read null). Returns `next`; null
  // (and `next` dropped) for a destroyed object.
  Transform* ReplaceTransform(std::unique_ptr<Transform> next);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }
  HideFlags hideFlags() const { return hideFlags_; }
  void set_hideFlags(HideFlags flags) { hideFlags_ = flags; }
  bool persistent() const { return persistent_ || HasAny(hideFlags_, HideFlags::DontSave); }

  // First active object named `name` (depth first over the roots), or by "root/child" path.
  static GameObject* Find(std::string_view name);

  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

 private:
  friend class Transform;
  friend class Engine;
  friend class SceneManager;
  friend void DontDestroyOnLoad(GameObject*);
  GameObject(std::string name);
  template <class T>
  bool CanAdd();
  template <class... R>
  bool AddRequired(const std::type_info& requester, Requires<R...>*);
  template <class R>
  bool AddOneRequired(const std::type_info& requester);
  void ReportRefusedAdd(const std::type_info& type, const std::string& reason);
  template <class T>
  void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const;
  static GameObject* CreateInternal(std::string name, Transform* parent,
                                    std::unique_ptr<Transform> transform);
  void Attach(std::unique_ptr<Component> component);
  void UpdateActiveInHierarchy(bool parentActive);

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
  int layer_ = 0;
  HideFlags hideFlags_ = HideFlags::None;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
};

void Destroy(Object* object);
void DestroyImmediate(Object* object);
template <class T>
void Destroy(const Ref<T>& r) {
  Destroy(static_cast<Object*>(r.get()));
}
template <class T>
void DestroyImmediate(const Ref<T>& r) {
  DestroyImmediate(static_cast<Object*>(r.get()));
}
void DontDestroyOnLoad(GameObject* root);

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (auto& child : children_)
    if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  out.clear();
  AppendComponentsInChildren(out, includeInactive);
}

template <class T>
void GameObject::AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  AppendComponents<T>(out);
  for (auto& child : children_) child->AppendComponentsInChildren<T>(out, includeInactive);
}

template <class T>
bool GameObject::CanAdd() {
  if (destroyed()) {
    ReportRefusedAdd(typeid(T), "the object is destroyed");
    return false;
  }
  if constexpr (requires { typename T::DisallowMultipleComponent; }) {
    if (GetComponent<typename T::DisallowMultipleComponent>()) {
      ReportRefusedAdd(typeid(T), "the object already has one of that kind");
      return false;
    }
  }
  if constexpr (requires { typename T::RequiredComponents; })
    return AddRequired(typeid(T), static_cast<typename T::RequiredComponents*>(nullptr));
  return true;
}

template <class... R>
bool GameObject::AddRequired(const std::type_info& requester, Requires<R...>*) {
  return (AddOneRequired<R>(requester) && ...);
}

template <class R>
bool GameObject::AddOneRequired(const std::type_info& requester) {
  if (GetComponent<R>()) return true;
  if constexpr (std::is_base_of_v<Transform, R> || std::is_abstract_v<R>) {
    ReportRefusedAdd(requester,
                     "it requires " + DemangledTypeName(typeid(R)) + ", which cannot be added");
    return false;
  } else {
    if (AddComponent<R>()) return true;
    ReportRefusedAdd(requester, "its requirement " + DemangledTypeName(typeid(R)) + " was refused");
    return false;
  }
}

}  // namespace engine
