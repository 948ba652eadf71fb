/*
 * Keeps one process-wide table of component types, found by name or by C++ type. Insert and the
 * lookups run EnsureBuiltins first, so Transform is registered before anything else is added or
 * found. `types` owns the entries, and both maps only point into it.
 */
#include "engine/assets/ComponentRegistry.h"

#include <mutex>
#include <unordered_map>

namespace engine {

namespace {
struct Registry {
  // Held by pointer so that growth of the vector leaves the entries where they are; the maps,
  // builders and callers of Find keep raw pointers to them.
  std::vector<std::unique_ptr<ComponentTypeInfo>> types;
  std::unordered_map<std::string, ComponentTypeInfo*> byName;
  std::unordered_map<std::type_index, ComponentTypeInfo*> byType;
};
Registry& registry() {
  static Registry r;
  return r;
}
std::once_flag g_builtins;
void EnsureBuiltins() { std::call_once(g_builtins, RegisterEngineComponentTypes); }
}  // namespace

ComponentTypeInfo* ComponentRegistry::Insert(ComponentTypeInfo info) {
  EnsureBuiltins();
  Registry& r = registry();
  // Overwriting in place keeps the entry's address and its position: registering A, B, then A
  // again still lists Transform, A, B. The new info replaces the old fields, and the builder then
  // appends to it.
  if (auto it = r.byName.find(info.name); it != r.byName.end()) {
    *it->second = std::move(info);
    r.byType[it->second->type] = it->second;
    return it->second;
  }
  r.types.push_back(std::make_unique<ComponentTypeInfo>(std::move(info)));
  ComponentTypeInfo* p = r.types.back().get();
  // `info` has been moved from by now, so the keys come from the stored entry.
  r.byName[p->name] = p;
  r.byType[p->type] = p;
  return p;
}

const ComponentTypeInfo* ComponentRegistry::Find(std::string_view name) {
  EnsureBuiltins();
  // Exact, case-sensitive match; null when the name is unknown.
  auto it = registry().byName.find(std::string(name));
  return it == registry().byName.end() ? nullptr : it->second;
}

const ComponentTypeInfo* ComponentRegistry::Find(std::type_index type) {
  EnsureBuiltins();
  auto it = registry().byType.find(type);
  return it == registry().byType.end() ? nullptr : it->second;
}

std::vector<const ComponentTypeInfo*> ComponentRegistry::All() {
  EnsureBuiltins();
  std::vector<const ComponentTypeInfo*> all;
  for (const auto& type : registry().types) all.push_back(type.get());
  return all;
}

void RegisterEngineComponentTypes() {
  // Called once through EnsureBuiltins; Insert re-enters EnsureBuiltins, which call_once makes a no-op
  // only after this returns, so register through the table directly.
  auto add = [](ComponentTypeInfo info) {
    Registry& r = registry();
    r.types.push_back(std::make_unique<ComponentTypeInfo>(std::move(info)));
    ComponentTypeInfo* p = r.types.back().get();
    r.byName[p->name] = p;
    r.byType[p->type] = p;
    return p;
  };
  ComponentTypeInfo t;
  t.name = "Transform";
  t.type = typeid(Transform);
  t.createTransform = [] { return std::make_unique<Transform>(); };
  // Returns the transform the object already has; nothing is added.
  t.add = [](GameObject* go) -> Component* { return go->transform(); };
  // The entry must be stored first, because the builder appends the fields to it through the
  // returned pointer.
  ComponentTypeBuilder<Transform>(add(std::move(t)))
      .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
      .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
      .Property("localScale", &Transform::localScale, &Transform::set_localScale);
}

}  // namespace engine
