#pragma once
// EventSystemBuffer: the shared pointer-event record and raycast-result list of the widgets.
//
// - clickEvent(): one pointer-event record for the current event system, made on first read. When
//   the event system it was made for is gone and another is current, the next read makes a new one.
//   Null-free: without any event system the record simply has none.
// - GetPointerEventData(position): the shared record with its position set.
// - raycastResults(): one shared list. Whoever fills it clears it after use.
// - RaycastAll(position, hits): raycasts every UI at `position` (top first) through the current
//   event system (GraphicRaycaster::RaycastAll without one) into the shared list, copies the hits
//   into `hits` and clears the shared list again. Use this whenever the hits are walked while
//   script callbacks may run: a callback that raycasts itself refills the shared list, so a walk
//   over the shared list would read its hits instead of the ones it started with.
// Main thread only.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/PointerEventData.h"

namespace QZ::Framework {

class EventSystemBuffer {
 public:
  static engine::PointerEventData& clickEvent();
  static engine::PointerEventData& GetPointerEventData(engine::Vector2 position);
  static std::vector<engine::RaycastResult>& raycastResults();
  static void RaycastAll(engine::Vector2 position, std::vector<engine::RaycastResult>& hits);

 private:
  static std::unique_ptr<engine::PointerEventData>& _clickEvent;
  static std::unique_ptr<std::vector<engine::RaycastResult>>& _raycastResults;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    std::unique_ptr<engine::PointerEventData> _clickEvent;
    std::unique_ptr<std::vector<engine::RaycastResult>> _raycastResults;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
