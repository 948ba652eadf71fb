#pragma once
// UIRoots: where the UI sits in the scene, for the parts below the window system: the UI camera
// and the three layer roots (back, normal, front: drawing and sorting order).
//
// - The window system's set-up fills it (UIManager::Init the camera, UIHierarchy::Init the layer
//   roots); widgets and the sorting pass only read it, so they need nothing from windows/.
// - Everything reads null until set, and once its object is destroyed.
// - Engine-owned: empty again once an engine has gone.
// Main thread only.
#include <array>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/input/Camera.h"
#include "engine/ui/RectTransform.h"

namespace QZ::Framework {

class UIRoots {
 public:
  using LayerRoots = std::array<engine::Ref<engine::RectTransform>, 3>;

  static engine::Camera* camera() { return s().camera.get(); }
  static void set_camera(engine::Camera* camera) { s().camera = camera; }
  static const LayerRoots& layerRoots() { return s().layerRoots; }
  static void set_layerRoots(const LayerRoots& roots) { s().layerRoots = roots; }

 private:
  struct State {
    engine::Ref<engine::Camera> camera;
    LayerRoots layerRoots;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
