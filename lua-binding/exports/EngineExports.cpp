// The engine basics scripts stand on. Engine objects read as nil once destroyed (see Userdata.h);
// a method or property of a destroyed object raises an error.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "lua-binding/Binding.h"
#include "lua-binding/exports/Exports.h"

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
GameObject* NewGameObject(std::string name, Transform* parent) { return GameObject::Create(std::move(name), parent); }

/*# transform.parent = p / transform:SetParent(p [, worldPositionStays = true]) — nil moves the object
    to the scene root. */
void SetParent(Transform& t, Transform* parent, std::optional<bool> worldPositionStays) {
  t.SetParent(parent, worldPositionStays.value_or(true));
}
void SetParentProperty(Transform& t, Transform* parent) { t.SetParent(parent); }

/*# Application.Quit([exitCode = 0]) — stops the frame loop after the current frame. */
void Quit(std::optional<int> exitCode) { engine::Application::Quit(exitCode.value_or(0)); }

/*# Debug.Log(message [, context]) etc. — any value, written as tostring writes it. */
void Log(AnyText message, Object* context) { engine::Debug::Log(message.text, context); }
void LogWarning(AnyText message, Object* context) { engine::Debug::LogWarning(message.text, context); }
void LogError(AnyText message, Object* context) { engine::Debug::LogError(message.text, context); }

const std::string& PersistentDataPath() { return engine::Application::persistentDataPath(); }
const std::string& StreamingAssetsPath() { return engine::Application::streamingAssetsPath(); }
}  // namespace

void OpenEngineExports(LuaState& state) {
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

  /*# Time (read only unless noted): deltaTime, unscaledDeltaTime, time, unscaledTime, frameCount,
      realtimeSinceStartup, timeScale (read/write). */
  state.Class<engine::Time>("Time")
      .StaticProperty<&engine::Time::deltaTime>("deltaTime")
      .StaticProperty<&engine::Time::unscaledDeltaTime>("unscaledDeltaTime")
      .StaticProperty<&engine::Time::time>("time")
      .StaticProperty<&engine::Time::unscaledTime>("unscaledTime")
      .StaticProperty<&engine::Time::frameCount>("frameCount")
      .StaticProperty<&engine::Time::realtimeSinceStartup>("realtimeSinceStartup")
      .StaticProperty<&engine::Time::timeScale, &engine::Time::set_timeScale>("timeScale");

  /*# Application: targetFrameRate (read/write), isPlaying, persistentDataPath, streamingAssetsPath
      (read only); Quit([code]); events quitting and lowMemory (evt:Add(fn[, self]) / evt:Remove). */
  state.Class<engine::Application>("Application")
      .StaticProperty<&engine::Application::targetFrameRate, &engine::Application::set_targetFrameRate>(
          "targetFrameRate")
      .StaticProperty<&engine::Application::isPlaying>("isPlaying")
      .StaticProperty<&PersistentDataPath>("persistentDataPath")
      .StaticProperty<&StreamingAssetsPath>("streamingAssetsPath")
      .Function<&Quit>("Quit")
      .StaticEvent<&engine::Application::quitting>("quitting")
      .StaticEvent<&engine::Application::lowMemory>("lowMemory");

  /*# Screen (read only): width, height, dpi. */
  state.Class<engine::Screen>("Screen")
      .StaticProperty<&engine::Screen::width>("width")
      .StaticProperty<&engine::Screen::height>("height")
      .StaticProperty<&engine::Screen::dpi>("dpi");

  /*# Debug: Log, LogWarning, LogError(message [, context object]). */
  state.Class<engine::Debug>("Debug")
      .Function<&Log>("Log")
      .Function<&LogWarning>("LogWarning")
      .Function<&LogError>("LogError");
}

}  // namespace qz::lua
