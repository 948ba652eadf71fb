#pragma once
// RaycastBlocker: swallows pointer events so nothing behind its object receives them, and the test
// that tells the map whether a screen position lies on UI that should keep a touch from it.
//
// - As the first pointer handler up from a hit it takes click, down, up, enter, exit and drag and
//   does nothing with them.
// - IsPositionOnRaycastBlocker: raycasts all UI at the input's current pointer position (the
//   argument is the caller's copy of it and is not read). True when some hit's object carries a
//   RaycastBlocker, an EventListener, a Button or a Toggle and no object from it up to the root
//   carries a canvas group that is neither interactable nor blocking raycasts. Allocates nothing
//   once warm (the hits go to EventSystemBuffer's shared list, left empty).
// - eventData: the shared pointer record, made by UIManager::Init for the current event system.
//   The test uses it only for its position; a null record is made on first use.
// - The map installs IsPositionOnRaycastBlocker as MapManager::checkRaycastBlockedFunction.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/PointerEventData.h"

namespace QZ::Framework {

class RaycastBlocker : public engine::Behaviour,
                       public engine::IPointerClickHandler,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IPointerEnterHandler,
                       public engine::IPointerExitHandler,
                       public engine::IDragHandler {
 public:
  void OnPointerClick(engine::PointerEventData&) override {}
  void OnPointerDown(engine::PointerEventData&) override {}
  void OnPointerUp(engine::PointerEventData&) override {}
  void OnPointerEnter(engine::PointerEventData&) override {}
  void OnPointerExit(engine::PointerEventData&) override {}
  void OnDrag(engine::PointerEventData&) override {}

  static bool IsPositionOnRaycastBlocker(engine::Vector2 mousePosition);
  // "/" + each object's name from the scene root down to `t`: /Root/Window/Button. "" for null.
  static std::string GetFullPath(const engine::Transform* t);

  static std::shared_ptr<engine::PointerEventData>& eventData;

 private:
  static std::vector<std::string>& temp;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    std::shared_ptr<engine::PointerEventData> eventData;
    std::vector<std::string> temp;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
