#pragma once
// Shaders and materials by name. Nothing draws them yet: a material is a shader plus named float
// and colour properties, and graphics hold one (Graphic::sharedMaterial) so that code choosing
// materials works and can be tested.
//
// - Shader::Find(name): the shader of that name, one object per name for the engine's life; null
//   (nothing logged) for a name no shader has. Known names: the built-in UI shaders ("UI/Default",
//   "UI/Gray", "UI/Additive") and any added with Shader::Add.
// - Material::Create(shader): a new material of that shader (null for a null shader), owned by the
//   engine; DestroyImmediate frees it earlier. Every shader and material goes with the engine.
// - Properties: SetFloat / SetColor add or replace; GetFloat / GetColor read 0 / clear for a name
//   never set (HasProperty tells).
// Main thread only.
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Shader final : public Object {
 public:
  static Shader* Find(std::string_view name);
  // The shader of that name, made when there is none yet.
  static Shader* Add(std::string name);

 private:
  friend struct MaterialStore;
  explicit Shader(std::string name) : Object(std::move(name)) {}
};

class Material final : public Object {
 public:
  static Material* Create(Shader* shader);

  Shader* shader() const { return shader_.get(); }

  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  float GetFloat(const std::string& name) const;
  void SetColor(const std::string& name, Color value) { colors_[name] = value; }
  Color GetColor(const std::string& name) const;
  bool HasProperty(const std::string& name) const {
    return floats_.contains(name) || colors_.contains(name);
  }

 protected:
  void OnDestroyed() override;

 private:
  Material(std::string name, Shader* shader) : Object(std::move(name)), shader_(shader) {}
  Ref<Shader> shader_;
  std::unordered_map<std::string, float> floats_;
  std::unordered_map<std::string, Color> colors_;
};

}  // namespace engine
