#pragma once
// Vector extensions.
#include "engine/core/Math.h"

namespace QZ::Framework {

class VectorExtend {
 public:
  // Component-wise product: (target.x * rate.x, target.y * rate.y, target.z * rate.z).
  static constexpr engine::Vector3 ScaleTo(engine::Vector3 target, engine::Vector3 rate) {
    return engine::Vector3::Scale(target, rate);
  }
};

}  // namespace QZ::Framework
