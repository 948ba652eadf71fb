/*
 * Keeps the list of enabled event systems and lets the one at its front turn queued input into UI
 * events. Update walks the frame's events, sending text and keys to the selected object and the
 * rest to the pointer module, then refreshes idle pointers. Selection is stored here and changed
 * through one guarded method that notifies the old and the new object. Handlers can disable or
 * replace the system at any point, so Update tests current() repeatedly.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputModule.h"

namespace engine {

namespace {
struct Systems {
  std::vector<EventSystem*> enabled;  // enable order; the current one is moved to the front
};
Systems& systems() {
  static Systems s;
  return s;
}
}  // namespace

BaseEventData::BaseEventData(EventSystem* eventSystem) : eventSystem_(eventSystem) {}

EventSystem* BaseEventData::eventSystem() const { return eventSystem_.get(); }

GameObject* BaseEventData::selectedObject() const {
  EventSystem* es = eventSystem_.get();
  return es ? es->currentSelectedGameObject() : nullptr;
}

EventSystem::EventSystem() : module_(std::make_unique<PointerInputModule>(*this)) {}
EventSystem::~EventSystem() = default;

EventSystem* EventSystem::current() {
  auto& list = systems().enabled;
  return list.empty() ? nullptr : list.front();
}

void EventSystem::set_current(EventSystem* system) {
  auto& list = systems().enabled;
  auto it = std::find(list.begin(), list.end(), system);
  if (it == list.end()) return;
  // Moves only the chosen entry and keeps the others in order: with A, B, C listed, picking C
  // gives C, A, B.
  std::rotate(list.begin(), it, it + 1);
}

void EventSystem::OnEnable() { systems().enabled.push_back(this); }

void EventSystem::OnDisable() {
  // Runs before the erase, so the handlers it triggers still find this system in the enabled list.
  module_->ReleaseAll();
  std::erase(systems().enabled, this);
}

void EventSystem::Start() {
  if (!currentSelectedGameObject() && m_FirstSelected) SetSelectedGameObject(m_FirstSelected.get());
}

GameObject* EventSystem::currentSelectedGameObject() const {
  GameObject* go = selected_.get();
  return go && go->activeInHierarchy() ? go : nullptr;
}

void EventSystem::SetSelectedGameObject(GameObject* selected) {
  BaseEventData data(this);
  SetSelectedGameObject(selected, data);
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData& eventData) {
  if (selecting_) {
    Debug::LogError("Attempting to select " +
                        (selected ? selected->name() : std::string("nothing")) +
                        " while already selecting an object.",
                    this);
    return;
  }
  // Compares the stored reference, not the getter that hides inactive objects, so selecting an
  // inactive selection again also does nothing.
  GameObject* old = selected_.get();
  if (old == selected) return;
  selecting_ = true;
  eventData.Reset();
  if (old) ExecuteEvents::Execute(old, eventData, ExecuteEvents::deselectHandler);
  // Changed between the two deliveries: deselect handlers still read the old object as selected,
  // select handlers already read the new one.
  selected_ = selected;
  eventData.Reset();
  if (selected) ExecuteEvents::Execute(selected, eventData, ExecuteEvents::selectHandler);
  selecting_ = false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  const PointerEventData* d = module_->Find(pointerId);
  return d && d->pointerEnter;
}

PointerEventData* EventSystem::GetPointerEventData(int pointerId) const {
  return module_->Find(pointerId);
}

void EventSystem::RaycastAll(const PointerEventData& eventData,
                             std::vector<RaycastResult>& out) const {
  GraphicRaycaster::RaycastAll(eventData.position, out);
}

void EventSystem::HandleText(const InputEvent& e) {
  GameObject* target = currentSelectedGameObject();
  if (!target) return;
  TextEventData data(this);
  data.text = e.text;
  data.key = e.key;
  ExecuteEvents::Execute(target, data, ExecuteEvents::textInputHandler);
}

void EventSystem::Update() {
  if (current() != this) return;
  // Normally a no-op (the InputModule drained already); catches events queued before it existed.
  Input::ProcessEvents();
  const std::vector<InputEvent>& events = Input::frameEvents();
  // By index and by copy: a handler may drain the queue again, which appends to the list.
  for (std::size_t i = 0; i < events.size() && current() == this; ++i) {
    // The frame's list can still hold events from an earlier pass; the sequence number keeps each
    // from being delivered twice.
    if (events[i].sequence <= lastSequence_) continue;
    const InputEvent e = events[i];
    lastSequence_ = e.sequence;
    if (e.type == InputEventType::Text || e.type == InputEventType::Key) HandleText(e);
    else module_->Process(e);
  }
  // Tested again because a handler in the loop may have disabled this system or made another one
  // current.
  if (current() == this) module_->RefreshIdlePointers();
}

}  // namespace engine
