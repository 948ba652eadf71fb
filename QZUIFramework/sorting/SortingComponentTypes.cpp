/*
 * Registers four component types by name, along with the authored fields of three of them, so that
 * templates can carry them.
 */
#include "QZUIFramework/sorting/SortingComponentTypes.h"

#include "QZUIFramework/sorting/CanvasShifter.h"
#include "QZUIFramework/sorting/PropertyObject.h"
#include "QZUIFramework/sorting/RaycastBlocker.h"
#include "QZUIFramework/sorting/RaycastTarget.h"
#include "engine/assets/ComponentRegistry.h"

namespace QZ::Framework {

void RegisterSortingComponentTypes() {
  engine::ComponentRegistry::Register<CanvasShifter>("CanvasShifter")
      .Field("m_SortingOrderOffset", &CanvasShifter::m_SortingOrderOffset);
  engine::ComponentRegistry::Register<RaycastBlocker>("RaycastBlocker");
  // Both fields are inherited, so their member pointers have a base class's type; the value type
  // is spelled out here, unlike for the classes that declare their own fields.
  engine::ComponentRegistry::Register<RaycastTarget>("RaycastTarget")
      .Field<engine::Color>("m_Color", &RaycastTarget::m_Color)
      .Field<bool>("m_RaycastTarget", &RaycastTarget::m_RaycastTarget);
  engine::ComponentRegistry::Register<PropertyObject>("PropertyObject")
      .Field("m_KeySet", &PropertyObject::m_KeySet)
      .Field("m_ValueSet", &PropertyObject::m_ValueSet);
}

}  // namespace QZ::Framework
