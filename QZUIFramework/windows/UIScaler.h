#pragma once
// UIScaler: the logical UI area (canvas size) and where it sits on the physical screen.
//
// The UI is authored for an area whose aspect ratio is clamped between the narrowest
// (minResolution.x / maxResolution.y) and the widest (maxResolution.x / minResolution.y) allowed
// ratio. On a safe area outside that range the UI keeps the clamped ratio and is centred on the
// safe area (UIHierarchy anchors the layer roots at uiCenterRate with size uiSize).
//
// - Init (once, from UIManager::Init): reads ResolutionJsonData from "Data/cfgjson/resolution",
//   computes the sizes, configures the root canvas's CanvasScaler (scale with screen size, expand,
//   reference resolution chosen so the canvas scale factor is uiScreenSize / uiCanvasSize), forces a
//   canvas update and stores the safe-area centre rate. Its task fails (std::runtime_error, with the
//   reason) and nothing is stored when: the file is missing or empty, an array has fewer than two
//   numbers, a bound is zero, negative or not finite, min exceeds max on an axis, the safe area has
//   no width or height, or there is no root rect transform (UIHierarchy::rootRT).
// - uiSize / uiCenterRate are zero until Init has succeeded. A later change of screen size or
//   orientation is not followed.
// Main thread only.
#include <string>

#include "QZUIFramework/windows/ResolutionJsonData.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Task.h"

namespace QZ::Framework {

// A pair of 64-bit floats: CalcUISize computes in double, as the sizes are compared exactly.
struct Vector2d {
  double x = 0, y = 0;
  friend constexpr bool operator==(Vector2d, Vector2d) = default;
};

class UIScaler {
 public:
  using ResolutionJsonData = QZ::Framework::ResolutionJsonData;
  static constexpr const char* RESOLUTION_PATH = "Data/cfgjson/resolution";

  static engine::Task<> Init();

  static engine::Vector2 uiSize() { return m_UISize; }
  static engine::Vector2 uiCenterRate() { return m_UICenterRate; }

  // The UI area over the screen's safe area (w, h), a = w / h:
  //   a < minSize.x / maxSize.y (too tall):  screen (w, w / that ratio), canvas (minSize.x, maxSize.y)
  //   a > maxSize.x / minSize.y (too wide):  screen (that ratio * h, h), canvas (maxSize.x, minSize.y)
  //   useMaxSize, a > maxSize.x / maxSize.y: screen (w, h), canvas (maxSize.x, maxSize.x / a)
  //   useMaxSize:                            screen (w, h), canvas (maxSize.y * a, maxSize.y)
  //   a > minSize.x / minSize.y:             screen (w, h), canvas (minSize.y * a, minSize.y)
  //   otherwise:                             screen (w, h), canvas (minSize.x, minSize.x / a)
  // The first matching row wins. Ratios are compared in 32-bit floats, strictly (a ratio exactly on
  // a bound falls to the next row); the results are formed in 64-bit floats from the same inputs
  // (a as w / h in double). False, with `error` set and the outputs untouched, for bounds that
  // ValidateBounds refuses or a safe area without width or height.
  static bool CalcUISize(Vector2d& uiScreenSize, Vector2d& uiCanvasSize, engine::Vector2 maxSize,
                         engine::Vector2 minSize, bool useMaxSize, std::string* error = nullptr);
  // Positive, finite bounds with min <= max on both axes; otherwise false with the reason.
  static bool ValidateBounds(engine::Vector2 maxSize, engine::Vector2 minSize,
                             std::string* error = nullptr);

 private:
  static engine::Vector2& m_UISize;
  static engine::Vector2& m_UICenterRate;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    engine::Vector2 m_UISize{};
    engine::Vector2 m_UICenterRate{};
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
