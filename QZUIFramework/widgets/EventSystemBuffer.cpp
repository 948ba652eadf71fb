/*
 * Lends the widgets one pointer record and one hit list, both built on first use and then reused,
 * and runs raycasts through them. A raycast writes its position into the shared record and gathers
 * hits in the shared list before handing them over. A reference obtained here therefore shows
 * whatever the latest use wrote.
 */
#include "QZUIFramework/widgets/EventSystemBuffer.h"

#include "engine/ui/EventSystem.h"

namespace QZ::Framework {

std::unique_ptr<engine::PointerEventData>& EventSystemBuffer::_clickEvent = s()._clickEvent;
std::unique_ptr<std::vector<engine::RaycastResult>>& EventSystemBuffer::_raycastResults =
    s()._raycastResults;

engine::PointerEventData& EventSystemBuffer::clickEvent() {
  engine::EventSystem* current = engine::EventSystem::current();
  // A record whose event system was destroyed would report none for good; follow the new one.
  if (!_clickEvent || (!_clickEvent->eventSystem() && current))
    _clickEvent = std::make_unique<engine::PointerEventData>(current);
  return *_clickEvent;
}

engine::PointerEventData& EventSystemBuffer::GetPointerEventData(engine::Vector2 position) {
  engine::PointerEventData& data = clickEvent();
  data.position = position;
  return data;
}

std::vector<engine::RaycastResult>& EventSystemBuffer::raycastResults() {
  if (!_raycastResults) _raycastResults = std::make_unique<std::vector<engine::RaycastResult>>();
  return *_raycastResults;
}

void EventSystemBuffer::RaycastAll(engine::Vector2 position,
                                   std::vector<engine::RaycastResult>& hits) {
  std::vector<engine::RaycastResult>& shared = raycastResults();
  if (engine::EventSystem* system = engine::EventSystem::current())
    system->RaycastAll(GetPointerEventData(position), shared);
  else engine::GraphicRaycaster::RaycastAll(position, shared);
  // A caller may pass the shared list itself as `hits`; the copy and the clear are then skipped,
  // since clearing would wipe the result, and emptying it stays with the caller.
  if (&hits != &shared) {
    hits.assign(shared.begin(), shared.end());
    shared.clear();
  }
}

}  // namespace QZ::Framework
