/*
 * Registers both list components under the names templates use, and for UIList the three authored
 * fields a template can set.
 */
#include "QZUIFramework/lists/ListComponentTypes.h"

#include "QZUIFramework/lists/UIList.h"
#include "QZUIFramework/lists/UIScrollList.h"
#include "engine/assets/ComponentRegistry.h"

namespace QZ::Framework {

void RegisterListComponentTypes() {
  engine::ComponentRegistry::Register<UIScrollList>("UIScrollList");
  // The field names are lookup keys, so they must match the authored data.
  engine::ComponentRegistry::Register<UIList>("UIList")
      .Field("itemTemplate", &UIList::itemTemplate)
      .Field("intervalX", &UIList::intervalX)
      .Field("intervalY", &UIList::intervalY);
}

}  // namespace QZ::Framework
