/*
 * Computes a root canvas's scale factor from the screen and hands it over. Enabling, each setter
 * and the canvas update's HandleAll lead to Handle, which reads the Screen values, calls
 * ComputeScaleFactor and passes the result to the Canvas on the same object.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
std::vector<CanvasScaler*>& enabledScalers() {
  static std::vector<CanvasScaler*> list;
  return list;
}
constexpr float kReferenceDpi = 96;
}  // namespace

float CanvasScaler::ComputeScaleFactor(Vector2 screen, float dpi) const {
  switch (m_UiScaleMode) {
    case ScaleMode::ConstantPixelSize: return m_ScaleFactor;
    case ScaleMode::ConstantPhysicalSize:
      // An unknown dpi (0 or less) counts as the reference, giving m_ScaleFactor itself; 192 dpi
      // gives twice that.
      return (dpi > 0 ? dpi : kReferenceDpi) / kReferenceDpi * m_ScaleFactor;
    case ScaleMode::ScaleWithScreenSize: break;
  }
  if (!(m_ReferenceResolution.x > 0) || !(m_ReferenceResolution.y > 0) || !(screen.x > 0) ||
      !(screen.y > 0))
    return 1;
  const float kx = screen.x / m_ReferenceResolution.x, ky = screen.y / m_ReferenceResolution.y;
  switch (m_ScreenMatchMode) {
    case ScreenMatchMode::MatchWidthOrHeight: {
      // Blending in log space makes match 0.5 treat doubling the width like doubling the height.
      const float m = std::clamp(m_MatchWidthOrHeight, 0.0f, 1.0f);
      // A 1600 by 600 screen against 800 by 600 has kx 2 and ky 1; match 0.5 gives 2 ^ 0.5, about
      // 1.41.
      return std::exp2(std::log2(kx) * (1 - m) + std::log2(ky) * m);
    }
    case ScreenMatchMode::Expand: return std::min(kx, ky);
    case ScreenMatchMode::Shrink: return std::max(kx, ky);
  }
  return 1;
}

void CanvasScaler::Handle() {
  if (!isActiveAndEnabled()) return;
  Canvas* canvas = GetComponent<Canvas>();
  if (!canvas || !canvas->isActiveAndEnabled() || !canvas->isRootCanvas()) return;
  const float f = ComputeScaleFactor(
      {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}, Screen::dpi());
  canvas->set_referencePixelsPerUnit(m_ReferencePixelsPerUnit);
  // An unusable factor, such as 0 set in ConstantPixelSize mode, leaves the canvas with the factor
  // it had.
  if (f > 0 && std::isfinite(f)) canvas->set_scaleFactor(f);
}

void CanvasScaler::HandleAll() {
  auto& list = enabledScalers();
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->Handle();
}

void CanvasScaler::OnEnable() {
  UIBehaviour::OnEnable();
  enabledScalers().push_back(this);
  Handle();
}

void CanvasScaler::OnDisable() {
  // Leaves the list first, so HandleAll can't apply this scaler's factor again after the reset
  // below.
  std::erase(enabledScalers(), this);
  UIBehaviour::OnDisable();
  // Without a scaler the canvas goes back to one unit per pixel.
  if (Canvas* canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas())
    canvas->set_scaleFactor(1);
}

void CanvasScaler::set_uiScaleMode(ScaleMode m) {
  m_UiScaleMode = m;
  Handle();
}
void CanvasScaler::set_scaleFactor(float f) {
  m_ScaleFactor = f;
  Handle();
}
void CanvasScaler::set_referenceResolution(Vector2 r) {
  m_ReferenceResolution = r;
  Handle();
}
void CanvasScaler::set_screenMatchMode(ScreenMatchMode m) {
  m_ScreenMatchMode = m;
  Handle();
}
void CanvasScaler::set_matchWidthOrHeight(float m) {
  // The field is public and can be written without this clamp, so ComputeScaleFactor clamps again.
  m_MatchWidthOrHeight = std::clamp(m, 0.0f, 1.0f);
  Handle();
}
void CanvasScaler::set_referencePixelsPerUnit(float v) {
  m_ReferencePixelsPerUnit = v;
  Handle();
}

}  // namespace engine
