/*
 * Keeps the enabled cameras in the order they were enabled, for main() to search, and converts
 * between screen pixels and world points. Both conversions use the transform's rotated axes and
 * one scale for x and y, taken from the screen height and orthographicSize.
 */
#include "engine/input/Camera.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
std::vector<Ref<Camera>>& enabledCameras() {
  static std::vector<Ref<Camera>> list;
  return list;
}

float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

void Camera::OnEnable() { enabledCameras().emplace_back(this); }

void Camera::OnDisable() {
  // Also drops entries whose Ref has become null.
  std::erase_if(enabledCameras(), [this](const Ref<Camera>& r) { return r.get() == this || !r; });
}

Camera* Camera::main() {
  Camera* first = nullptr;
  for (const auto& r : enabledCameras()) {
    Camera* c = r.get();
    if (!c) continue;
    if (c->taggedMain_) return c;
    if (!first) first = c;
  }
  return first;
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }
float Camera::aspect() const {
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const float halfW = static_cast<float>(pixelWidth()) / 2,
              halfH = static_cast<float>(pixelHeight()) / 2;
  // Size 5 on a screen 800 pixels high gives 5 / 400 = 0.0125 units per pixel, so y = 800 lands 5
  // units above the centre.
  const float unitsPerPixel = orthographicSize_ / halfH;
  const Quaternion rot = transform()->rotation();
  return transform()->position() + rot * Vector3{1, 0, 0} * ((screen.x - halfW) * unitsPerPixel) +
         rot * Vector3{0, 1, 0} * ((screen.y - halfH) * unitsPerPixel) +
         rot * Vector3{0, 0, 1} * screen.z;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const float halfW = static_cast<float>(pixelWidth()) / 2,
              halfH = static_cast<float>(pixelHeight()) / 2;
  // Size 0 would divide by zero; scale 0 puts each point at the screen centre instead.
  const float pixelsPerUnit = orthographicSize_ == 0 ? 0 : halfH / orthographicSize_;
  const Quaternion rot = transform()->rotation();
  const Vector3 d = world - transform()->position();
  // Dot products with the rotated axes undo the rotation, and z stays in world units.
  return {Dot(d, rot * Vector3{1, 0, 0}) * pixelsPerUnit + halfW,
          Dot(d, rot * Vector3{0, 1, 0}) * pixelsPerUnit + halfH, Dot(d, rot * Vector3{0, 0, 1})};
}

}  // namespace engine
