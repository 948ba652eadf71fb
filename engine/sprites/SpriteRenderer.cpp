/*
 * Works out a sprite's world box from its pixel rectangle, pivot, flips and the transform's scale
 * and position, and registers the component with its template fields.
 */
#include "engine/sprites/SpriteRenderer.h"

#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "engine/scene/Transform.h"

namespace engine {

Rect SpriteRenderer::bounds() const {
  if (!sprite_) return Renderer::bounds();
  const Rect r = sprite_->rect();
  const Vector2 pivot = sprite_->pivot();
  const Vector3 scale = transform()->lossyScale();
  const Vector3 at = transform()->position();
  // The picture's corners relative to the pivot, in world units, mirrored by the flips.
  float left = -pivot.x * r.width / kPixelsPerUnit * scale.x;
  float right = (1 - pivot.x) * r.width / kPixelsPerUnit * scale.x;
  float bottom = -pivot.y * r.height / kPixelsPerUnit * scale.y;
  float top = (1 - pivot.y) * r.height / kPixelsPerUnit * scale.y;
  // Mirroring about the pivot negates both edges and swaps them. With pivot.x 0.25, a 200-pixel
  // width and scale 1, the edges -0.5 and 1.5 become -1.5 and 0.5.
  if (flipX_) left = -std::exchange(right, -left);
  if (flipY_) bottom = -std::exchange(top, -bottom);
  // A negative scale turns the box inside out.
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
  return {at.x + left, at.y + bottom, right - left, top - bottom};
}

void RegisterSpriteComponents() {
  auto builder = ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer");
  // RendererFields adds the enabled and sorting fields and returns the same builder, so the
  // sprite's own fields continue the chain.
  RendererFields(builder)
      .Property("m_Sprite", &SpriteRenderer::sprite, &SpriteRenderer::set_sprite)
      .Property("m_Color", &SpriteRenderer::color, &SpriteRenderer::set_color)
      .Property("m_FlipX", &SpriteRenderer::flipX, &SpriteRenderer::set_flipX)
      .Property("m_FlipY", &SpriteRenderer::flipY, &SpriteRenderer::set_flipY);
}

}  // namespace engine
