#pragma once
// Registration of C++ classes for Lua, generated from member pointers.
//
//   ClassBuilder<engine::Transform, engine::Component>(L, "Transform")
//       .Property<&Transform::localPosition, &Transform::set_localPosition>("localPosition")
//       .Property<&Transform::childCount>("childCount")              // getter only: read-only
//       .Method<&Transform::GetChild>("GetChild")                     // obj:GetChild(i)
//       .Function<&Transform::Find>("Find");                          // static: Transform.Find(...)
//
// - The name places the class: "QZ.Framework.Common" is the table Common inside the nested tables
//   QZ and QZ.Framework (made when missing); a name without dots is a global.
// - Base: the registered base class (register it first). Members, properties and statics of the
//   base are reachable through the derived class and its instances. Engine classes (derived from
//   engine::Object) name their base, so the chain reaches "Object".
// - Registering the same class again adds to the same tables.
// - Function<F>: a static function (or any free function), `Class.F(...)`.
// - Method<F>: an instance method, `obj:F(...)`; F is a member function of the class or of a base,
//   or an extension function whose first parameter is the object (C&, const C& or C*).
// - Property<Get[, Set]>: an instance property. Get is a data member (read/write unless const;
//   ReadOnlyProperty makes it read-only) or a getter (member or extension); Set a setter taking
//   the value. Without Set a getter property is read-only: writing it raises an error.
// - StaticProperty<Get[, Set]>: the same on the class table; Get is a static variable (V*) or a
//   getter function, Set a setter function.
// - Constant(name, value): a plain static field.
// - Constructor<A...>(): classes marked "create": `Class.New(...)` and `Class(...)` make a framework
//   object owned jointly (std::make_shared<T>(A...)). Factory<F>() does the same with a function
//   that returns the new object (engine objects: `GameObject.New(name)`).
// - StaticEvent<Get>: a static engine::Event returned by reference from Get, as an event object.
// - RawFunction(name, f): a hand-written lua_CFunction.
// - Operator<F>(event): a metamethod of the instances ("__lt", "__le", "__eq", "__tostring", ...);
//   F is a static function taking the operands (const C& for objects). "__eq" is asked only when
//   both operands are live objects of the same class.
// - Seal(): the class table refuses names it does not have (see below). Call it on framework
//   classes; engine classes stay open (scripts add their own helpers to them, e.g.
//   `function GameObject.FindChildByTag(...)`), and so does every class that is not sealed.
// Reading an unknown member of an instance gives nil; writing one raises an error. Reading an
// unknown static name gives nil. Writing one stores a plain field in the class table (scripts may
// extend classes), unless the class is sealed: then it raises "no member 'X' in class Y".
//
// Open or sealed, in short: a class is open unless the chain ends with .Seal(). Framework faces
// (QZ.Framework.*, the shell's globals) end with .Seal(); engine classes (shell/exports/engine) do
// not.
//
// The reference (docs/lua-api.md) is made from what these calls record (lua-binding/ApiRecord.h):
// the kind of each member, its parameter and result types as the conversions name them, and the
// file and line of the registration call. Parameter names and descriptions are not given here:
// they come from the member's doc block, in the registering file (or beside the wrapped function
// in that file). A line of a doc block that starts with the full name documents it, and the lines
// after it describe it:
//
//   /*# GameObject
//       A scene object. (a class line: the class's own description)
//       GameObject.Find(path) -> GameObject?
//       The active object at path ("a/b"), or nil.
//       GameObject:SetActive(value) / .activeSelf (read only) -> boolean
//       Sets / reads the object's own active flag. */
//
// (rules in apps/qzapidoc/main.cpp). A block that starts with "Not exported" lists what is absent
// (kinds the engine does not have yet); it goes into the reference as written. After adding exports, `bash scripts/lua-api.sh` rewrites the
// reference; a member without a block is reported as "FILE:LINE: Class.member has no /*# */ doc
// block". Argument errors name the member as "Class.member" with the class's full Lua name.
#include <string>
#include <string_view>
#include <type_traits>

#include "lua-binding/ApiRecord.h"
#include "lua-binding/Callback.h"
#include "lua-binding/FunctionTraits.h"
#include "lua-binding/Invoke.h"
#include "lua-binding/Userdata.h"

