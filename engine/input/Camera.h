#pragma once
// Camera: an orthographic view of the xy plane, used to turn screen pixels into world points.
//
// - The view is centred on the camera's transform and looks along its forward axis (+z when not
//   rotated); `orthographicSize` is half the view's height in world units, and the width follows
//   the screen's aspect. Rendering is not done here.
// - Screen points are pixels of the whole screen (engine::Screen), origin bottom-left, y up; the z
//   of a screen point is the distance along the view direction from the camera.
// - main(): the first enabled camera flagged `taggedMain` (the engine has no object tags, so the
//   flag stands in for the main-camera tag), else the first enabled camera, else null. "First"
//   means enabled earliest.
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera : public Behaviour {
 public:
  static Camera* main();

  float orthographicSize() const { return orthographicSize_; }
  void set_orthographicSize(float size) { orthographicSize_ = size; }
  bool taggedMain() const { return taggedMain_; }
  void set_taggedMain(bool value) { taggedMain_ = value; }

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;

  void OnEnable() final;
  void OnDisable() final;

 private:
  float orthographicSize_ = 5;
  bool taggedMain_ = false;
};

}  // namespace engine
