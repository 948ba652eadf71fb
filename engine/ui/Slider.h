#pragma once
// Slider: a value between minValue and maxValue set by pressing or dragging along a rect.
//
// - value is always clamped to [minValue, maxValue] (either order of the two is accepted: the
//   range is between them) and rounded to the nearest integer with wholeNumbers. set_value raises
//   onValueChanged(value) when the stored value changes; SetValueWithoutNotify does not.
// - Changing minValue, maxValue or wholeNumbers re-clamps the value (with the change event).
// - normalizedValue is the value's place in the range, 0..1 (0 when the range is empty).
// - Pointer: a press (while interactable) and every drag move set the value from the pointer's
//   place along the drag area (the handle's parent rect when a handle is set, else the slider's own
//   rect) in the slider's direction; outside the area it clamps to the ends.
// - The fill rect's anchors cover 0..normalizedValue along the direction, the handle's anchors sit
//   at normalizedValue (reversed directions mirror both).
#include "engine/ui/Selectable.h"
#include "engine/ui/SelectableEvent.h"

namespace engine {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  float value() const;
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float minValue() const { return m_MinValue; }
  void set_minValue(float v);
  float maxValue() const { return m_MaxValue; }
  void set_maxValue(float v);
  bool wholeNumbers() const { return m_WholeNumbers; }
  void set_wholeNumbers(bool v);
  Direction direction() const { return m_Direction; }
  void set_direction(Direction d);
  float normalizedValue() const;
  void set_normalizedValue(float n);

  RectTransform* fillRect() const { return m_FillRect.get(); }
  void set_fillRect(RectTransform* rect);
  RectTransform* handleRect() const { return m_HandleRect.get(); }
  void set_handleRect(RectTransform* rect);

  ControlEvent<float>& onValueChanged() { return m_OnValueChanged; }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnEnable() override;

  // Authored fields.
  Ref<RectTransform> m_FillRect;
  Ref<RectTransform> m_HandleRect;
  Direction m_Direction = Direction::LeftToRight;
  float m_MinValue = 0;
  float m_MaxValue = 1;
  bool m_WholeNumbers = false;
  float m_Value = 0;

 private:
  float Clamp(float v) const;
  void Set(float v, bool sendCallback);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData, const Camera* cam);
  int axis() const;
  bool reversed() const;

  ControlEvent<float> m_OnValueChanged;
};

}  // namespace engine
