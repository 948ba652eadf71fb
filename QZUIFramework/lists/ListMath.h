#pragma once
// Small vector helpers of the list code (engine::Vector2 keeps only the basics).
#include <cmath>

#include "engine/core/Math.h"

namespace QZ::Framework::ScrollList {

inline float& At(engine::Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
inline float At(const engine::Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
inline engine::Vector2 Mul(engine::Vector2 a, engine::Vector2 b) { return {a.x * b.x, a.y * b.y}; }
inline engine::Vector2 Swap(engine::Vector2 v) { return {v.y, v.x}; }
inline float SqrMagnitude(engine::Vector2 v) { return v.x * v.x + v.y * v.y; }
// The engine's approximate float equality: relative to the larger magnitude, with a floor.
inline bool Approximately(float a, float b) {
  return std::abs(b - a) <
         std::fmax(1e-6f * std::fmax(std::abs(a), std::abs(b)), 1.1754944e-38f * 8);
}
inline bool Approximately(engine::Vector2 a, engine::Vector2 b) {
  return Approximately(a.x, b.x) && Approximately(a.y, b.y);
}
// The corner point (0 or 1 per axis) that an anchor of -1/1 components names.
inline engine::Vector2 AnchorCorner(engine::Vector2 anchor) {
  return {(anchor.x + 1) / 2, (anchor.y + 1) / 2};
}

}  // namespace QZ::Framework::ScrollList

#include "engine/ui/RectTransform.h"

namespace QZ::Framework::ScrollList {
inline engine::Vector2 RectSize(const engine::RectTransform* rt) {
  const engine::Rect r = rt->rect();
  return {r.width, r.height};
}
}  // namespace QZ::Framework::ScrollList
