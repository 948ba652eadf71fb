/*
 * Hands out raw pointers to shaders and materials that one engine-owned store holds through
 * unique_ptr. Lookups and creation reach it through MaterialStore::Get, which adds the built-in
 * shaders on first use. Shaders are shared by name, while each Create call makes a separate
 * material that leaves the store when it is destroyed.
 */
#include "engine/graphics/Material.h"

#include <memory>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

struct MaterialStore {
  std::vector<std::unique_ptr<Shader>> shaders;
  std::vector<std::unique_ptr<Material>> materials;
  bool builtInsAdded = false;

  void AddBuiltIns() {
    if (builtInsAdded) return;
    builtInsAdded = true;
    for (const char* name : {"UI/Default", "UI/Gray", "UI/Additive"})
      shaders.push_back(std::unique_ptr<Shader>(new Shader(name)));
  }
  static MaterialStore& Get() {
    MaterialStore& store = EngineOwned<MaterialStore>();
    store.AddBuiltIns();
    return store;
  }
};

Shader* Shader::Find(std::string_view name) {
  for (const auto& shader : MaterialStore::Get().shaders)
    if (shader->name() == name) return shader.get();
  return nullptr;
}

Shader* Shader::Add(std::string name) {
  // Returning the existing shader keeps names unique, so adding "UI/Gray" hands back the built-in
  // one.
  if (Shader* found = Find(name)) return found;
  auto& shaders = MaterialStore::Get().shaders;
  shaders.push_back(std::unique_ptr<Shader>(new Shader(std::move(name))));
  return shaders.back().get();
}

Material* Material::Create(Shader* shader) {
  if (!shader) return nullptr;
  auto& materials = MaterialStore::Get().materials;
  materials.push_back(std::unique_ptr<Material>(new Material(shader->name(), shader)));
  return materials.back().get();
}

float Material::GetFloat(const std::string& name) const {
  // Looks up with find, so reading an unset name adds no entry and HasProperty stays false for it.
  const auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

Color Material::GetColor(const std::string& name) const {
  const auto it = colors_.find(name);
  return it == colors_.end() ? Color::clear() : it->second;
}

void Material::OnDestroyed() {
  auto& materials = MaterialStore::Get().materials;
  for (auto it = materials.begin(); it != materials.end(); ++it) {
    if (it->get() != this) continue;
    // Ownership leaves the vector before the erase, so that erasing the slot does not delete the
    // material whose method is running.
    std::unique_ptr<Material> owned = std::move(*it);
    materials.erase(it);
    // Freed after the frame: the caller of DestroyImmediate may still be inside a method of ours.
    if (Engine::exists()) Bury(std::move(owned));
    return;
  }
}

}  // namespace engine
