#pragma once
// Engine classes as scripts name them: the helpers every export file of shell/exports/engine uses.
//
// - EngineClass<T, Base>(state, name) registers T as ClassBuilder does and also remembers its class
//   table, so a script may pass the table (GameObject, Text, Sprite, ...) wherever a type is asked
//   for; for components it also makes T a kind GetComponent & co. know by name.
//   EngineClass<T, Base, kAddable> marks a concrete component that AddComponent may add.
// - TypeArg is such a type parameter: a type name ("Text") or a class table (Text). Which names
//   a function accepts is its own business (components: ComponentKindOf; assets: their kinds).
// - ComponentKindOf(name): what a component type name means. Lua names of registered classes
//   match by inheritance ("Graphic" finds an Image); a component type known only to templates
//   (engine/assets/ComponentRegistry.h: the framework's widgets, say) matches by its exact type.
// - FoundComponent: a component as these functions return it. One of a class scripts have no class
//   for shows as its nearest registered base kind (a framework widget reads as a Behaviour),
//   where a plain Component* would show as Component.
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "engine/scene/GameObject.h"
#include "lua-binding/Binding.h"

namespace qz::lua {

struct TypeArg {
  std::string name;  // empty for a table that is no registered class
};

template <>
struct Stack<TypeArg> {
  static bool check(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TTABLE;
  }
  static TypeArg get(lua_State* L, int i);
  static const char* TypeName() { return "type name or class"; }
};

struct ComponentKind {
  bool (*is)(const engine::Component*) = nullptr;  // null: exactly `type`
  std::type_index type = typeid(void);
  // For registered classes: the class, and a component (that `is` one) as a pointer to it.
  const ClassInfo* cls = nullptr;
  void* (*cast)(engine::Component*) = nullptr;
  // Concrete kinds: adds one (null when refused); null for bases and transforms.
  engine::Component* (*add)(engine::GameObject&) = nullptr;
  bool Matches(const engine::Component* c) const {
    return is ? is(c) : std::type_index(typeid(*c)) == type;
  }
};

namespace detail {
// Registry of class tables -> names (per state) and of component kinds (process-wide).
void RememberClassTable(lua_State* L, const std::string& name);
void AddComponentKind(const std::string& name, ComponentKind kind);
}  // namespace detail

struct FoundComponent {
  engine::Component* component = nullptr;
};

template <>
struct Stack<FoundComponent> {
  static bool check(lua_State* L, int i) { return Stack<engine::Component*>::check(L, i); }
  static FoundComponent get(lua_State* L, int i) { return {Stack<engine::Component*>::get(L, i)}; }
  static void push(lua_State* L, FoundComponent found);
  static const char* TypeName() { return "Component"; }
};

// The kind a type name stands for; throws std::invalid_argument naming `function` when no
// component type has that name.
ComponentKind ComponentKindOf(const TypeArg& type, const char* function);

// Marks a concrete component class: AddComponent may add one.
inline constexpr bool kAddable = true;

template <class T, class Base, bool kCanAdd = false>
ClassBuilder<T, Base> EngineClass(LuaState& state, const char* name,
                                  const Where& where = Where::Here()) {
  ClassBuilder<T, Base> builder = state.Class<T, Base>(name, where);
  detail::RememberClassTable(state.L(), name);
  if constexpr (std::is_base_of_v<engine::Component, T>) {
    ComponentKind kind{
        [](const engine::Component* c) { return dynamic_cast<const T*>(c) != nullptr; }, typeid(T),
        &ClassInfoOf<T>(),
        [](engine::Component* c) -> void* { return static_cast<T*>(dynamic_cast<T*>(c)); }};
    if constexpr (kCanAdd) {
      static_assert(!std::is_base_of_v<engine::Transform, T>, "an object's transform is not added");
      kind.add = [](engine::GameObject& go) -> engine::Component* { return go.AddComponent<T>(); };
    }
    detail::AddComponentKind(name, kind);
  }
  return builder;
}

}  // namespace qz::lua
