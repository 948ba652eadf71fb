#pragma once
// SpriteRenderer: draws a sprite in the world, at its object's transform.
//
// - Size in the world: the sprite's rectangle in pixels over kPixelsPerUnit, times the object's
//   scale; the sprite's pivot sits on the object's position. flipX / flipY mirror the picture
//   about the pivot (the bounds mirror with it).
// - colour tints the sprite (multiplied); no sprite draws nothing and its bounds are empty.
#include "engine/assets/Asset.h"
#include "engine/scene/Renderer.h"

namespace engine {

class SpriteRenderer : public Renderer {
 public:
  static constexpr float kPixelsPerUnit = 100;

  Kind kind() const override { return Kind::Sprite; }

  Ref<Sprite> sprite() const { return sprite_; }
  void set_sprite(Ref<Sprite> sprite) { sprite_ = std::move(sprite); }
  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void set_flipX(bool value) { flipX_ = value; }
  bool flipY() const { return flipY_; }
  void set_flipY(bool value) { flipY_ = value; }

  Rect bounds() const override;

 private:
  Ref<Sprite> sprite_;
  Color color_{1, 1, 1, 1};
  bool flipX_ = false;
  bool flipY_ = false;
};

// Registers SortingGroup's companions: SpriteRenderer with its template fields.
void RegisterSpriteComponents();

}  // namespace engine
