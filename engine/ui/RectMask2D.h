#pragma once
// RectMask2D: rectangular clipping of every graphic below it (not its own object's graphic).
// Graphics wholly outside the clip rect are culled (left out of the draw list); points outside
// it never hit them. Nested rect masks intersect. padding shrinks the clip rect (left, bottom,
// right, top, canvas units).
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;

class RectMask2D : public UIBehaviour {
 public:
  // The clip rect in the mask's local space (its rect minus padding).
  Rect clipRect() const;
  Vector2 paddingMin() const { return m_PaddingMin; }
  Vector2 paddingMax() const { return m_PaddingMax; }
  void set_padding(Vector2 leftBottom, Vector2 rightTop);
  bool IsRaycastLocationValid(Vector2 screen, const Camera* cam) const;

  Vector2 m_PaddingMin{};
  Vector2 m_PaddingMax{};
};

}  // namespace engine
