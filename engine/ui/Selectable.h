#pragma once
// Selectable: the base of the interactive controls (Button, Toggle, InputField, Slider).
//
// - IsInteractable(): the control's own flag, and every canvas group above allows interaction
//   (CanvasGroup::IsInteractable), and the control is enabled on an active object. Controls ignore
//   pointer input while it is false.
// - A press on an interactable control selects it in the event system (so a press elsewhere
//   deselects it again); Select() does the same from code.
// - currentSelectionState() is worked out when asked, from the pointer and selection flags and
//   IsInteractable, so canvas-group changes show at once. Disabled wins, then Pressed, Selected,
//   Highlighted, Normal.
// - Transition::ColorTint sets the target graphic's colour to the state's colour from `colors`
//   whenever the state changes through an event (pointer, selection, interactable, enable). The
//   default, Transition::None, leaves colours alone (the framework tints its own parts).
// - Subclasses that override the handlers or OnEnable/OnDisable call the Selectable versions.
#include "engine/core/Math.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;  // kept for templates; the tint is applied at once
  Color ColorFor(SelectionState state) const;
  friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { None = 0, ColorTint = 1 };

  bool interactable() const { return m_Interactable; }
  void set_interactable(bool value);
  bool IsInteractable() const;

  Graphic* targetGraphic() const { return m_TargetGraphic.get(); }
  void set_targetGraphic(Graphic* graphic);
  Transition transition() const { return m_Transition; }
  void set_transition(Transition t);
  const ColorBlock& colors() const { return m_Colors; }
  void set_colors(const ColorBlock& colors);

  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  bool hasSelection() const { return hasSelection_; }

  // Selects this control in the current event system (nothing without one).
  void Select();

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;

  void OnEnable() override;
  void OnDisable() override;

  // Authored fields.
  bool m_Interactable = true;
  Ref<Graphic> m_TargetGraphic;
  Transition m_Transition = Transition::None;
  ColorBlock m_Colors;

 protected:
  // Called after every event that may change the state; the default applies the transition.
  virtual void DoStateTransition(SelectionState state);
  void EvaluateAndTransition();

 private:
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
};

}  // namespace engine
