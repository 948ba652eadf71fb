/*
 * Implements the rotation maths that Math.h only declares, plus Vector3 formatting. Euler and
 * eulerAngles share one axis order and work in degrees, with angles read back in [0, 360), so -90
 * comes back as 270.
 */
#include "engine/core/Math.h"

#include <cstdio>
#include <numbers>

namespace engine {

std::string Vector3::ToString() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", x, y, z);
  return buf;
}

// Not commutative: a * b turns a vector by b first, then by a.
Quaternion operator*(Quaternion a, Quaternion b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expects a unit quaternion. For 90 degrees about z and v = (1, 0, 0), t is about (0, 1.414, 0)
// and the sum comes to (0, 1, 0).
Vector3 operator*(Quaternion q, Vector3 v) {
  // v' = v + 2w(u x v) + 2u x (u x v)
  const Vector3 u{q.x, q.y, q.z};
  auto cross = [](Vector3 a, Vector3 b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const Vector3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  constexpr float k = std::numbers::pi_v<float> / 360.0f;  // half angle in radians
  auto axis = [](float half, int i) {
    Quaternion q{0, 0, 0, std::cos(half)};
    (i == 0 ? q.x : i == 1 ? q.y : q.z) = std::sin(half);
    return q;
  };
  return axis(yDeg * k, 1) * axis(xDeg * k, 0) * axis(zDeg * k, 2);
}

Vector3 Quaternion::eulerAngles() const {
  constexpr float deg = 180.0f / std::numbers::pi_v<float>;
  // Into [0, 360): a tiny negative angle plus 360 rounds to 360 in floats.
  auto wrap = [](float a) {
    if (a < 0) a += 360.0f;
    return a >= 360.0f ? 0.0f : a;
  };
  const float sinX = 2 * (w * x - y * z);
  // Rounding can push sinX just past 1, where asin would return NaN, so such values become exactly
  // 90 degrees with the sign kept.
  const float ex = std::abs(sinX) >= 1 ? std::copysign(90.0f, sinX) : std::asin(sinX) * deg;
  const float ey = std::atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y)) * deg;
  const float ez = std::atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z)) * deg;
  return {wrap(ex), wrap(ey), wrap(ez)};
}

}  // namespace engine
