#pragma once
// ScrollRect: moves a content rect inside a viewport by dragging, scrolling and inertia.
//
// Geometry:
// - The viewport is m_Viewport, or the scroll rect's own rect when unset. Content bounds are the
//   content's corners in the viewport's local space; on an axis where the content is smaller than
//   the viewport, its bounds are widened to the viewport's size around the content's pivot (so a
//   short list rests where its pivot puts it).
// - Only the enabled axes (horizontal, vertical) move; the content's anchoredPosition is what
//   changes.
// Movement types:
// - Unrestricted: no bounds. Clamped: the content never leaves its bounds (every drag, scroll and
//   inertia step is clamped). Elastic: a drag past a bound moves the content by a rubber-band
//   amount that shrinks with the overshoot, and after release a critically damped spring brings
//   it back within `elasticity` seconds (its smoothing time).
// Dragging: the content follows the pointer from the press point (once the drag threshold is
//   passed it jumps to where the finger is and then stays under it).
// Motion (LateUpdate, with the frame's unscaled delta time):
// - While dragging with inertia, the velocity follows the observed motion
//   (v += (observed - v) * clamp(10 * dt, 0, 1)).
// - After release: on an axis out of bounds (Elastic) the spring moves it back and owns the
//   velocity; otherwise with inertia velocity *= decelerationRate ^ dt and position += velocity *
//   dt; a speed below 1 unit/s stops. Without inertia the content stops at release.
// - A press stops the motion (initialize-potential-drag), as does StopMovement.
// Events:
// - onValueChanged(normalizedPosition) is raised in LateUpdate when the content position, the
//   content bounds or the viewport bounds changed since the previous LateUpdate (so a position set
//   from code is reported in the same frame's LateUpdate).
// - Scroll: position -= scrollDelta * scrollSensitivity on the enabled axes (+y scroll up moves
//   the content down). A one-axis view takes the larger scroll axis (a vertical wheel turned down
//   scrolls a horizontal view to the right). Clamped keeps it in bounds; Elastic springs back.
// normalizedPosition: 0 at the left/bottom end of the travel, 1 at the right/top end; for content
// that fits in the viewport, 0 or 1 by which side it sticks out.
#include "engine/core/Math.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SelectableEvent.h"

namespace engine {

// The critically damped spring of UI motion (exact for a constant target): moves `current`
// towards `target`, updating `velocity`, taking about `smoothTime` seconds to settle; `maxSpeed`
// caps the speed (use infinity for none). Never overshoots the target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  RectTransform* content() const { return m_Content.get(); }
  void set_content(RectTransform* content) { m_Content = content; }
  RectTransform* viewport() const { return m_Viewport.get(); }
  void set_viewport(RectTransform* viewport) { m_Viewport = viewport; }
  bool horizontal() const { return m_Horizontal; }
  void set_horizontal(bool v) { m_Horizontal = v; }
  bool vertical() const { return m_Vertical; }
  void set_vertical(bool v) { m_Vertical = v; }
  MovementType movementType() const { return m_MovementType; }
  void set_movementType(MovementType t) { m_MovementType = t; }
  float elasticity() const { return m_Elasticity; }
  void set_elasticity(float v) { m_Elasticity = v; }
  bool inertia() const { return m_Inertia; }
  void set_inertia(bool v) { m_Inertia = v; }
  // Fraction of the velocity left after one second of free motion.
  float decelerationRate() const { return m_DecelerationRate; }
  void set_decelerationRate(float v) { m_DecelerationRate = v; }
  float scrollSensitivity() const { return m_ScrollSensitivity; }
  void set_scrollSensitivity(float v) { m_ScrollSensitivity = v; }

  Vector2 velocity() const { return velocity_; }
  void set_velocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  Vector2 normalizedPosition() const;
  void set_normalizedPosition(Vector2 v);
  float horizontalNormalizedPosition() const;
  void set_horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition() const;
  void set_verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  ControlEvent<Vector2>& onValueChanged() { return m_OnValueChanged; }

  // The viewport rect (local) and the content bounds in viewport space, computed now.
  Rect viewBounds() const;
  Rect contentBounds() const;

  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

  // Authored fields.
  Ref<RectTransform> m_Content;
  Ref<RectTransform> m_Viewport;
  bool m_Horizontal = true;
  bool m_Vertical = true;
  MovementType m_MovementType = MovementType::Elastic;
  float m_Elasticity = 0.1f;
  bool m_Inertia = true;
  float m_DecelerationRate = 0.135f;
  float m_ScrollSensitivity = 1;

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
    friend bool operator==(const Bounds&, const Bounds&) = default;
  };
  RectTransform* viewRect() const;
  void UpdateBounds() const;
  // How far the content (moved by `delta`) must go to be back within bounds; zero when it is.
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  void SetNormalizedPosition(float value, int axis);
  // From the bounds as UpdateBounds last left them.
  float NormalizedPositionFromBounds(int axis) const;
  bool LocalCursor(const PointerEventData& eventData, Vector2& local) const;
  void UpdatePrevData();

  ControlEvent<Vector2> m_OnValueChanged;
  Vector2 velocity_;
  bool dragging_ = false;
  Vector2 pointerStartLocalCursor_;
  Vector2 contentStartPosition_;
  mutable Bounds viewBounds_;  // cached by UpdateBounds
  mutable Bounds contentBounds_;
  Vector2 prevPosition_;
  Bounds prevViewBounds_;
  Bounds prevContentBounds_;
  bool hasPrev_ = false;
};

}  // namespace engine