namespace qz::lua {

namespace detail {
enum class Accessor { Getter, Setter, StaticGetter, StaticSetter };
// Creates the class's tables in this state (or finds them) and records its base.
void RegisterClass(lua_State* L, ClassInfo* cls, std::string_view name, const ClassInfo* base,
                   void* (*toBase)(void*), const std::type_info& type);
// Pops the value on top into the class table under `name`.
void SetClassField(lua_State* L, const ClassInfo* cls, const char* name);
void SetAccessor(lua_State* L, const ClassInfo* cls, Accessor kind, const char* name,
                 lua_CFunction f);
void SetConstructor(lua_State* L, const ClassInfo* cls, lua_CFunction newFunction,
                    lua_CFunction callFunction);
int AssignEvent(lua_State* L);
// Marks the class table sealed (its metatable's ".sealed").
void SealClass(lua_State* L, const ClassInfo* cls);
// Sets f as the instance metamethod `event` ("__eq" goes where the shared __eq finds it).
void SetOperator(lua_State* L, const ClassInfo* cls, const char* event, lua_CFunction f);
using Describer = void (*)(std::vector<std::string>&, std::vector<std::string>&);
inline void Record(const ClassInfo* cls, const char* name, const char* kind, Describer describe,
                   const Where& where, bool writable = false) {
  RecordMember(cls, {name, kind, writable, where.file, where.line, describe});
}

template <class Base, class T>
void* UpcastTo(void* p) {
  return static_cast<Base*>(static_cast<T*>(p));
}

template <auto G>
int StaticEventGetter(lua_State* L) {
  auto& event = G();
  Stack<std::remove_reference_t<decltype(event)>*>::push(L, &event);
  return 1;
}
}  // namespace detail

template <class T, class Base = void>
class ClassBuilder {
  static_assert(!EngineObject<T> || std::is_same_v<T, engine::Object> || EngineObject<Base>,
                "engine classes name their registered base class");

 public:
  ClassBuilder(lua_State* L, std::string_view name, const Where& where = Where::Here())
      : L_(L), cls_(&ClassInfoOf<T>()) {
    if constexpr (std::is_void_v<Base>) {
      detail::RegisterClass(L, cls_, name, nullptr, nullptr, typeid(T));
    } else {
      static_assert(std::is_base_of_v<Base, T>);
      detail::RegisterClass(L, cls_, name, &ClassInfoOf<Base>(), &detail::UpcastTo<Base, T>,
                            typeid(T));
    }
    RecordClass(cls_, name, where);
  }

  template <auto F>
  ClassBuilder& Function(const char* name, const Where& where = Where::Here()) {
    lua_pushcfunction(L_, &detail::StaticThunk<F>);
    detail::SetClassField(L_, cls_, name);
    detail::Record(cls_, name, "function", &detail::Describe<F, false>, where);
    return *this;
  }

  template <auto F>
  ClassBuilder& Method(const char* name, const Where& where = Where::Here()) {
    lua_pushcfunction(L_, (&detail::MethodThunk<F, T>));
    detail::SetClassField(L_, cls_, name);
    detail::Record(cls_, name, "method", &detail::Describe<F, true>, where);
    return *this;
  }

  template <auto Get, auto Set = nullptr>
  ClassBuilder& Property(const char* name, const Where& where = Where::Here()) {
    using G = decltype(Get);
    bool writable = !std::is_null_pointer_v<decltype(Set)>;
    detail::Describer describe = nullptr;
    if constexpr (std::is_member_object_pointer_v<G>) {
      detail::SetAccessor(L_, cls_, detail::Accessor::Getter, name, &detail::FieldGetter<Get, T>);
      using V = typename detail::MemberTraits<G>::Value;
      if constexpr (std::is_null_pointer_v<decltype(Set)> && !std::is_const_v<V>) {
        detail::SetAccessor(L_, cls_, detail::Accessor::Setter, name, &detail::FieldSetter<Get, T>);
        writable = true;
      }
      describe = &detail::DescribeValue<V>;
    } else {
      detail::SetAccessor(L_, cls_, detail::Accessor::Getter, name,
                          &detail::MethodThunk<Get, T, 3>);
      describe = &detail::Describe<Get, true>;
    }
    if constexpr (!std::is_null_pointer_v<decltype(Set)>)
      detail::SetAccessor(L_, cls_, detail::Accessor::Setter, name,
                          &detail::MethodThunk<Set, T, 3>);
    detail::Record(cls_, name, "property", describe, where, writable);
    return *this;
  }

