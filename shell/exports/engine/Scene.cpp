// The engine's scene objects. Engine objects read as nil once destroyed (see lua-binding/Userdata.h);
// a method or property of a destroyed object raises an error.
#include <optional>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using engine::Behaviour;
using engine::Component;
using engine::GameObject;
using engine::Object;
using engine::Transform;

/*# Object.Destroy(obj) — destroys obj at the end of the frame; nil does nothing. */
void Destroy(Object* object) {
  if (object) engine::Destroy(object);
}
/*# Object.DestroyImmediate(obj) — destroys obj at once; nil does nothing. */
void DestroyImmediate(Object* object) {
  if (object) engine::DestroyImmediate(object);
}

/*# GameObject.New(name [, parent]) / GameObject(name [, parent]) — a new active object at the scene
    root, or under the Transform parent. */
GameObject* NewGameObject(std::string name, Transform* parent) {
  return GameObject::Create(std::move(name), parent);
}

/*# transform.parent = p / transform:SetParent(p [, worldPositionStays = true]) — nil moves the object
    to the scene root. */
void SetParent(Transform& t, Transform* parent, std::optional<bool> worldPositionStays) {
  t.SetParent(parent, worldPositionStays.value_or(true));
}
void SetParentProperty(Transform& t, Transform* parent) { t.SetParent(parent); }
}  // namespace

void OpenEngineScene(LuaState& state) {
  /*# Object: name (read/write), GetInstanceID(), ToString(); static Destroy, DestroyImmediate. */
  state.Class<Object>("Object")
      .Property<&Object::name, &Object::set_name>("name")
      .Method<&Object::GetInstanceID>("GetInstanceID")
      .Method<&Object::ToString>("ToString")
      .Function<&Destroy>("Destroy")
      .Function<&DestroyImmediate>("DestroyImmediate");

  /*# GameObject (create): active (read/write), activeSelf, activeInHierarchy, transform (read only),
      layer (read/write); SetActive(bool); static Find(name or "root/child" path) -> object or nil. */
  state.Class<GameObject, Object>("GameObject")
      .Factory<&NewGameObject>()
      .Property<&GameObject::activeSelf, &GameObject::SetActive>("active")
      .Property<&GameObject::activeSelf>("activeSelf")
      .Property<&GameObject::activeInHierarchy>("activeInHierarchy")
      .Property<&GameObject::transform>("transform")
      .Property<&GameObject::layer, &GameObject::set_layer>("layer")
      .Method<&GameObject::SetActive>("SetActive")
      .Function<&GameObject::Find>("Find");

  /*# Component: gameObject, transform (read only). */
  state.Class<Component, Object>("Component")
      .Property<&Component::gameObject>("gameObject")
      .Property<&Component::transform>("transform");

  /*# Behaviour: enabled (read/write), isActiveAndEnabled (read only). */
  state.Class<Behaviour, Component>("Behaviour")
      .Property<&Behaviour::enabled, &Behaviour::set_enabled>("enabled")
      .Property<&Behaviour::isActiveAndEnabled>("isActiveAndEnabled");

  /*# Transform: position, localPosition, localScale, localEulerAngles (Vector3, read/write), parent
      (read/write), childCount (read only); GetChild(i) (0-based; nil when out of range), Find(path)
      (nil when missing), SetParent(p [, worldPositionStays]), GetSiblingIndex(), SetSiblingIndex(i). */
  state.Class<Transform, Component>("Transform")
      .Property<&Transform::position, &Transform::set_position>("position")
      .Property<&Transform::localPosition, &Transform::set_localPosition>("localPosition")
      .Property<&Transform::localScale, &Transform::set_localScale>("localScale")
      .Property<&Transform::localEulerAngles, &Transform::set_localEulerAngles>("localEulerAngles")
      .Property<&Transform::parent, &SetParentProperty>("parent")
      .Property<&Transform::childCount>("childCount")
      .Method<&Transform::GetChild>("GetChild")
      .Method<&Transform::Find>("Find")
      .Method<&SetParent>("SetParent")
      .Method<&Transform::GetSiblingIndex>("GetSiblingIndex")
      .Method<&Transform::SetSiblingIndex>("SetSiblingIndex");
}

}  // namespace qz::lua
