#include "QZUIFramework/sorting/RaycastBlocker.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"  // before Toggle.h, which needs the complete type
#include "engine/ui/Toggle.h"
#include "QZUIFramework/widgets/EventListener.h"
#include "QZUIFramework/widgets/EventSystemBuffer.h"

namespace QZ::Framework {

std::shared_ptr<engine::PointerEventData>& RaycastBlocker::eventData = s().eventData;
std::vector<std::string>& RaycastBlocker::temp = s().temp;

namespace {
// components()[0] is the transform, and the hit graphic is none of the four kinds: neither needs
// a cast.
bool TakesPointer(const engine::GameObject* go, const engine::Graphic* graphic) {
  const auto& components = go->components();
  for (std::size_t i = 1; i < components.size(); ++i) {
    const engine::Component* c = components[i].get();
    if (c == graphic) continue;
    // All four kinds take clicks: one cast rules out everything else.
    if (c->destroyed() || !dynamic_cast<const engine::IPointerClickHandler*>(c)) continue;
    if (dynamic_cast<const RaycastBlocker*>(c) || dynamic_cast<const EventListener*>(c) ||
        dynamic_cast<const engine::Button*>(c) || dynamic_cast<const engine::Toggle*>(c))
      return true;
  }
  return false;
}

// A group that neither takes interaction nor blocks raycasts makes the hit not count.
bool UnderDeadGroup(const engine::GameObject* go) {
  for (const engine::Transform* t = go->transform(); t; t = t->parent())
    if (const auto* group = t->GetComponent<engine::CanvasGroup>();
        group && !group->interactable() && !group->blocksRaycasts())
      return true;
  return false;
}
}  // namespace

bool RaycastBlocker::IsPositionOnRaycastBlocker(engine::Vector2) {
  if (!eventData)
    eventData = std::make_shared<engine::PointerEventData>(engine::EventSystem::current());
  const engine::Vector3 pointer = engine::Input::mousePosition();
  eventData->position = {pointer.x, pointer.y};
  // The shared list is safe to walk here: nothing below runs script callbacks.
  std::vector<engine::RaycastResult>& hits = EventSystemBuffer::raycastResults();
  if (const engine::EventSystem* system = engine::EventSystem::current())
    system->RaycastAll(*eventData, hits);
  else engine::GraphicRaycaster::RaycastAll(eventData->position, hits);
  bool blocked = false;
  for (const engine::RaycastResult& hit : hits) {
    if (!hit.gameObject || !TakesPointer(hit.gameObject, hit.graphic) ||
        UnderDeadGroup(hit.gameObject))
      continue;
    blocked = true;
    break;
  }
  hits.clear();
  return blocked;
}

std::string RaycastBlocker::GetFullPath(const engine::Transform* t) {
  temp.clear();
  for (; t; t = t->parent()) temp.push_back(t->gameObject()->name());
  std::string path;
  for (auto it = temp.rbegin(); it != temp.rend(); ++it) {
    path += '/';
    path += *it;
  }
  return path;
}

}  // namespace QZ::Framework
