/*
 * Tests screen points against the rect of a mask's object, accepting every point while masking is
 * not in effect.
 */
#include "engine/ui/Mask.h"

#include "engine/ui/Graphic.h"

namespace engine {

void Mask::set_showMaskGraphic(bool v) {
  if (v == m_ShowMaskGraphic) return;
  m_ShowMaskGraphic = v;
  ui_detail::BumpVersion();
}

Graphic* Mask::graphic() const {
  const RectTransform* rt = rectTransform();
  // A null result also makes MaskEnabled false, so the mask rejects no points.
  return rt ? rt->graphicComponent() : nullptr;
}

bool Mask::MaskEnabled() const { return isActiveAndEnabled() && graphic() != nullptr; }

bool Mask::IsRaycastLocationValid(Vector2 screen, const Camera* cam) const {
  const RectTransform* rt = rectTransform();
  if (!MaskEnabled() || !rt) return true;
  return RectangleContainsScreenPoint(*rt, screen, cam);
}

}  // namespace engine
