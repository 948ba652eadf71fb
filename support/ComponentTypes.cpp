#include "support/ComponentTypes.h"

#include "engine/assets/ComponentRegistry.h"

namespace QZ::Framework {

void RegisterSupportComponentTypes() {
  engine::ComponentRegistry::Register<PrefabList>("PrefabList")
      .Field("m_PrefabList", &PrefabList::m_PrefabList);
}

}  // namespace QZ::Framework
