/*
 * Defines small aggregates and vectors with public fields that are passed and returned by value.
 * Nearly all of it is inline, much of it constexpr; the heavier rotation code sits in Math.cpp.
 * Equality is exact, component by component with no tolerance, so computed results that differ by
 * rounding compare unequal.
 */
#pragma once
// Small value types of the engine: 2D/3D vectors, rotations, colours, rectangles.
#include <cmath>
#include <string>

namespace engine {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr bool operator==(Vector2 a, Vector2 b) = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Implicit, so a Vector2 can be passed where a Vector3 is expected, with z as 0; the way back is
  // explicit because it drops z.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
  constexpr explicit operator Vector2() const { return {x, y}; }
  friend constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
  }
  friend constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
  }
  friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  friend constexpr bool operator==(Vector3 a, Vector3 b) = default;
  Vector3& operator+=(Vector3 b) { return *this = *this + b; }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  // Multiplies component by component: (1, 2, 3) and (2, 2, 2) give (2, 4, 6).
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  std::string ToString() const;
};

// The default value is the identity rotation (w = 1). Nothing here normalises, so callers that
// fill the fields themselves must keep unit length. q and its negation describe the same rotation
// yet compare unequal.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  static constexpr Quaternion identity() { return {}; }
  // Degrees, applied z, then x, then y (the usual order of component engines).
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  Vector3 eulerAngles() const;
  friend Quaternion operator*(Quaternion a, Quaternion b);
  friend Vector3 operator*(Quaternion q, Vector3 v);
  // This is the conjugate, which equals the inverse only at unit length: (0, 0, 0, 2) times its
  // result has w = 4, not 1.
  Quaternion inverse() const { return {-x, -y, -z, w}; }
  friend constexpr bool operator==(Quaternion a, Quaternion b) = default;
};

// Defaults to opaque white, while clear() is black with zero alpha. Components are stored as
// given, without clamping.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend constexpr bool operator==(Color, Color) = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  // The minimum edges are inside and the maximum edges outside: a 10 by 10 rect at the origin
  // contains (0, 0) but not (10, 5). A point on the edge shared by two adjoining rects thus falls
  // in just one, and a zero or negative size contains nothing.
  constexpr bool Contains(Vector2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  friend constexpr bool operator==(Rect, Rect) = default;
};

}  // namespace engine
