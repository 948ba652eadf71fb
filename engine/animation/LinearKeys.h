#pragma once
// Keyframes with linear interpolation, shared by the clip animation and the map effects' animator.
#include <vector>

namespace engine {

struct LinearKey {
  float time = 0;
  float value = 0;
};

// The value at `t` of keys sorted by time: linear between two keys, held before the first and
// after the last; 0 without keys. Keys at the same time jump to the later one.
inline float EvaluateLinear(const std::vector<LinearKey>& keys, float t) {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const LinearKey& b = keys[i];
    if (t > b.time) continue;
    const LinearKey& a = keys[i - 1];
    const float span = b.time - a.time;
    return span > 0 ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
  }
  return keys.back().value;
}

}  // namespace engine
