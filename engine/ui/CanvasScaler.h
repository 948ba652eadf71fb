#pragma once
// CanvasScaler: sets its root canvas's scale factor from the screen size.
//
// Modes (screen = engine::Screen size in pixels, ref = referenceResolution):
// - ConstantPixelSize: scaleFactor as set (1 = one canvas unit per pixel).
// - ScaleWithScreenSize:
//   - MatchWidthOrHeight: 2 ^ lerp(log2(screen.w / ref.w), log2(screen.h / ref.h), match)
//     (match 0 follows the width, 1 the height, between blends on a log scale);
//   - Expand: min(screen.w / ref.w, screen.h / ref.h) (the canvas is at least the reference size);
//   - Shrink: max(...) (the canvas is at most the reference size).
// - ConstantPhysicalSize: screen dpi / 96 (a 96-dpi reference), times scaleFactor.
// The canvas then measures screen / scaleFactor canvas units. referencePixelsPerUnit is handed to
// the canvas (sprites' pixels-per-unit compare against it).
// - Only a root canvas is scaled; on a nested canvas the scaler does nothing.
// - Applied when enabled, on every setter, and in every canvas update (screen size changes show
//   up by the next frame or the next Canvas::ForceUpdateCanvases).
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class CanvasScaler : public UIBehaviour {
 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  ScaleMode uiScaleMode() const { return m_UiScaleMode; }
  void set_uiScaleMode(ScaleMode m);
  float scaleFactor() const { return m_ScaleFactor; }
  void set_scaleFactor(float f);
  Vector2 referenceResolution() const { return m_ReferenceResolution; }
  void set_referenceResolution(Vector2 r);
  ScreenMatchMode screenMatchMode() const { return m_ScreenMatchMode; }
  void set_screenMatchMode(ScreenMatchMode m);
  float matchWidthOrHeight() const { return m_MatchWidthOrHeight; }
  void set_matchWidthOrHeight(float m);  // clamped to 0..1
  float referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
  void set_referencePixelsPerUnit(float v);

  // The factor this scaler gives for a screen of `screen` pixels (and `dpi`).
  float ComputeScaleFactor(Vector2 screen, float dpi) const;
  // Applies to the canvas on this object now.
  void Handle();
  // Every enabled scaler's Handle (the canvas update calls this).
  static void HandleAll();

  void OnEnable() override;
  void OnDisable() override;

  // Authored fields.
  ScaleMode m_UiScaleMode = ScaleMode::ConstantPixelSize;
  float m_ScaleFactor = 1;
  Vector2 m_ReferenceResolution{800, 600};
  ScreenMatchMode m_ScreenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float m_MatchWidthOrHeight = 0;
  float m_ReferencePixelsPerUnit = 100;
};

}  // namespace engine
