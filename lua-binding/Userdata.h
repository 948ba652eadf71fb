#pragma once
// Objects in Lua: instances of registered classes, as userdata.
//
// Engine objects (engine::Object and everything derived from it: GameObject, Transform, ...)
// - cross as T*, const T* or engine::Ref<T>; the userdata holds the object weakly (its anchor), so
//   Lua never keeps an engine object alive and never sees freed memory;
// - read as nil once destroyed: converting one back to C++ gives a null pointer, isnull(obj) is
//   true, two destroyed objects compare equal (__eq), tostring gives "null", and calling a method
//   or reading a property raises "The object of type 'X' has been destroyed ...". (Lua compares
//   userdata with nil without asking __eq, so `obj == nil` stays false: scripts write isnull(obj).)
// - get one userdata per live object: pushing the same object twice yields the same Lua value (a
//   weak-valued table keyed by instance id). The userdata takes the metatable of the most derived
//   registered class of the object's dynamic type.
// Framework objects (registered classes that are not engine objects)
// - cross as std::shared_ptr<T>: the userdata owns one share, so an object that Lua created and C++
//   keeps, or that C++ created and Lua keeps, lives until both let go. Lua's collector never frees
//   what C++ still holds.
// - cross as T*, T& or const T& only into C++ (borrowed for the call; keep a shared_ptr to keep it).
//   Pushing a raw pointer of a framework object does not compile: ownership would be unknown.
// - also get one userdata per live object (weak table keyed by address).
// A class must be registered in the state (ClassBuilder) before its objects cross; an engine object
// of an unregistered class crosses as its nearest registered base, at worst as "Object".
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
#include "lua-binding/Stack.h"

namespace qz::lua {

// What the binding knows of a C++ class, process-wide (the Lua tables are per state).
struct ClassInfo {
  std::string name;                  // the Lua name: "GameObject", "QZ.Framework.Common"
  const ClassInfo* base = nullptr;   // the registered base class, if any
  void* (*toBase)(void*) = nullptr;  // converts a pointer to this class into one to `base`
};

template <class T>
ClassInfo& ClassInfoOf() {
  static ClassInfo info{engine::DemangledTypeName(typeid(T)), nullptr, nullptr};
  return info;
}

// Engine objects and framework objects are told apart at compile time.
template <class T>
concept EngineObject = std::is_base_of_v<engine::Object, std::remove_cv_t<T>>;
// A class that crosses as an object (it has no value conversion of its own).
template <class T>
concept BoundClass = std::is_class_v<std::remove_cv_t<T>> && !Convertible<std::remove_cv_t<T>>;

namespace detail {
enum class BoxKind : std::uint8_t { Engine, Shared };

// The userdata of an object. `ptr` points at the object as the class `cls`.
struct Box {
  static constexpr std::uint64_t kMagic = 0x786f4261754c5a51;  // "QZLuaBox"
  std::uint64_t magic = kMagic;
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;
  std::shared_ptr<void> owner;  // Engine: the object's anchor (weak); Shared: the object itself
  BoxKind kind = BoxKind::Shared;

