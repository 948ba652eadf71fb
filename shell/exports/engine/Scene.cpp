// The engine's scene objects. Engine objects read as nil once destroyed (see lua-binding/Userdata.h);
// a method or property of a destroyed object raises an error.
//
// Components by type: GetComponent & co. take a type name or a class table (Components.h).
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Components.h"
#include "shell/exports/engine/Values.h"

namespace qz::lua {

// ---- type parameters ----------------------------------------------------------------------------

namespace {
const char kClassNamesKey = 0;

std::unordered_map<std::string, ComponentKind>& ComponentKinds() {
  static std::unordered_map<std::string, ComponentKind> kinds;
  return kinds;
}

void PushClassNames(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kClassNamesKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kClassNamesKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}
}  // namespace

TypeArg Stack<TypeArg>::get(lua_State* L, int i) {
  if (lua_type(L, i) == LUA_TSTRING) return {Stack<std::string>::get(L, i)};
  i = detail::Absolute(L, i);
  PushClassNames(L);
  lua_pushvalue(L, i);
  lua_rawget(L, -2);
  TypeArg out{Stack<std::string>::get(L, -1)};
  lua_pop(L, 2);
  return out;
}

void detail::RememberClassTable(lua_State* L, const std::string& name) {
  PushClassNames(L);
  lua_getglobal(L, name.c_str());  // engine classes are globals
  if (lua_istable(L, -1)) {
    lua_pushlstring(L, name.data(), name.size());
    lua_rawset(L, -3);
    lua_pop(L, 1);
  } else {
    lua_pop(L, 2);
  }
}

void detail::AddComponentKind(const std::string& name, ComponentKind kind) {
  ComponentKinds().insert_or_assign(name, kind);
}

void Stack<FoundComponent>::push(lua_State* L, FoundComponent found) {
  engine::Component* c = found.component;
  if (!c || c->destroyed() || detail::FindDynamicClass(typeid(*c))) {
    Stack<engine::Component*>::push(L, c);
    return;
  }
  const ComponentKind* best = nullptr;
  int bestDepth = -1;
  for (const auto& [name, kind] : ComponentKinds()) {
    if (!kind.cls || !kind.is(c)) continue;
    int depth = 0;
    for (const ClassInfo* k = kind.cls; k; k = k->base) ++depth;
    if (depth > bestDepth) best = &kind, bestDepth = depth;
  }
  if (!best) {
    Stack<engine::Component*>::push(L, c);
    return;
  }
  void* p = best->cast(c);
  detail::PushEngineObject(L, c, best->cls, p, best->cls, p);
}

ComponentKind ComponentKindOf(const TypeArg& type, const char* function) {
  if (type.name.empty())
    throw std::invalid_argument(std::string(function) + ": the table is not a component class");
  auto& kinds = ComponentKinds();
  if (auto it = kinds.find(type.name); it != kinds.end()) return it->second;
  if (const engine::ComponentTypeInfo* info = engine::ComponentRegistry::Find(type.name))
    return {nullptr, info->type};
  throw std::invalid_argument(std::string(function) + ": no component type '" + type.name + "'");
}

namespace {
using engine::Behaviour;
using engine::Component;
using engine::GameObject;
using engine::Object;
using engine::Transform;
using Components = std::vector<FoundComponent>;

// ---- Object -------------------------------------------------------------------------------------

/*# Object.Destroy(obj) — destroys obj at the end of the frame; nil does nothing. A Transform is
    refused (logged): destroy its gameObject. */
void Destroy(Object* object) {
  if (object) engine::Destroy(object);
}
/*# Object.DestroyImmediate(obj) — destroys obj at once; nil does nothing. */
void DestroyImmediate(Object* object) {
  if (object) engine::DestroyImmediate(object);
}

/*# Object.Instantiate(original [, parent]) -> copy — a new object tree copied from a GameObject,
    from a component's object (the result is the copy's component of the same kind), or built from
    a Template asset (its first root). A copy carries the components of the kinds templates can
    name, with their authored fields (not listeners or other run-time state). Under the Transform
    parent when given, else at the scene root. A nil or destroyed original, or an object of another
    kind, raises an error; a template without objects gives nil. */
Object* Instantiate(Object* original, Transform* parent) {
  if (!original)
    throw std::invalid_argument("Object.Instantiate: the original is nil or destroyed");
  if (auto* go = dynamic_cast<GameObject*>(original)) return engine::Instantiate(go, parent);
  if (auto* tpl = dynamic_cast<engine::Template*>(original))
    return engine::Instantiate(tpl, parent);
  if (auto* component = dynamic_cast<Component*>(original)) {
    const auto& mine = component->gameObject()->components();
    GameObject* copy = engine::Instantiate(component->gameObject(), parent);
    if (!copy) return nullptr;
    for (std::size_t i = 0; i < mine.size() && i < copy->components().size(); ++i)
      if (mine[i].get() == component) return copy->components()[i].get();
    return copy->transform();
  }
  throw std::invalid_argument("Object.Instantiate: cannot copy a " + original->ToString());
}

/*# Object.DontDestroyOnLoad(gameObject) — keeps the object (a root; a child's root is kept) across
    scene loads; nil does nothing. */
void DontDestroyOnLoad(Object* object) {
  GameObject* go = dynamic_cast<GameObject*>(object);
  if (!go)
    if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
  if (!go) return;
  Transform* root = go->transform()->root();
  engine::DontDestroyOnLoad(root->gameObject());
}

// ---- components by type -------------------------------------------------------------------------

Component* FirstOf(const GameObject& go, const ComponentKind& kind) {
  for (const auto& c : go.components())
    if (!c->destroyed() && kind.Matches(c.get())) return c.get();
  return nullptr;
}
void AllOf(const GameObject& go, const ComponentKind& kind, Components& out) {
  for (const auto& c : go.components())
    if (!c->destroyed() && kind.Matches(c.get())) out.push_back({c.get()});
}
Component* FirstInChildren(const GameObject& go, const ComponentKind& kind, bool includeInactive) {
  if (!includeInactive && !go.activeInHierarchy()) return nullptr;
  if (Component* c = FirstOf(go, kind)) return c;
  for (const auto& child : go.children())
    if (Component* c = FirstInChildren(*child, kind, includeInactive)) return c;
  return nullptr;
}
void AllInChildren(const GameObject& go, const ComponentKind& kind, bool includeInactive,
                   Components& out) {
  if (!includeInactive && !go.activeInHierarchy()) return;
  AllOf(go, kind, out);
  for (const auto& child : go.children()) AllInChildren(*child, kind, includeInactive, out);
}

/*# GameObject:GetComponent(type) -> component or nil — type is a name ("Text") or a class table
    (Text); a base class finds derived kinds ("Graphic" finds an Image or a Text); names of
    component types that templates know but scripts have no class for (framework widgets) match
    exactly and come back as their nearest exported base (a widget reads as a Behaviour). An unknown
    name raises "no component type 'X'". Component:GetComponent(type) & co. look on the component's
    object. */
FoundComponent GetComponentAs(const GameObject& go, const TypeArg& type, const char* fn) {
  return {FirstOf(go, ComponentKindOf(type, fn))};
}
FoundComponent GetComponent(const GameObject& go, TypeArg type) {
  return GetComponentAs(go, type, "GameObject.GetComponent");
}
/*# GameObject:GetComponentInChildren(type [, includeInactive = false]) -> component or nil — the
    object itself first, then its children depth first in sibling order; inactive objects are
    skipped unless includeInactive. */
FoundComponent GetComponentInChildrenAs(const GameObject& go, const TypeArg& type,
                                        std::optional<bool> includeInactive, const char* fn) {
  return {FirstInChildren(go, ComponentKindOf(type, fn), includeInactive.value_or(false))};
}
FoundComponent GetComponentInChildren(const GameObject& go, TypeArg type,
                                      std::optional<bool> includeInactive) {
  return GetComponentInChildrenAs(go, type, includeInactive, "GameObject.GetComponentInChildren");
}
/*# GameObject:GetComponents(type) -> array — every matching component of the object, in order. */
Components GetComponentsAs(const GameObject& go, const TypeArg& type, const char* fn) {
  Components out;
  AllOf(go, ComponentKindOf(type, fn), out);
  return out;
}
Components GetComponents(const GameObject& go, TypeArg type) {
  return GetComponentsAs(go, type, "GameObject.GetComponents");
}
/*# GameObject:GetComponentsInChildren(type [, includeInactive = false]) -> array — as
    GetComponentInChildren, every match. */
Components GetComponentsInChildrenAs(const GameObject& go, const TypeArg& type,
                                     std::optional<bool> includeInactive, const char* fn) {
  Components out;
  AllInChildren(go, ComponentKindOf(type, fn), includeInactive.value_or(false), out);
  return out;
}
Components GetComponentsInChildren(const GameObject& go, TypeArg type,
                                   std::optional<bool> includeInactive) {
  return GetComponentsInChildrenAs(go, type, includeInactive, "GameObject.GetComponentsInChildren");
}
/*# GameObject:AddComponent(type) -> component or nil — adds a component of a concrete kind
    ("Image", "Button", "Canvas", "Camera", "BoxCollider2D", ..., and the component types templates
    carry, such as the framework's widgets); the components it requires are added first. Raises for
    an unknown name, an abstract kind ("Graphic") and transforms (an object gets its transform when
    made: RectTransform.CreateUIObject). A refused add (a destroyed object, a kind the object may
    carry only once) logs the engine's error and gives nil. */
FoundComponent AddComponent(GameObject& go, TypeArg type) {
  const ComponentKind kind = ComponentKindOf(type, "GameObject.AddComponent");
  if (kind.add) return {kind.add(go)};
  for (const ClassInfo* c = kind.cls; c; c = c->base)
    if (c == &ClassInfoOf<Transform>())
      throw std::invalid_argument("GameObject.AddComponent: '" + type.name +
                                  "' is a transform, which an object gets when it is made");
  // A kind scripts have no class for: as the template reader would add it.
  const engine::ComponentTypeInfo* info =
      kind.cls ? nullptr : engine::ComponentRegistry::Find(kind.type);
  if (info && info->createTransform) info = nullptr;
  if (!info)
    throw std::invalid_argument("GameObject.AddComponent: '" + type.name +
                                "' is not a concrete component type");
  return {info->add(&go)};
}

FoundComponent ComponentGet(const Component& c, TypeArg type) {
  return GetComponentAs(*c.gameObject(), type, "Component.GetComponent");
}
FoundComponent ComponentGetInChildren(const Component& c, TypeArg type,
                                      std::optional<bool> inactive) {
  return GetComponentInChildrenAs(*c.gameObject(), type, inactive,
                                  "Component.GetComponentInChildren");
}
Components ComponentGetAll(const Component& c, TypeArg type) {
  return GetComponentsAs(*c.gameObject(), type, "Component.GetComponents");
}
Components ComponentGetAllInChildren(const Component& c, TypeArg type,
                                     std::optional<bool> inactive) {
  return GetComponentsInChildrenAs(*c.gameObject(), type, inactive,
                                   "Component.GetComponentsInChildren");
}

/*# GameObject.New(name [, parent]) / GameObject(name [, parent]) — a new active object with a plain
    Transform at the scene root, or under the Transform parent. UI objects:
    RectTransform.CreateUIObject. */
GameObject* NewGameObject(std::string name, Transform* parent) {
  return GameObject::Create(std::move(name), parent);
}

// ---- Transform ----------------------------------------------------------------------------------

/*# Transform.parent = p / Transform:SetParent(p [, worldPositionStays = true]) — nil moves the
    object to the scene root; a cycle is refused (logged). */
void SetParent(Transform& t, Transform* parent, std::optional<bool> worldPositionStays) {
  t.SetParent(parent, worldPositionStays.value_or(true));
}
void SetParentProperty(Transform& t, Transform* parent) { t.SetParent(parent); }
engine::Vector3 EulerAngles(const Transform& t) { return t.rotation().eulerAngles(); }
void SetEulerAngles(Transform& t, engine::Vector3 e) {
  t.set_rotation(engine::Quaternion::Euler(e));
}
engine::Vector3 Right(const Transform& t) { return t.rotation() * engine::Vector3(1, 0, 0); }
engine::Vector3 Up(const Transform& t) { return t.rotation() * engine::Vector3(0, 1, 0); }
engine::Vector3 Forward(const Transform& t) { return t.rotation() * engine::Vector3(0, 0, 1); }
Transform* Root(Transform& t) { return t.root(); }
bool IsChildOf(const Transform& t, Transform* ancestor) {
  return ancestor && t.IsChildOf(ancestor);
}
}  // namespace

void OpenEngineScene(LuaState& state) {
  /*# Object — the base of every engine object. name (read/write); GetInstanceID() (never reused),
      ToString(); static Destroy, DestroyImmediate, Instantiate, DontDestroyOnLoad. isnull(obj) is
      true once obj is destroyed (obj == nil stays false in Lua). */
  EngineClass<Object, void>(state, "Object")
      .Property<&Object::name, &Object::set_name>("name")
      .Method<&Object::GetInstanceID>("GetInstanceID")
      .Method<&Object::ToString>("ToString")
      .Function<&Destroy>("Destroy")
      .Function<&DestroyImmediate>("DestroyImmediate")
      .Function<&Instantiate>("Instantiate")
      .Function<&DontDestroyOnLoad>("DontDestroyOnLoad");

  /*# GameObject (create: GameObject(name [, parent])) — active (read/write), activeSelf,
      activeInHierarchy, transform (read only), layer (read/write, 0..31 by convention);
      SetActive(bool); GetComponent, GetComponentInChildren, GetComponents, GetComponentsInChildren,
      AddComponent (type name or class table); static Find(name or "root/child" path) -> the first
      active match or nil. Absent: tags (the engine has none; Camera.taggedMain stands in for the
      main-camera tag). */
  EngineClass<GameObject, Object>(state, "GameObject")
      .Factory<&NewGameObject>()
      .Property<&GameObject::activeSelf, &GameObject::SetActive>("active")
      .Property<&GameObject::activeSelf>("activeSelf")
      .Property<&GameObject::activeInHierarchy>("activeInHierarchy")
      .Property<&GameObject::transform>("transform")
      .Property<&GameObject::layer, &GameObject::set_layer>("layer")
      .Method<&GameObject::SetActive>("SetActive")
      .Method<&GetComponent>("GetComponent")
      .Method<&GetComponentInChildren>("GetComponentInChildren")
      .Method<&GetComponents>("GetComponents")
      .Method<&GetComponentsInChildren>("GetComponentsInChildren")
      .Method<&AddComponent>("AddComponent")
      .Function<&GameObject::Find>("Find");

  /*# Component — gameObject, transform (read only); GetComponent, GetComponentInChildren,
      GetComponents, GetComponentsInChildren (as on its gameObject). */
  EngineClass<Component, Object>(state, "Component")
      .Property<&Component::gameObject>("gameObject")
      .Property<&Component::transform>("transform")
      .Method<&ComponentGet>("GetComponent")
      .Method<&ComponentGetInChildren>("GetComponentInChildren")
      .Method<&ComponentGetAll>("GetComponents")
      .Method<&ComponentGetAllInChildren>("GetComponentsInChildren");

  /*# Behaviour — enabled (read/write), isActiveAndEnabled (read only). */
  EngineClass<Behaviour, Component>(state, "Behaviour")
      .Property<&Behaviour::enabled, &Behaviour::set_enabled>("enabled")
      .Property<&Behaviour::isActiveAndEnabled>("isActiveAndEnabled");

  /*# Transform — position, localPosition, localScale, eulerAngles, localEulerAngles (Vector3,
      read/write), rotation, localRotation (Quaternion, read/write), lossyScale, right, up, forward
      (read only), parent (read/write), root, childCount (read only); GetChild(i) (0-based; nil when
      out of range), Find(name or "a/b" path) (nil when missing), SetParent(p [,
      worldPositionStays]), GetSiblingIndex(), SetSiblingIndex(i), SetAsFirstSibling(),
      SetAsLastSibling(), IsChildOf(t) (an object counts as its own child; nil gives false),
      TransformPoint(v), InverseTransformPoint(v). */
  EngineClass<Transform, Component>(state, "Transform")
      .Property<&Transform::position, &Transform::set_position>("position")
      .Property<&Transform::localPosition, &Transform::set_localPosition>("localPosition")
      .Property<&Transform::localScale, &Transform::set_localScale>("localScale")
      .Property<&EulerAngles, &SetEulerAngles>("eulerAngles")
      .Property<&Transform::localEulerAngles, &Transform::set_localEulerAngles>("localEulerAngles")
      .Property<&Transform::rotation, &Transform::set_rotation>("rotation")
      .Property<&Transform::localRotation, &Transform::set_localRotation>("localRotation")
      .Property<&Transform::lossyScale>("lossyScale")
      .Property<&Right>("right")
      .Property<&Up>("up")
      .Property<&Forward>("forward")
      .Property<&Transform::parent, &SetParentProperty>("parent")
      .Property<&Root>("root")
      .Property<&Transform::childCount>("childCount")
      .Method<&Transform::GetChild>("GetChild")
      .Method<&Transform::Find>("Find")
      .Method<&SetParent>("SetParent")
      .Method<&Transform::GetSiblingIndex>("GetSiblingIndex")
      .Method<&Transform::SetSiblingIndex>("SetSiblingIndex")
      .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
      .Method<&Transform::SetAsLastSibling>("SetAsLastSibling")
      .Method<&IsChildOf>("IsChildOf")
      .Method<&Transform::TransformPoint>("TransformPoint")
      .Method<&Transform::InverseTransformPoint>("InverseTransformPoint");
}

}  // namespace qz::lua
