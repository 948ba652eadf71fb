#pragma once
// Templates: trees of objects with their components and authored fields, stored as JSON
// (docs/content-format.md). A template asset is parsed once; every Instantiate builds a fresh copy.
//
// - Parsing never trusts its input: wrong shapes, unknown component types, bad ids and nesting
//   deeper than kMaxDepth fail the parse with a clear error (nothing is created).
// - References to assets ({"bundle", "asset"}) are resolved when the template is loaded, against
//   the containers open then; a reference into a container that is not open reads as missing.
// - Instantiate creates the whole tree first and then reads every field, so references between
//   objects of the template work in both directions; Awake/OnEnable run once the tree is complete.
// - Instantiate of a live object copies its tree (registered component types and their fields);
//   references to objects outside the copied tree keep pointing at the same objects.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/ComponentRegistry.h"

namespace engine {

struct TemplateComponent {
  const ComponentTypeInfo* type = nullptr;
  int64_t id = 0;
  bool enabled = true;
  Json fields;  // the component's object, reserved keys included
};

struct TemplateObject {
  std::string name;
  int64_t id = 0;
  bool active = true;
  int layer = 0;
  int parent = -1;  // index into TemplateData::objects; -1 for a root
  const ComponentTypeInfo* transformType = nullptr;
  std::vector<TemplateComponent>
      components;  // the transform's fields are components[0] when present
};

struct TemplateData {
  static constexpr int kMaxDepth = 256;
  std::vector<TemplateObject> objects;  // pre-order: a parent comes before its children
  // Resolved asset and external references, looked up by their JSON text.
  std::vector<std::pair<std::string, Ref<Object>>> references;
};

// Parses template text; null with `error` set when it is not a valid template.
std::shared_ptr<TemplateData> ParseTemplate(std::string_view text, std::string& error);
// Resolves asset references against the open containers; missing ones are logged and read as null.
void ResolveTemplateAssets(TemplateData& data, const std::string& templateName);

class Template : public Asset {
 public:
  Template(std::string name, std::shared_ptr<const TemplateData> data)
      : Asset(std::move(name)), data_(std::move(data)) {}
  AssetType type() const override { return AssetType::Template; }
  const std::shared_ptr<const TemplateData>& data() const { return data_; }

 private:
  std::shared_ptr<const TemplateData> data_;
};

// A new copy of the template's first root (under `parent` when given); null for a template without
// objects. InstantiateAll builds every root, in order (a scene file).
GameObject* Instantiate(const Template* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
std::vector<GameObject*> InstantiateAll(const TemplateData& data, Transform* parent = nullptr,
                                        const std::string& name = "template");

// Builds the scene from a scene file (template format, any number of roots). False with `error`
// when the file is missing or invalid; nothing is created then.
bool LoadSceneFile(const std::string& path, std::string& error);

// The template text of a live object tree (what Instantiate(GameObject*) copies).
std::string SerializeTemplate(GameObject* root);

}  // namespace engine
