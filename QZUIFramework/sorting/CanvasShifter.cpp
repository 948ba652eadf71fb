/*
 * Places an object's canvas relative to its window's order, either from the order found up the
 * hierarchy or from one passed in by the sorting pass; both paths end in SetSortingInfo.
 */
#include "QZUIFramework/sorting/CanvasShifter.h"

#include "QZUIFramework/sorting/SortingOrder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace QZ::Framework {

void CanvasShifter::UpdateSortingOrder() {
  SetSortingInfo(SortingOrder::sortingLayerId(), SortingOrder::GetRootOrder(transform()));
}

void CanvasShifter::SetSortingOrderOffset(int offset) {
  m_SortingOrderOffset = offset;
  UpdateSortingOrder();
}

void CanvasShifter::SetSortingInfo(int layerId, int sortingOrder) {
  engine::GameObject* go = gameObject();
  auto* canvas = go->GetComponent<engine::Canvas>();
  if (!canvas) canvas = go->AddComponent<engine::Canvas>();
  if (!canvas) return;
  canvas->set_overrideSorting(true);
  canvas->set_sortingLayerID(layerId);
  // In a unit at 20, offset 3 gives 20 + 3 * 10 = 50; outside any unit, -1 with offset 2 gives 19.
  canvas->set_sortingOrder(sortingOrder + m_SortingOrderOffset * SortingOrder::Step);
}

}  // namespace QZ::Framework
