#pragma once
// PrefabList: a component by which a window template carries named sub-templates, from which
// scripts create new nodes (GOTree::CreateNodeFromPrefab).
//
// - m_PrefabList is authored in the template (registered as "PrefabList" by
//   RegisterSupportComponentTypes): a list of {"name": "...", "prefab": {"bundle": "...",
//   "asset": "..."}}. The templates are weak handles; one whose asset was unloaded reads as missing.
// - GetPrefab builds its name map from the list on the first call, in list order, and never
//   again: later changes to m_PrefabList are not seen. While building it writes engine warnings
//   (with the component's object as context) "<object>上存在空Entry, i = <i>" for an entry with an
//   empty name or no template, and "<object>上存在重复的Entry, i = <i>" for a name already taken
//   (the first entry of a name wins).
// - GetPrefab returns null, with the warning "<object>上不存在名为<name>的Prefab", when no live
//   template has that name.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

struct PrefabListEntry {
  std::string name;
  engine::Ref<engine::Template> prefab;
};

class PrefabList : public engine::Component {
 public:
  engine::Ref<engine::Template> GetPrefab(std::string_view name);

  std::vector<PrefabListEntry> m_PrefabList;

 private:
  void BuildDictionary();

  // Looked up by string_view without making a string of it.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };

  bool _isDictionaryBuilt = false;
  std::unordered_map<std::string, engine::Ref<engine::Template>, NameHash, std::equal_to<>>
      m_PrefabDictionary;
};

}  // namespace QZ::Framework

namespace engine {

// A list entry in templates: {"name": "...", "prefab": <asset reference or null>}. Missing members
// read as empty (and are then reported by GetPrefab as an empty entry).
template <>
struct FieldTraits<QZ::Framework::PrefabListEntry> {
  static bool Read(const Json& j, QZ::Framework::PrefabListEntry& v, TemplateReadContext& ctx) {
    if (!j.is_object()) return false;
    QZ::Framework::PrefabListEntry entry;
    if (auto it = j.find("name");
        it != j.end() && !FieldTraits<std::string>::Read(*it, entry.name, ctx))
      return false;
    if (auto it = j.find("prefab");
        it != j.end() && !FieldTraits<Ref<Template>>::Read(*it, entry.prefab, ctx))
      return false;
    v = std::move(entry);
    return true;
  }
  static Json Write(const QZ::Framework::PrefabListEntry& v, TemplateWriteContext& ctx) {
    return Json{{"name", v.name}, {"prefab", FieldTraits<Ref<Template>>::Write(v.prefab, ctx)}};
  }
};

}  // namespace engine