  bool alive() const {
    return kind == BoxKind::Shared ||
           static_cast<const engine::detail::ObjectAnchor*>(owner.get())->object;
  }
};

// The Box at slot i, or null when the value is not one of ours.
Box* ToBox(lua_State* L, int i);
// The object as `target` (walking the registered base chain), or null when target is not on it.
void* CastBox(const Box* box, const ClassInfo* target);
// Registration records the dynamic type of each class, so objects get their most derived class.
void RegisterDynamicClass(const std::type_info& type, const ClassInfo* cls);
const ClassInfo* FindDynamicClass(const std::type_info& type);
void PushEngineObject(lua_State* L, engine::Object* object, const ClassInfo* dynamicClass,
                      void* dynamicPtr, const ClassInfo* staticClass, void* staticPtr);
void PushSharedObject(lua_State* L, std::shared_ptr<void> owner, const void* key,
                      const ClassInfo* dynamicClass, void* dynamicPtr, const ClassInfo* staticClass,
                      void* staticPtr);
[[noreturn]] void DestroyedError(lua_State* L, const Box* box);

template <class T>
T* CastTo(const Box* box) {
  if (void* p = CastBox(box, &ClassInfoOf<std::remove_cv_t<T>>())) return static_cast<T*>(p);
  if constexpr (EngineObject<T>) {
    // Downcasts (a Component argument where a Transform is wanted) and classes registered without
    // their full chain go through the engine's root class.
    if (void* o = CastBox(box, &ClassInfoOf<engine::Object>()))
      return dynamic_cast<T*>(static_cast<engine::Object*>(o));
  }
  return nullptr;
}

template <class T>
void PushEngine(lua_State* L, T* object) {
  if (!object || object->destroyed()) {
    lua_pushnil(L);
    return;
  }
  auto* mutableObject = const_cast<std::remove_cv_t<T>*>(object);
  PushEngineObject(L, mutableObject, FindDynamicClass(typeid(*object)),
                   dynamic_cast<void*>(mutableObject), &ClassInfoOf<std::remove_cv_t<T>>(),
                   static_cast<void*>(mutableObject));
}

// The receiver of a method: a live object of class C, or a Lua error.
template <class C>
C* SelfOf(lua_State* L, int i) {
  Box* box = ToBox(L, i);
  if (!box) TypeError(L, i, ClassInfoOf<std::remove_cv_t<C>>().name.c_str());
  if (!box->alive()) DestroyedError(L, box);
  C* self = CastTo<C>(box);
  if (!self) TypeError(L, i, ClassInfoOf<std::remove_cv_t<C>>().name.c_str());
  return self;
}
}  // namespace detail

// Engine objects by pointer: nil and destroyed objects read as null.
template <EngineObject T>
struct Stack<T*> {
  static bool check(lua_State* L, int i) {
    if (detail::IsNil(L, i)) return true;
    const detail::Box* box = detail::ToBox(L, i);
    if (!box || box->kind != detail::BoxKind::Engine) return false;
    return !box->alive() || detail::CastTo<T>(box) != nullptr;
  }
  static T* get(lua_State* L, int i) {
    const detail::Box* box = detail::ToBox(L, i);
    return box && box->alive() ? detail::CastTo<T>(box) : nullptr;
  }
  static void push(lua_State* L, T* object) { detail::PushEngine(L, object); }
  static const char* TypeName() { return ClassInfoOf<std::remove_cv_t<T>>().name.c_str(); }
};

template <class T>
struct Stack<engine::Ref<T>> {
  static bool check(lua_State* L, int i) { return Stack<T*>::check(L, i); }
  static engine::Ref<T> get(lua_State* L, int i) { return engine::Ref<T>(Stack<T*>::get(L, i)); }
  static void push(lua_State* L, const engine::Ref<T>& ref) { detail::PushEngine(L, ref.get()); }
  static const char* TypeName() { return Stack<T*>::TypeName(); }
};

// Framework objects, owned jointly by Lua and C++.
template <class T>
  requires(BoundClass<T> && !EngineObject<T>)
struct Stack<std::shared_ptr<T>> {
  using U = std::remove_cv_t<T>;
  static bool check(lua_State* L, int i) {
    if (detail::IsNil(L, i)) return true;
    const detail::Box* box = detail::ToBox(L, i);
    return box && box->kind == detail::BoxKind::Shared && detail::CastTo<U>(box);
  }
  static std::shared_ptr<T> get(lua_State* L, int i) {
    const detail::Box* box = detail::ToBox(L, i);
    if (!box) return nullptr;
    return std::shared_ptr<T>(box->owner,
                              detail::CastTo<U>(box));  // shares the userdata's ownership
  }
  static void push(lua_State* L, const std::shared_ptr<T>& object) {
    if (!object) {
      lua_pushnil(L);
      return;
    }
    U* p = const_cast<U*>(object.get());
    const ClassInfo* dynamicClass = nullptr;
    void* dynamicPtr = nullptr;
    const void* key = p;
    if constexpr (std::is_polymorphic_v<U>) {
      dynamicClass = detail::FindDynamicClass(typeid(*p));
      dynamicPtr = dynamic_cast<void*>(p);
      key = dynamicPtr;
    }
    detail::PushSharedObject(L, std::const_pointer_cast<U>(object), key, dynamicClass, dynamicPtr,
                             &ClassInfoOf<U>(), static_cast<void*>(p));
  }
  static const char* TypeName() { return ClassInfoOf<U>().name.c_str(); }
};

// Framework objects borrowed by pointer for the length of a call. No push: see the header comment.
template <class T>
  requires(BoundClass<T> && !EngineObject<T>)
struct Stack<T*> {
  using U = std::remove_cv_t<T>;
  static bool check(lua_State* L, int i) { return Stack<std::shared_ptr<U>>::check(L, i); }
  static T* get(lua_State* L, int i) {
    const detail::Box* box = detail::ToBox(L, i);
    return box ? detail::CastTo<U>(box) : nullptr;
  }
  static const char* TypeName() { return ClassInfoOf<U>().name.c_str(); }
};

}  // namespace qz::lua
