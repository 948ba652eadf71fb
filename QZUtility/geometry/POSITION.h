#pragma once
// A 2D position: `x`, `y`. A plain record over one 2D vector; vector2() hands the pair to engine code.
#include "engine/core/Math.h"

namespace QZ::Framework {

class POSITION {
 public:
  constexpr POSITION() = default;
  constexpr POSITION(float x, float y) : _vector2(x, y) {}

  constexpr float x() const { return _vector2.x; }
  constexpr void set_x(float value) { _vector2.x = value; }
  constexpr float y() const { return _vector2.y; }
  constexpr void set_y(float value) { _vector2.y = value; }
  constexpr engine::Vector2 vector2() const { return _vector2; }

 private:
  engine::Vector2 _vector2;
};

}  // namespace QZ::Framework
