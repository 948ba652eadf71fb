/*
 * Keeps a number inside a range and mirrors it in the anchors of a fill and a handle rect. Pointer
 * input runs from OnPointerDown or OnDrag through UpdateDrag, which turns the pointer's place into
 * 0..1, then on to set_normalizedValue and Set, which stores, redraws and raises the event in that
 * order. m_Value can also be written directly, so value() clamps on every read and OnEnable stores
 * the clamped result without an event.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float& On(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float On(const Rect& r, int axis, bool size) {
  if (size) return axis == 0 ? r.width : r.height;
  return axis == 0 ? r.x : r.y;
}
}  // namespace

int Slider::axis() const {
  return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const {
  return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom;
}

float Slider::Clamp(float v) const {
  const float lo = std::min(m_MinValue, m_MaxValue);
  const float hi = std::max(m_MinValue, m_MaxValue);
  // std::clamp lets NaN through because every comparison with it is false, so NaN becomes the low
  // end first.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  // Rounding can step outside a fractional range: in 0.5..3.6 the value 3.6 rounds to 4 and is
  // brought back to 3.
  if (m_WholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

float Slider::value() const { return Clamp(m_Value); }

void Slider::Set(float v, bool sendCallback) {
  const float clamped = Clamp(v);
  // Stopping here also ends the recursion when a listener sets the same value again.
  if (clamped == m_Value) return;
  m_Value = clamped;
  UpdateVisuals();
  if (sendCallback) m_OnValueChanged.Invoke(m_Value);
}

void Slider::set_minValue(float v) {
  m_MinValue = v;
  Set(m_Value, true);
  // Set redraws only when the value changes, but a new range alone moves the handle: 5 sits at 0.5
  // in 0..10 and at 0 in 5..10.
  UpdateVisuals();
}

void Slider::set_maxValue(float v) {
  m_MaxValue = v;
  Set(m_Value, true);
  UpdateVisuals();
}

void Slider::set_wholeNumbers(bool v) {
  m_WholeNumbers = v;
  Set(m_Value, true);
  UpdateVisuals();
}

void Slider::set_direction(Direction d) {
  m_Direction = d;
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  if (m_MaxValue == m_MinValue) return 0;
  // Works for a swapped range too, as both differences turn negative: min 10, max 0 and value 8
  // give -2 / -10 = 0.2.
  return std::clamp((value() - m_MinValue) / (m_MaxValue - m_MinValue), 0.0f, 1.0f);
}

void Slider::set_normalizedValue(float n) {
  n = std::clamp(n, 0.0f, 1.0f);
  set_value(m_MinValue + (m_MaxValue - m_MinValue) * n);
}

void Slider::set_fillRect(RectTransform* rect) {
  m_FillRect = rect;
  UpdateVisuals();
}

void Slider::set_handleRect(RectTransform* rect) {
  m_HandleRect = rect;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const int a = axis();
  const float n = normalizedValue();
  if (RectTransform* fill = m_FillRect.get()) {
    Vector2 lo = fill->anchorMin();
    Vector2 hi = fill->anchorMax();
    // Only the slider's axis is overwritten. At n = 0.3 a reversed fill spans 0.7..1 and the
    // handle sits at 0.7.
    On(lo, a) = reversed() ? 1 - n : 0;
    On(hi, a) = reversed() ? 1 : n;
    fill->set_anchorMin(lo);
    fill->set_anchorMax(hi);
  }
  if (RectTransform* handle = m_HandleRect.get()) {
    Vector2 lo = handle->anchorMin();
    Vector2 hi = handle->anchorMax();
    On(lo, a) = On(hi, a) = reversed() ? 1 - n : n;
    handle->set_anchorMin(lo);
    handle->set_anchorMax(hi);
  }
}

void Slider::UpdateDrag(const PointerEventData& eventData, const Camera* cam) {
  RectTransform* area = rectTransform();
  if (RectTransform* handle = m_HandleRect.get())
    if (RectTransform* parent = RectTransform::Of(handle->parent())) area = parent;
  if (!area) return;
  const Rect r = area->rect();
  const int a = axis();
  const float size = On(r, a, true);
  if (size <= 0) return;
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(*area, eventData.position, cam, local)) return;
  // With the rect starting at -50 and 200 wide, a local 50 gives 100 / 200 = 0.5.
  float n = std::clamp((On(local, a) - On(r, a, false)) / size, 0.0f, 1.0f);
  if (reversed()) n = 1 - n;
  set_normalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  Selectable::OnPointerDown(eventData);
  if (!IsInteractable()) return;
  UpdateDrag(eventData, eventData.pressEventCamera());
}

void Slider::OnDrag(PointerEventData& eventData) {
  if (!IsInteractable()) return;
  UpdateDrag(eventData, eventData.pressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) {
  // The value follows the pointer from the first pixel, not after the drag threshold.
  eventData.useDragThreshold = false;
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  m_Value = Clamp(m_Value);
  UpdateVisuals();
}

}  // namespace engine