  template <auto M>
  ClassBuilder& ReadOnlyProperty(const char* name, const Where& where = Where::Here()) {
    static_assert(std::is_member_object_pointer_v<decltype(M)>);
    detail::SetAccessor(L_, cls_, detail::Accessor::Getter, name, &detail::FieldGetter<M, T>);
    detail::Record(cls_, name, "property",
                   &detail::DescribeValue<typename detail::MemberTraits<decltype(M)>::Value>,
                   where);
    return *this;
  }

  template <auto Get, auto Set = nullptr>
  ClassBuilder& StaticProperty(const char* name, const Where& where = Where::Here()) {
    using G = decltype(Get);
    bool writable = !std::is_null_pointer_v<decltype(Set)>;
    detail::Describer describe = nullptr;
    if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
      detail::SetAccessor(L_, cls_, detail::Accessor::StaticGetter, name,
                          &detail::VariableGetter<Get>);
      if constexpr (std::is_null_pointer_v<decltype(Set)> &&
                    !std::is_const_v<std::remove_pointer_t<G>>) {
        detail::SetAccessor(L_, cls_, detail::Accessor::StaticSetter, name,
                            &detail::VariableSetter<Get>);
        writable = true;
      }
      describe = &detail::DescribeValue<std::remove_pointer_t<G>>;
    } else {
      detail::SetAccessor(L_, cls_, detail::Accessor::StaticGetter, name,
                          &detail::StaticThunk<Get, 3>);
      describe = &detail::Describe<Get, false>;
    }
    if constexpr (!std::is_null_pointer_v<decltype(Set)>)
      detail::SetAccessor(L_, cls_, detail::Accessor::StaticSetter, name,
                          &detail::StaticThunk<Set, 3>);
    detail::Record(cls_, name, "static property", describe, where, writable);
    return *this;
  }

  template <class V>
  ClassBuilder& Constant(const char* name, const V& value, const Where& where = Where::Here()) {
    Push(L_, value);
    detail::SetClassField(L_, cls_, name);
    detail::Record(cls_, name, "constant", &detail::DescribeValue<V>, where);
    return *this;
  }

  template <class... A>
  ClassBuilder& Constructor(const Where& where = Where::Here()) {
    detail::SetConstructor(L_, cls_, &detail::ConstructorThunk<T, 1, A...>,
                           &detail::ConstructorThunk<T, 2, A...>);
    detail::Record(cls_, "New", "constructor",
                   &detail::Describe<&detail::Construct<T, 1, A...>, false>, where);
    return *this;
  }

  template <auto F>
  ClassBuilder& Factory(const Where& where = Where::Here()) {
    detail::SetConstructor(L_, cls_, &detail::StaticThunk<F, 1>, &detail::StaticThunk<F, 2>);
    detail::Record(cls_, "New", "constructor", &detail::Describe<F, false>, where);
    return *this;
  }

  template <auto Get>
  ClassBuilder& StaticEvent(const char* name, const Where& where = Where::Here()) {
    detail::SetAccessor(L_, cls_, detail::Accessor::StaticGetter, name,
                        &detail::StaticEventGetter<Get>);
    detail::SetAccessor(L_, cls_, detail::Accessor::StaticSetter, name, &detail::AssignEvent);
    detail::Record(cls_, name, "event", &detail::Describe<Get, false>, where, true);
    return *this;
  }

  ClassBuilder& RawFunction(const char* name, lua_CFunction f, const Where& where = Where::Here()) {
    lua_pushcfunction(L_, f);
    detail::SetClassField(L_, cls_, name);
    detail::Record(cls_, name, "function", nullptr, where);
    return *this;
  }

  template <auto F>
  ClassBuilder& Operator(const char* event, const Where& where = Where::Here()) {
    detail::SetOperator(L_, cls_, event, &detail::StaticThunk<F>);
    detail::Record(cls_, event, "operator", &detail::Describe<F, false>, where);
    return *this;
  }

  ClassBuilder& Seal() {
    detail::SealClass(L_, cls_);
    RecordSealed(cls_);
    return *this;
  }

 private:
  lua_State* L_;
  ClassInfo* cls_;
};

}  // namespace qz::lua
