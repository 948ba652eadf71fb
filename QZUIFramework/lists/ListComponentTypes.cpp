#include "QZUIFramework/lists/ListComponentTypes.h"

#include "QZUIFramework/lists/UIScrollList.h"
#include "engine/assets/ComponentRegistry.h"

namespace QZ::Framework {

void RegisterListComponentTypes() {
  engine::ComponentRegistry::Register<UIScrollList>("UIScrollList");
}

}  // namespace QZ::Framework
