// The engine's shaders and materials (engine/graphics/Material.h): found and made by name, with
// float and colour properties. Nothing draws them yet; a graphic holds one as sharedMaterial.
#include <string>

#include "engine/graphics/Material.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Components.h"
#include "shell/exports/engine/Values.h"

namespace qz::lua {

namespace {
using engine::Material;
using engine::Shader;

/*# Shader.Find(name) -> Shader or nil — the shader of that name (one object per name for the
    engine's life): the built-in "UI/Default", "UI/Gray", "UI/Additive" or one added with
    Shader.Add; nil, nothing logged, for any other name. */
Shader* FindShader(std::string name) { return Shader::Find(name); }
/*# Shader.Add(name) -> Shader — the shader of that name, made when there is none yet. */
Shader* AddShader(std::string name) { return Shader::Add(std::move(name)); }

/*# Material.Create(shader) -> Material or nil — a new material of that shader, owned by the
    engine (Object.Destroy frees it earlier); nil for a nil shader. */
Material* CreateMaterial(Shader* shader) { return Material::Create(shader); }
}  // namespace

void OpenEngineGraphics(LuaState& state) {
  /*# Shader — name (read only); Find, Add (above). */
  EngineClass<Shader, engine::Object>(state, "Shader")
      .Function<&FindShader>("Find")
      .Function<&AddShader>("Add");
  /*# Material — shader (read only); SetFloat(name, value), GetFloat(name) -> number (0 for a name
      never set), SetColor(name, color), GetColor(name) -> Color (clear for a name never set),
      HasProperty(name) -> boolean; Create (above). */
  EngineClass<Material, engine::Object>(state, "Material")
      .Function<&CreateMaterial>("Create")
      .Property<&Material::shader>("shader")
      .Method<&Material::SetFloat>("SetFloat")
      .Method<&Material::GetFloat>("GetFloat")
      .Method<&Material::SetColor>("SetColor")
      .Method<&Material::GetColor>("GetColor")
      .Method<&Material::HasProperty>("HasProperty");
}

}  // namespace qz::lua
