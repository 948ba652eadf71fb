#pragma once
// A 2D size: `width`, `height`. A plain record over one 2D vector; vector2() hands the pair to engine code.
#include "engine/core/Math.h"

namespace QZ::Framework {

class SIZE {
 public:
  constexpr SIZE() = default;
  constexpr SIZE(float w, float h) : _vector2(w, h) {}

  constexpr float width() const { return _vector2.x; }
  constexpr void set_width(float value) { _vector2.x = value; }
  constexpr float height() const { return _vector2.y; }
  constexpr void set_height(float value) { _vector2.y = value; }
  constexpr engine::Vector2 vector2() const { return _vector2; }

 private:
  engine::Vector2 _vector2;
};

}  // namespace QZ::Framework
