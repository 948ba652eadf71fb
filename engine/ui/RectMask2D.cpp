/*
 * Computes a padded clip rect in the mask's local space and tests screen points against it, edges
 * included.
 */
#include "engine/ui/RectMask2D.h"

#include "engine/ui/Graphic.h"

namespace engine {

Rect RectMask2D::clipRect() const {
  const RectTransform* rt = rectTransform();
  if (!rt) return {};
  const Rect r = rt->rect();
  // A rect at x -50, 100 wide, with padding 10 left and 20 right becomes x -40, width 70.
  return {r.x + m_PaddingMin.x, r.y + m_PaddingMin.y, r.width - m_PaddingMin.x - m_PaddingMax.x,
          r.height - m_PaddingMin.y - m_PaddingMax.y};
}

void RectMask2D::set_padding(Vector2 leftBottom, Vector2 rightTop) {
  m_PaddingMin = leftBottom;
  m_PaddingMax = rightTop;
  ui_detail::BumpVersion();
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screen, const Camera* cam) const {
  const RectTransform* rt = rectTransform();
  // A disabled mask, or one without a rect transform, restricts nothing.
  if (!isActiveAndEnabled() || !rt) return true;
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(*rt, screen, cam, local)) return false;
  const Rect c = clipRect();
  return local.x >= c.xMin() && local.x <= c.xMax() && local.y >= c.yMin() && local.y <= c.yMax();
}

}  // namespace engine
