#pragma once
// FrameRenderer: draws each finished frame of the engine into a RenderDevice, and takes screenshots.
//
// - A frame is the world as the main camera sees it (WorldRenderer.h), then every canvas and the
//   immediate-mode GUI over it (UIRenderer.h).
// - Install(device) makes `device` the engine's GraphicsDevice and draws into it at the end of
//   every frame (the EndOfFrame hook: after OnGUI and the routines waiting for the end of the
//   frame); Install(nullptr) stops that and restores the previous device. The caller owns the
//   device and uninstalls it before destroying it.
// - clearColor: what the screen shows where nothing is drawn.
// - Screenshots: Capture(path) asks for the frame in progress; it is written when that frame has
//   been drawn (without an installed device, into an off-screen one of the screen's size made
//   for it). CaptureNow draws the current state at once and writes it. Failures are logged with
//   the path and the reason; CaptureNow also returns false.
// - RenderNow draws the current state into the installed device without waiting for a frame.
// Main thread only.
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class RenderDevice;
class UIRenderer;
class WorldRenderer;

class FrameRenderer {
 public:
  static constexpr Color kDefaultClearColor{0.11f, 0.12f, 0.15f, 1};

  static void Install(RenderDevice* device);
  static RenderDevice* device();
  static UIRenderer* uiRenderer();
  static WorldRenderer* worldRenderer();
  static Color clearColor();
  static void set_clearColor(Color c);

  static void RenderNow();
  static void Capture(std::string path);
  static bool CaptureNow(const std::string& path, std::string* error = nullptr);
  static int pendingCaptures();
};

}  // namespace engine
