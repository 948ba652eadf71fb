#pragma once
// The sorting and raycast-blocking component types that templates may carry: "CanvasShifter"
// (m_SortingOrderOffset), "RaycastBlocker", "RaycastTarget" (the graphic fields), "PropertyObject"
// (m_KeySet, m_ValueSet). Sorter and SortingUnit are run-time only and stay unregistered, so they
// are never written into a template. Called from the shell's RegisterAllComponentTypes; safe to
// call again.
namespace QZ::Framework {
void RegisterSortingComponentTypes();
}
