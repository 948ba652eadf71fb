/*
 * Updates the shared screen state; the safe area is clipped against the current size, so the
 * resolution has to be set before it.
 */
#include "engine/core/Screen.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {

void Screen::SetResolution(int width, int height, bool fullscreen) {
  if (width < 1 || height < 1) {
    Debug::LogError("Screen::SetResolution: width and height must be at least 1 pixel, got " +
                    std::to_string(width) + "x" + std::to_string(height));
    return;
  }
  state().width = width;
  state().height = height;
  state().fullScreen = fullscreen;
  state().safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
}

void Screen::SetSafeArea(Rect area) {
  const float w = static_cast<float>(state().width), h = static_cast<float>(state().height);
  const float x0 = std::clamp(area.x, 0.0f, w), y0 = std::clamp(area.y, 0.0f, h);
  // Far edges are clamped from the near ones, so the size can't turn negative: x = 1200 on a 1080
  // wide screen gives x0 = x1 = 1080, width 0.
  const float x1 = std::clamp(area.xMax(), x0, w), y1 = std::clamp(area.yMax(), y0, h);
  state().safeArea = {x0, y0, x1 - x0, y1 - y0};
}

void Screen::set_dpi(float dpi) {
  // NaN fails this test too and leaves the density unchanged.
  if (dpi > 0) state().dpi = dpi;
}

}  // namespace engine
