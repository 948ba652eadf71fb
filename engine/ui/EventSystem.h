#pragma once
// EventSystem: turns the engine's input into UI events (see EventHandlers.h for the handlers).
//
// Current event system:
// - Every enabled EventSystem is listed; current() is the first of them in enable order, unless
//   set_current picked another enabled one. Only the current one reads input. Null when none is
//   enabled.
// Each frame (Update, early: kExecutionOrder), the current event system:
// - takes the frame's handled input events (engine::Input::frameEvents(), draining the queue first
//   so events pushed before the InputModule existed are not missed) and handles each once, in
//   order: pointer down/move/up and scroll per pointer id (see InputModule.h for the rules), typed
//   text and keys to the selected object (ITextInputHandler);
// - then re-raycasts every known pointer that had no event this frame, so enter/exit follow UI
//   that moves under a resting pointer.
// Selection:
// - SetSelectedGameObject sends deselect to the old object and select to the new one (each to the
//   object itself, not up the hierarchy). Selecting the selected object does nothing. Calling it
//   from inside a select or deselect handler is refused with an error in the log.
// - A press deselects the selection when the first select handler up from the hit is another
//   object (or none); a Selectable then selects itself in its pointer-down handler.
// - A destroyed selected object leaves no selection; an inactive one reads as null (and gets no
//   text) until it is active again.
// Disabling the event system ends every press and drag (up, end drag; no click) and exits
// everything hovered.
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class PointerInputModule;

class EventSystem : public Behaviour {
 public:
  // After the input drain (Input::kInputExecutionOrder), before ordinary behaviours, so their
  // Update sees this frame's clicks already delivered.
  static constexpr int kExecutionOrder = -1000;
  static constexpr int kDefaultDragThreshold = 10;

  EventSystem();
  ~EventSystem() override;

  static EventSystem* current();
  // Ignored unless `system` is enabled.
  static void set_current(EventSystem* system);

  GameObject* currentSelectedGameObject() const;
  GameObject* firstSelectedGameObject() const { return m_FirstSelected.get(); }
  void set_firstSelectedGameObject(GameObject* go) { m_FirstSelected = go; }
  // Pass the event data of the event that causes the change when there is one.
  void SetSelectedGameObject(GameObject* selected);
  void SetSelectedGameObject(GameObject* selected, BaseEventData& eventData);
  bool alreadySelecting() const { return selecting_; }

  // Pixels a pressed pointer must travel before a drag begins.
  int pixelDragThreshold() const { return m_DragThreshold; }
  void set_pixelDragThreshold(int pixels) { m_DragThreshold = pixels < 0 ? 0 : pixels; }

  // True while the pointer's last raycast hit a UI object (pointerEnter is set). Pointer 0 is the
  // mouse (or the first touch).
  bool IsPointerOverGameObject(int pointerId = 0) const;
  // The record of a pointer seen so far, or null.
  PointerEventData* GetPointerEventData(int pointerId) const;
  // Every UI hit at the data's position, top first (GraphicRaycaster::RaycastAll). Clears `out`.
  void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& out) const;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  // Authored fields.
  Ref<GameObject> m_FirstSelected;
  int m_DragThreshold = kDefaultDragThreshold;

 private:
  void HandleText(const InputEvent& e);

  std::unique_ptr<PointerInputModule> module_;
  Ref<GameObject> selected_;
  uint64_t lastSequence_ = 0;
  bool selecting_ = false;
};

// Registers the event system and the controls (Selectable, Button, Toggle, ToggleGroup,
// InputField, Slider, ScrollRect) with the template reader, with their authored fields.
void RegisterUIEventComponents();

}  // namespace engine
