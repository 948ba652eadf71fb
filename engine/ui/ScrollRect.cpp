/*
 * Turns drag, wheel and per-frame updates into changes of the content's anchored position. Most
 * entry points first call UpdateBounds, which caches the view and content boxes in the view's
 * local space; CalculateOffset and NormalizedPositionFromBounds then read that cache without
 * refreshing it. Drag handlers only place the content, while LateUpdate derives velocity from the
 * observed motion, runs the spring or inertia after release, and raises the change event by
 * comparing against the values UpdatePrevData stored.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Time.h"

namespace engine {

namespace {
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far the content moves for an overshoot of `over` (same sign): it grows ever more slowly and
// never reaches the view size.
float RubberDelta(float over, float viewSize) {
  // An empty view gives no stretch, which also keeps the division below away from zero.
  if (viewSize <= 0) return 0;
  // With over = 100 and viewSize = 200 the ratio is 0.275, so the result is (1 - 1/1.275) * 200,
  // about 43 units.
  const float pulled = (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize;
  return over < 0 ? -pulled : pulled;
}

constexpr float kStopSpeed = 1;  // units per second
}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  // A paused frame changes neither position nor velocity.
  if (deltaTime <= 0) return current;
  // The floor keeps omega finite when the smoothing time is zero.
  smoothTime = std::max(0.0001f, smoothTime);
  // A critically damped spring of angular frequency 2 / smoothTime; exp(-x) by its Padé-like
  // polynomial, which keeps the step stable for any frame time.
  const float omega = 2 / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the distance is what caps the speed: the spring then aims at goal, a point nearer
  // than target. With an infinite maxSpeed the clamp has no effect and goal equals target.
  const float change = std::clamp(current - target, -maxChange, maxChange);
  const float goal = current - change;
  // From 0 to 10 at rest, with smoothTime 0.1 and deltaTime 0.02: omega = 20, decay is about 0.67
  // and temp = -4, so the velocity becomes about 53.6 and out about 0.62.
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float out = goal + (change + temp) * decay;
  // Never pass the target: stop on it.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = m_Viewport.get()) return v;
  return rectTransform();
}

// Both boxes are reset first, so a missing view or content leaves zero boxes rather than stale
// ones. All four corners are taken because a rotated content's extremes can come from any of them.
void ScrollRect::UpdateBounds() const {
  viewBounds_ = {};
  contentBounds_ = {};
  RectTransform* view = viewRect();
  if (!view) return;
  const Rect vr = view->rect();
  viewBounds_ = {{vr.xMin(), vr.yMin()}, {vr.xMax(), vr.yMax()}};
  RectTransform* content = m_Content.get();
  if (!content) return;
  Vector3 corners[4];
  content->GetWorldCorners(corners);
  Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vector2 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  for (const Vector3& c : corners) {
    const Vector3 p = view->InverseTransformPoint(c);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Content smaller than the view: widen its bounds around its pivot, so it rests where the pivot
  // puts it instead of springing between the two edges.
  const Vector2 viewSize = viewBounds_.size();
  for (int a = 0; a < 2; ++a) {
    const float excess = At(viewSize, a) - (At(hi, a) - At(lo, a));
    if (excess <= 0) continue;
    const float pivot = At(content->pivot(), a);
    // The pivot splits the excess: content 10..70 in a view 100 wide has 40 to spare, giving
    // 10..110 for pivot 0, -10..90 for pivot 0.5 and -30..70 for pivot 1.
    At(lo, a) -= excess * pivot;
    At(hi, a) += excess * (1 - pivot);
  }
  contentBounds_ = {lo, hi};
}

Rect ScrollRect::viewBounds() const {
  UpdateBounds();
  const Bounds& b = viewBounds_;
  return {b.min.x, b.min.y, b.size().x, b.size().y};
}

Rect ScrollRect::contentBounds() const {
  UpdateBounds();
  const Bounds& b = contentBounds_;
  return {b.min.x, b.min.y, b.size().x, b.size().y};
}

// Needs bounds that match the content's current position, since delta is added to them. Widened
// content is at least as large as the view, so at most one edge can leave a gap. View 0..100 with
// content 20..320 gives -20. Disabled axes stay at zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (m_MovementType == MovementType::Unrestricted) return offset;
  const bool enabled[2] = {m_Horizontal, m_Vertical};
  for (int a = 0; a < 2; ++a) {
    if (!enabled[a]) continue;
    const float lo = At(contentBounds_.min, a) + At(delta, a);
    const float hi = At(contentBounds_.max, a) + At(delta, a);
    if (lo > At(viewBounds_.min, a)) At(offset, a) = At(viewBounds_.min, a) - lo;
    else if (hi < At(viewBounds_.max, a)) At(offset, a) = At(viewBounds_.max, a) - hi;
  }
  return offset;
}

// Disabled axes keep their current value whatever the caller computed. The bounds are measured
// again after a move so that later reads in the same call, such as LateUpdate's comparison, see
// the new place.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* content = m_Content.get();
  if (!content) return;
  const Vector2 current = content->anchoredPosition();
  if (!m_Horizontal) position.x = current.x;
  if (!m_Vertical) position.y = current.y;
  if (position == current) return;
  content->set_anchoredPosition(position);
  UpdateBounds();
}

bool ScrollRect::LocalCursor(const PointerEventData& eventData, Vector2& local) const {
  RectTransform* view = viewRect();
  return view && ScreenPointToLocalPointInRectangle(*view, eventData.position,
                                                    eventData.pressEventCamera(), local);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  if (!m_Content) return;
  UpdateBounds();
  // From the press point, so the content stays under the finger once the drag threshold is passed.
  RectTransform* view = viewRect();
  // If the press point can't be mapped into the view, no drag starts and OnDrag ignores the moves
  // that follow.
  if (!view ||
      !ScreenPointToLocalPointInRectangle(*view, eventData.pressPosition,
                                          eventData.pressEventCamera(), pointerStartLocalCursor_))
    return;
  contentStartPosition_ = m_Content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  if (!dragging_ || !m_Content) return;
  Vector2 local;
  if (!LocalCursor(eventData, local)) return;
  UpdateBounds();
  // Measured from the drag's start rather than the previous event, so neither rounding nor an
  // earlier bounds correction accumulates.
  Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
  // Where the content would have to be to stay in bounds...
  const Vector2 offset = CalculateOffset(position - m_Content->anchoredPosition());
  position = position + offset;
  // ...and, for Elastic, how far it may trail past that.
  if (m_MovementType == MovementType::Elastic) {
    const Vector2 viewSize = viewBounds_.size();
    for (int a = 0; a < 2; ++a)
      if (At(offset, a) != 0) At(position, a) -= RubberDelta(At(offset, a), At(viewSize, a));
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& eventData) {
  if (!m_Content) return;
  UpdateBounds();
  Vector2 delta = eventData.scrollDelta;
  // A one-axis view takes the larger of the two scroll axes; wheel down scrolls a horizontal
  // view to the right.
  if (m_Vertical && !m_Horizontal) {
    if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  } else if (m_Horizontal && !m_Vertical) {
    // Wheel down gives a negative y, so the negation makes x positive; subtracting it below moves
    // the content left.
    if (std::abs(delta.y) > std::abs(delta.x)) delta.x = -delta.y;
    delta.y = 0;
  }
  Vector2 position = m_Content->anchoredPosition() - delta * m_ScrollSensitivity;
  // Elastic is left out of bounds here; the spring in LateUpdate brings it back.
  if (m_MovementType == MovementType::Clamped)
    position = position + CalculateOffset(position - m_Content->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
  RectTransform* content = m_Content.get();
  if (!content) return;
  const float dt = Time::unscaledDeltaTime();
  UpdateBounds();
  const Vector2 offset = CalculateOffset({});
  // An offset alone counts as motion, so content left out of bounds by a resize or by code is
  // still brought back at zero velocity.
  const bool moving = offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0;
  if (!dragging_ && moving && dt > 0) {
    Vector2 position = content->anchoredPosition();
    const bool enabled[2] = {m_Horizontal, m_Vertical};
    for (int a = 0; a < 2; ++a) {
      float& v = At(velocity_, a);
      if (!enabled[a]) {
        v = 0;
      } else if (m_MovementType == MovementType::Elastic && At(offset, a) != 0) {
        float& p = At(position, a);
        p = SmoothDamp(p, p + At(offset, a), v, m_Elasticity,
                       std::numeric_limits<float>::infinity(), dt);
        // Only the speed is cleared; while an offset remains, the spring runs again next frame.
        if (std::abs(v) < kStopSpeed) v = 0;
      } else if (m_Inertia) {
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a speed
        // of 1000 falls to 135 after one second however many frames it took.
        v *= std::pow(m_DecelerationRate, dt);
        if (std::abs(v) < kStopSpeed) v = 0;
        At(position, a) += v * dt;
      } else {
        v = 0;
      }
    }
    if (m_MovementType == MovementType::Clamped) {
      // Must come before the content is moved, because the cached bounds still describe its old
      // position.
      const Vector2 correction = CalculateOffset(position - content->anchoredPosition());
      position = position + correction;
      // Motion into a bound ends there.
      if (correction.x != 0) velocity_.x = 0;
      if (correction.y != 0) velocity_.y = 0;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && m_Inertia && dt > 0) {
    // Uses the position stored by an earlier UpdatePrevData, so this has to run before the one
    // below.
    const Vector2 observed = (content->anchoredPosition() - prevPosition_) * (1 / dt);
    // At 60 frames per second k is about 0.17, which smooths jitter; from 0.1 s upwards the
    // observed speed replaces the old one entirely.
    const float k = std::clamp(dt * 10, 0.0f, 1.0f);
    velocity_ = velocity_ + (observed - velocity_) * k;
  }
  if (!hasPrev_ || content->anchoredPosition() != prevPosition_ ||
      !(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_)) {
    const bool first = !hasPrev_;
    // Stored before the listeners run, so content moved by a listener is noticed by the next
    // LateUpdate.
    UpdatePrevData();
    if (!first) m_OnValueChanged.Invoke(normalizedPosition());
  }
}

void ScrollRect::UpdatePrevData() {
  prevPosition_ = m_Content ? m_Content->anchoredPosition() : Vector2{};
  prevViewBounds_ = viewBounds_;
  prevContentBounds_ = contentBounds_;
  hasPrev_ = true;
}

float ScrollRect::NormalizedPositionFromBounds(int axis) const {
  const float content = At(contentBounds_.size(), axis), view = At(viewBounds_.size(), axis);
  const float viewMin = At(viewBounds_.min, axis), contentMin = At(contentBounds_.min, axis);
  // Returning here also avoids dividing by zero when the sizes are equal, as they are for widened
  // content.
  if (content <= view) return viewMin > contentMin ? 1.0f : 0.0f;
  // View 0..100 with content -50..250 gives 50 / 200 = 0.25.
  return (viewMin - contentMin) / (content - view);
}

Vector2 ScrollRect::normalizedPosition() const {
  UpdateBounds();
  return {NormalizedPositionFromBounds(0), NormalizedPositionFromBounds(1)};
}

float ScrollRect::horizontalNormalizedPosition() const {
  UpdateBounds();
  return NormalizedPositionFromBounds(0);
}

float ScrollRect::verticalNormalizedPosition() const {
  UpdateBounds();
  return NormalizedPositionFromBounds(1);
}

void ScrollRect::set_normalizedPosition(Vector2 v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

// The inverse of NormalizedPositionFromBounds: 0.25 with 200 hidden puts the content's low edge 50
// below the view's. The value isn't clamped, and disabled axes move too, as this bypasses
// SetContentAnchoredPosition. Listeners hear of it from LateUpdate.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* content = m_Content.get();
  if (!content) return;
  UpdateBounds();
  const float hidden = At(contentBounds_.size(), axis) - At(viewBounds_.size(), axis);
  const float targetMin = At(viewBounds_.min, axis) - value * hidden;
  Vector2 position = content->anchoredPosition();
  const float moved = targetMin - At(contentBounds_.min, axis);
  // A move this small is dropped, and the velocity is then left as it was.
  if (std::abs(moved) <= 0.01f) return;
  At(position, axis) += moved;
  content->set_anchoredPosition(position);
  At(velocity_, axis) = 0;
  UpdateBounds();
}

// Takes a fresh baseline, so changes made while disabled aren't reported as scrolling.
void ScrollRect::OnEnable() {
  UIBehaviour::OnEnable();
  UpdateBounds();
  UpdatePrevData();
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
  UIBehaviour::OnDisable();
}

}  // namespace engine
