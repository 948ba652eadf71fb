/*
 * Looks up a map object's custom properties by name and binds its fields to the keys that
 * templates use.
 */
#include "support/TmxMapObject.h"

namespace QZ::Framework {

const std::string* TmxMapObject::FindLastProperty(const std::string& name) const {
  // Walks from the back, so the later of two equal names wins. The returned pointer leads into
  // m_Properties and is invalid once that vector reallocates.
  for (auto it = m_Properties.rbegin(); it != m_Properties.rend(); ++it)
    if (it->name == name) return &it->value;
  return nullptr;
}

void RegisterTmxMapObjectType() {
  engine::ComponentRegistry::Register<TmxMapObject>("TmxMapObject")
      .Field("m_Id", &TmxMapObject::m_Id)
      .Field("m_X", &TmxMapObject::m_X)
      .Field("m_Y", &TmxMapObject::m_Y)
      .Field("m_Width", &TmxMapObject::m_Width)
      .Field("m_Height", &TmxMapObject::m_Height)
      .Field("m_Rotation", &TmxMapObject::m_Rotation)
      .Field("m_Name", &TmxMapObject::m_Name)
      .Field("m_Type", &TmxMapObject::m_Type)
      .Field("m_Properties", &TmxMapObject::m_Properties);
}

}  // namespace QZ::Framework
