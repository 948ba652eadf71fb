/*
 * Builds, rearranges and tears down the tree of game objects. Ownership lives in unique_ptr lists,
 * either the scene's roots or a parent's children_, so creating, reparenting and destroying come
 * down to moving one owning pointer between lists. Edits to the tree are announced through
 * ChildrenChanged on the parent, or by raising Transform::hierarchyVersion_ when there is none.
 * Behaviour callbacks go through Engine::Impl and may change the tree themselves, so the code
 * around them holds Ref handles and checks again afterwards. Creating and destroying objects need
 * a running engine.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <stdexcept>

#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Scene
// ---------------------------------------------------------------------------------------------
namespace {
Scene g_activeScene{"Untitled", 0};
// Post-incremented by LoadScene, so the first loaded scene gets 0 and the second gets 1.
int g_sceneLoads = 0;

// The vector that owns `go`: the scene's roots or its parent's children.
std::vector<std::unique_ptr<GameObject>>& OwnerList(GameObject* go);

// Takes the owning pointer out of whichever list holds go, or returns null if it is not there. The
// list is found through the transform's current parent, so call this before parent_ changes.
// Dropping the result frees the object together with its subtree.
std::unique_ptr<GameObject> Detach(GameObject* go) {
  auto& list = OwnerList(go);
  auto it = std::find_if(list.begin(), list.end(), [go](const auto& p) { return p.get() == go; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  return owned;
}
}  // namespace

const Scene& SceneManager::activeScene() { return g_activeScene; }
std::vector<std::unique_ptr<GameObject>>& SceneManager::mutableRoots() {
  static std::vector<std::unique_ptr<GameObject>> roots;
  return roots;
}
const std::vector<std::unique_ptr<GameObject>>& SceneManager::roots() { return mutableRoots(); }
Event<const Scene&>& SceneManager::sceneLoaded() {
  // Subscribers belong to one engine's content; the next engine starts with none.
  struct Loaded {
    Event<const Scene&> event;
  };
  return EngineOwned<Loaded>().event;
}

void SceneManager::LoadScene(const std::string& name, const std::function<void()>& build) {
  // Destroying one root runs callbacks that may destroy or add others, so the roots are gathered
  // first. A root that is already gone reads as null, which DestroyImmediate ignores. Roots added
  // by those callbacks are not in this list and survive into the new scene.
  std::vector<Ref<GameObject>> doomed;
  for (auto& root : mutableRoots())
    if (!root->persistent()) doomed.emplace_back(root.get());
  for (auto& r : doomed) DestroyImmediate(r.get());
  // Set before build runs, so code in build already sees the new scene as active. Subscribers are
  // told last, once the content exists.
  g_activeScene = Scene{name, g_sceneLoads++};
  if (build) SafeCall(nullptr, build);
  SafeCall(nullptr, [] { sceneLoaded().Raise(g_activeScene); });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] GameObject
// ---------------------------------------------------------------------------------------------
GameObject::GameObject(std::string name) : Object(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return CreateInternal(std::move(name), parent, std::make_unique<Transform>());
}

GameObject* GameObject::CreateInternal(std::string name, Transform* parent,
                                       std::unique_ptr<Transform> transform) {
  // Attach and the activation code reach into Engine::instance(), so an object is refused before
  // anything is allocated for it.
  if (!Engine::exists()) throw std::logic_error("GameObject created without a running engine");
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
  GameObject* go = owned.get();
  transform->gameObject_ = go;
  transform->set_name(go->name());
  go->transform_ = transform.get();
  // The transform always takes slot 0; ReplaceTransform relies on this when it swaps
  // components_.front().
  go->components_.push_back(std::move(transform));
  // A destroyed parent counts as no parent, and the object becomes a root.
  if (parent && !parent->destroyed()) {
    go->transform_->parent_ = parent;
    parent->gameObject()->children_.push_back(std::move(owned));
    // Only the inherited state is copied. activeSelf_ stays true, so an object made under an
    // inactive parent wakes up when that parent is activated.
    go->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
    go->transform_->OnParentChanged();
    parent->ChildrenChanged();
  } else {
    ++Transform::hierarchyVersion_;
    SceneManager::mutableRoots().push_back(std::move(owned));
  }
  return go;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  c->set_name(name());
  components_.push_back(std::move(component));
  // Comes last because attaching can run callbacks, which must find the owner, the name and the
  // component list in place.
  if (auto* b = dynamic_cast<Behaviour*>(c)) Engine::instance().impl_->Attached(b);
}

int GameObject::SendMessage(std::string_view message, const std::any& param) {
  // A receiver may add or destroy components: walk handles to the ones there now.
  std::vector<Ref<Component>> receivers;
  receivers.reserve(components_.size());
  for (auto& c : components_) receivers.emplace_back(c.get());
  int received = 0;
  for (auto& r : receivers)
    if (Component* c = r.get(); c && c->ReceiveMessage(message, param)) ++received;
  // A receiver may have destroyed this object. Its memory outlives the frame's callbacks, so the
  // flag can still be read, and the warning is dropped in that case.
  if (received == 0 && !destroyed())
    Debug::LogWarning("SendMessage " + std::string(message) + " has no receiver!", this);
  return received;
}

Transform* GameObject::ReplaceTransform(std::unique_ptr<Transform> next) {
  if (destroyed() || !next) return nullptr;
  Transform* old = transform_;
  Transform* t = next.get();
  t->gameObject_ = this;
  t->set_name(name());
  // Parent and local values are copied as they are, so the world pose does not change.
  t->parent_ = old->parent_;
  t->localPosition_ = old->localPosition_;
  t->localRotation_ = old->localRotation_;
  t->localScale_ = old->localScale_;
  // Children hold raw pointers to their parent's transform and must be redirected before the old
  // one is buried.
  for (auto& child : children_) child->transform_->parent_ = t;
  std::unique_ptr<Component> previous = std::move(components_.front());
  components_.front() = std::move(next);
  transform_ = t;
  previous->MarkDestroyed();
  Bury(std::move(previous));
  ++Transform::hierarchyVersion_;
  t->Changed();
  t->OnParentChanged();
  for (auto& child : children_) child->transform_->OnParentChanged();
  return t;
}

void GameObject::ReportRefusedAdd(const std::type_info& type, const std::string& reason) {
  Debug::LogError(
      "Can't add component '" + DemangledTypeName(type) + "' to " + name() + " because " + reason,
      this);
}

// Changes the object's own flag, then recomputes the effective state. Under an inactive parent,
// SetActive(true) gives false && true = false, which equals the stored state, so no behaviour is
// called, yet the parent is still told of the change.
void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  Transform* p = transform_->parent();
  UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy() : true);
  // Callbacks in the call above may have destroyed the parent, hence the second look at it.
  if (p && !p->destroyed()) p->ChildrenChanged();
  else ++Transform::hierarchyVersion_;
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // Descendants depend on the ancestors only through this flag, so if it does not change, nothing
  // below can change either.
  if (now == activeInHierarchy_) return;
  // Written before the callbacks, so they see the new state and a nested SetActive compares
  // against it.
  activeInHierarchy_ = now;
  auto& impl = *Engine::instance().impl_;
  // Reads null once a callback destroys this object, which ends both loops.
  Ref<GameObject> self(this);
  // Index loops: callbacks may add components or children while we walk.
  for (std::size_t i = 0; i < components_.size() && self; ++i) {
    auto* b = dynamic_cast<Behaviour*>(components_[i].get());
    if (!b || b->destroyed()) continue;
    if (now) impl.Activated(b);
    else impl.Deactivated(b);
  }
  for (std::size_t i = 0; i < children_.size() && self; ++i) {
    if (activeInHierarchy_ != now)
      break;  // a callback flipped us again; that call finished the job
    children_[i]->UpdateActiveInHierarchy(now);
  }
}

GameObject* GameObject::Find(std::string_view name) {
  if (name.empty()) return nullptr;
  // Splits at the first slash: "a/b/c" looks for an active root "a" and passes "b/c" to
  // Transform::Find. If that root has no active match, the next root of the same name is tried.
  if (const auto slash = name.find('/'); slash != std::string_view::npos) {
    const std::string_view first = name.substr(0, slash);
    for (auto& root : SceneManager::roots()) {
      if (root->name() != first || !root->activeInHierarchy()) continue;
      if (Transform* t = root->transform()->Find(name.substr(slash + 1));
          t && t->gameObject()->activeInHierarchy())
        return t->gameObject();
    }
    return nullptr;
  }
  std::vector<GameObject*> stack;
  const auto& roots = SceneManager::roots();
  // Pushed in reverse so that the first root is popped first. With roots A and B, A's whole
  // subtree is searched before B.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    // Nothing under an inactive object is active in the hierarchy, so its subtree is skipped with
    // it.
    if (!go->activeInHierarchy()) continue;
    if (go->name() == name) return go;
    for (auto it = go->children_.rbegin(); it != go->children_.rend(); ++it)
      stack.push_back(it->get());
  }
  return nullptr;
}

void DontDestroyOnLoad(GameObject* go) {
  if (!go || go->destroyed()) return;
  Transform* root = go->transform()->root();
  if (root != go->transform())
    Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects; applied to its root", go);
  // The flag goes on the root because LoadScene asks only roots whether they persist.
  root->gameObject()->persistent_ = true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Destruction
// ---------------------------------------------------------------------------------------------
namespace {
std::vector<std::unique_ptr<GameObject>>& OwnerList(GameObject* go) {
  Transform* p = go->transform()->parent();
  if (!p) return SceneManager::mutableRoots();
  // children() exposes the list as const, but the member itself is not const, so casting it away
  // is well defined.
  return const_cast<std::vector<std::unique_ptr<GameObject>>&>(p->gameObject()->children());
}

// Lists parents before their children and siblings in order. Handles are stored because the
// callers' callbacks may destroy entries.
void CollectSubtree(GameObject* root, std::vector<Ref<GameObject>>& out) {
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    out.emplace_back(go);
    for (auto it = go->children().rbegin(); it != go->children().rend(); ++it)
      stack.push_back(it->get());
  }
}
}  // namespace

// For a game object, callbacks run first while the subtree is still intact, and only then is it
// detached, marked and buried. Null, already destroyed objects and calls without an engine do
// nothing.
void DestroyImmediate(Object* object) {
  if (!object || object->destroyed() || !Engine::exists()) return;
  auto& impl = *Engine::instance().impl_;

  if (auto* go = dynamic_cast<GameObject*>(object)) {
    std::vector<Ref<GameObject>> subtree;
    CollectSubtree(go, subtree);
    std::vector<Ref<Behaviour>> behaviours;
    for (auto& g : subtree)
      for (auto& c : g->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(b);
    // The whole subtree is disabled before the first Destroying call. The state is read again for
    // each one, since an earlier callback may have disabled or destroyed it.
    for (auto& r : behaviours)
      if (Behaviour* b = r.get(); b && b->isActiveAndEnabled()) impl.Deactivated(b);
    for (auto& r : behaviours)
      if (Behaviour* b = r.get()) impl.Destroying(b);
    // The object is not yet marked while handlers run, so a nested destroy of it gets past the
    // check at the top and completes. This stops the outer call from repeating the work.
    if (go->destroyed()) return;  // a handler destroyed it already
    // Read after the handlers, which may have reparented the object, and before it is detached.
    Transform* parent = go->transform()->parent();
    std::unique_ptr<GameObject> owned = Detach(go);
    for (auto& g : subtree) {
      GameObject* p = g.get();
      if (!p) continue;
      for (auto& c : p->components()) c->MarkDestroyed();
      p->MarkDestroyed();
    }
    // Descendants are owned through go, so burying it keeps the subtree's memory alive with it.
    if (owned) Bury(std::move(owned));
    if (parent && !parent->destroyed()) parent->ChildrenChanged();
    else ++Transform::hierarchyVersion_;
    return;
  }

  auto* component = dynamic_cast<Component*>(object);
  // Objects that are neither game objects nor components have no owning list here, so they are
  // only marked and notified.
  if (!component) {
    object->MarkDestroyed();
    object->OnDestroyed();
    return;
  }
  if (dynamic_cast<Transform*>(component) == component->transform()) {
    Debug::LogError(
        "Destroying the transform component is not permitted; destroy the game object instead",
        component);
    return;
  }
  if (auto* b = dynamic_cast<Behaviour*>(component)) impl.Destroying(b);
  // The behaviour's own handler may have destroyed it already.
  if (component->destroyed()) return;
  component->MarkDestroyed();
  auto& list =
      const_cast<std::vector<std::unique_ptr<Component>>&>(component->gameObject()->components());
  auto it = std::find_if(list.begin(), list.end(),
                         [component](const auto& p) { return p.get() == component; });
  if (it != list.end()) {
    std::unique_ptr<Component> owned = std::move(*it);
    list.erase(it);
    Bury(std::move(owned));
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Component, Transform
// ---------------------------------------------------------------------------------------------
void Behaviour::Update() {}
void Behaviour::LateUpdate() {}
void Behaviour::OnGUI() {}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
std::string Component::ToString() const {
  // Dereferencing this makes typeid report the most derived class, not Component.
  return name() + " (" + DemangledTypeName(typeid(*this)) + ")";
}

int Transform::childCount() const { return static_cast<int>(gameObject()->children().size()); }

Transform* Transform::GetChild(int index) const {
  const auto& c = gameObject()->children();
  if (index < 0 || static_cast<std::size_t>(index) >= c.size()) return nullptr;
  return c[static_cast<std::size_t>(index)]->transform();
}

// Scans the owning list, so the cost grows with the number of siblings; gives -1 if the object is
// not in it.
int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->gameObject()->children() : SceneManager::roots();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == gameObject()) return static_cast<int>(i);
  return -1;
}

void Transform::SetSiblingIndex(int index) {
  auto& list = OwnerList(gameObject());
  const int from = GetSiblingIndex();
  if (from < 0) return;
  const int last = static_cast<int>(list.size()) - 1;
  // The index is the final position, counted after removal. With A B C D, moving A to 2 erases it
  // to leave B C D, then inserts it to give B C A D. Out-of-range values go to the nearest end.
  const int to = std::clamp(index, 0, last);
  if (to == from) return;
  auto owned = std::move(list[static_cast<std::size_t>(from)]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(owned));
  if (parent_) parent_->ChildrenChanged();
  else ++hierarchyVersion_;
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(static_cast<int>(OwnerList(gameObject()).size()) - 1);
}

// Follows one name per level and takes the first child that matches, without going back to try a
// later sibling of the same name. An empty path gives null, and a trailing slash is ignored, so
// "a/" finds "a".
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto& child : current->gameObject()->children())
      if (child->name() == part) {
        next = child->transform();
        break;
      }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return current == this ? nullptr : const_cast<Transform*>(current);
}

// A transform counts as a child of itself, which is how SetParent also refuses an object as its
// own parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || destroyed()) return;
  if (parent && parent->IsChildOf(this)) {
    Debug::LogError("SetParent would make an object its own ancestor", gameObject());
    return;
  }
  // The world pose must be read while the old parent chain is still in place.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  Transform* oldParent = parent_;
  // Must precede the change of parent_, which decides the list that is searched.
  std::unique_ptr<GameObject> owned = Detach(gameObject());
  if (!owned) return;
  parent_ = parent;
  if (parent) {
    const_cast<std::vector<std::unique_ptr<GameObject>>&>(parent->gameObject()->children())
        .push_back(std::move(owned));
    // Only roots persist on their own, so the mark is lost on gaining a parent and does not return
    // on leaving it.
    gameObject()->persistent_ = false;
  } else {
    SceneManager::mutableRoots().push_back(std::move(owned));
  }
  if (worldPositionStays) {
    // With an unrotated, unscaled parent at x = 10, a world x of 12 becomes a local 2. Local scale
    // is not adjusted, so the world size can change under a scaled parent.
    localPosition_ = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
    localRotation_ = parent ? parent->rotation().inverse() * worldRot : worldRot;
  }
  Changed();
  OnParentChanged();
  // May run callbacks, so it waits until ownership and pose are settled; the parents are then
  // checked for destruction before being notified.
  gameObject()->UpdateActiveInHierarchy(parent ? parent->gameObject()->activeInHierarchy() : true);
  ++hierarchyVersion_;
  if (oldParent && !oldParent->destroyed()) oldParent->ChildrenChanged();
  if (parent && !parent->destroyed()) parent->ChildrenChanged();
}

void Transform::set_position(Vector3 world) {
  set_localPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

// Multiplies scales axis by axis up the chain and ignores rotation, so it is approximate when a
// rotated child sits under an unevenly scaled parent.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
  return s;
}

Vector3 Transform::TransformPoint(Vector3 p) const {
  // Scale, then rotation, then translation, before the parent does the same. With scale 2, no
  // rotation and position 5, a point at 1 lands on 7.
  Vector3 local = localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
  return parent_ ? parent_->TransformPoint(local) : local;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  // Undoes TransformPoint in reverse, outermost ancestor first. For the values 2 and 5, an input
  // of 7 gives (7 - 5) / 2 = 1.
  const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vector3 v = localRotation_.inverse() * (inParent - localPosition_);
  // An axis scaled to zero has no inverse; it yields 0 so that no infinity or NaN reaches the
  // stored positions.
  auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {div(v.x, localScale_.x), div(v.y, localScale_.y), div(v.z, localScale_.z)};
}

}  // namespace engine
