#pragma once
// TmxMapObject: what the content tool's map importer keeps of one object of a map file, carried by
// the object's scene object in the imported template (registered as "TmxMapObject" by
// RegisterSupportComponentTypes). The map reads it through the providers the shell installs (map
// size, building set, mask flag); nothing here depends on the importer.
//
// - Values are the file's, in its pixels and with its y pointing down: m_X, m_Y are the object's
//   top-left corner (not moved to the scene's y-up frame), m_Width, m_Height its size, m_Rotation
//   degrees clockwise about (m_X, m_Y).
// - m_Name and m_Type are the object's name and type (or class) as authored; m_Id its id in the file.
// - m_Properties are the object's custom properties in file order, names possibly repeated (readers
//   decide which one wins); every value is kept as its text, m_Type of the property saying what the
//   author meant ("string", "int", "float", "bool", "color", "file", "object").
// - The imported map's root object carries one more, of type "map": x 0, y the map's height, width
//   the map's width, height 0, so the largest x + width and the largest y over a map's objects are
//   the map's own size.
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

struct TmxProperty {
  std::string name;
  std::string type = "string";
  std::string value;
  bool operator==(const TmxProperty&) const = default;
};

class TmxMapObject : public engine::Component {
 public:
  // The value of the last property named `name`, or null.
  const std::string* FindLastProperty(const std::string& name) const;

  int m_Id = 0;
  float m_X = 0;
  float m_Y = 0;
  float m_Width = 0;
  float m_Height = 0;
  float m_Rotation = 0;
  std::string m_Name;
  std::string m_Type;
  std::vector<TmxProperty> m_Properties;
};

// Registers "TmxMapObject" with its fields (called by RegisterSupportComponentTypes).
void RegisterTmxMapObjectType();

}  // namespace QZ::Framework

namespace engine {

// A property in templates: {"name": "...", "type": "...", "value": "..."}; a missing "type" reads
// as "string", other missing members as empty.
template <>
struct FieldTraits<QZ::Framework::TmxProperty> {
  static bool Read(const Json& j, QZ::Framework::TmxProperty& v, TemplateReadContext& ctx) {
    if (!j.is_object()) return false;
    QZ::Framework::TmxProperty p;
    for (auto [key, out] : {std::pair{"name", &p.name}, {"type", &p.type}, {"value", &p.value}})
      if (auto it = j.find(key); it != j.end() && !FieldTraits<std::string>::Read(*it, *out, ctx))
        return false;
    v = std::move(p);
    return true;
  }
  static Json Write(const QZ::Framework::TmxProperty& v, TemplateWriteContext&) {
    return Json{{"name", v.name}, {"type", v.type}, {"value", v.value}};
  }
};

}  // namespace engine
