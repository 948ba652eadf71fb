/*
 * Turns the scene into a picture: Draw clears the device, then builds and submits the world and
 * the UI over it. The EndOfFrame hook draws into the installed device, writes the queued captures
 * from it and then presents; without a device each queued capture gets an off-screen one.
 * CaptureNow and RenderNow share Draw but leave the queue alone and do not present. The installed
 * device and its renderers are process-wide, while the queue and the clear colour are held per
 * engine.
 */
#include "engine/render/FrameRenderer.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Png.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/UIRenderer.h"
#include "engine/render/WorldRenderer.h"

namespace engine {

namespace {
struct Installed {
  RenderDevice* device = nullptr;
  const GraphicsDevice* previous = nullptr;
  std::unique_ptr<WorldRenderer> world;
  std::unique_ptr<UIRenderer> ui;
};
Installed& installed() {
  static Installed s;
  return s;
}

// Requests belong to one engine's frames.
struct Captures {
  std::vector<std::string> paths;
  Color clear = FrameRenderer::kDefaultClearColor;
};
Captures& captures() { return EngineOwned<Captures>(); }

// The world first, every canvas and the GUI over it.
void Draw(RenderDevice& device, WorldRenderer& world, UIRenderer& ui, Color clear) {
  device.BeginFrame(clear);
  world.Build();
  world.Submit();
  ui.Build();
  ui.Submit();
}

bool WriteCapture(RenderDevice& device, const std::string& path, std::string* error) {
  ImageData pixels;
  std::string why;
  // A failed read skips WritePng and leaves why empty, which the fallback text below relies on.
  const bool read = device.ReadPixels(pixels);
  // The screen is opaque: blending may leave its alpha a step below 255, which a picture must not
  // show as transparency.
  for (std::size_t i = 3; i < pixels.rgba.size(); i += 4) pixels.rgba[i] = 255;
  if (!read || !WritePng(pixels, path, &why)) {
    if (why.empty()) why = "the rendered pixels cannot be read";
    Debug::LogError("Screen capture '" + path + "' failed: " + why);
    if (error) *error = why;
    return false;
  }
  return true;
}

// A device of the screen's size for captures without an installed one.
bool CaptureOffscreen(const std::string& path, std::string* error) {
  std::string why;
  auto device = RenderDevice::CreateOffscreen(Screen::width(), Screen::height(), &why);
  if (!device) {
    Debug::LogError("Screen capture '" + path + "' failed: " + why);
    if (error) *error = why;
    return false;
  }
  // Declared after the device, so both renderers are destroyed before it.
  WorldRenderer world(*device);
  UIRenderer ui(*device);
  Draw(*device, world, ui, captures().clear);
  return WriteCapture(*device, path, error);
}

void EndOfFrame() {
  Installed& s = installed();
  Captures& c = captures();
  if (s.device) {
    Draw(*s.device, *s.world, *s.ui, c.clear);
    // Read before Present: SDL does not promise the back buffer's contents after presenting.
    for (const std::string& path : c.paths) WriteCapture(*s.device, path, nullptr);
    s.device->Present();
  } else {
    for (const std::string& path : c.paths) CaptureOffscreen(path, nullptr);
  }
  c.paths.clear();
}
}  // namespace

void FrameRenderer::Install(RenderDevice* device) {
  Installed& s = installed();
  if (s.device == device) return;
  if (s.device) {
    // The outgoing device must still be alive here, as both renderers were built on it. Restoring
    // its predecessor first also means that swapping A for B records what was current before A,
    // not A itself, as B's previous.
    GraphicsDevice::SetCurrent(s.previous);
    s.ui.reset();
    s.world.reset();
    s.device = nullptr;
  }
  // The hook stays registered after Install(nullptr); EndOfFrame then serves captures off-screen.
  if (!device) return;
  s.previous = GraphicsDevice::SetCurrent(device);
  s.device = device;
  s.world = std::make_unique<WorldRenderer>(*device);
  s.ui = std::make_unique<UIRenderer>(*device);
  Engine::RegisterFrameHook(Engine::FramePhase::EndOfFrame, &EndOfFrame);
}

RenderDevice* FrameRenderer::device() { return installed().device; }
UIRenderer* FrameRenderer::uiRenderer() { return installed().ui.get(); }
WorldRenderer* FrameRenderer::worldRenderer() { return installed().world.get(); }
Color FrameRenderer::clearColor() { return captures().clear; }
void FrameRenderer::set_clearColor(Color c) { captures().clear = c; }

void FrameRenderer::RenderNow() {
  Installed& s = installed();
  if (s.device) Draw(*s.device, *s.world, *s.ui, captures().clear);
}

void FrameRenderer::Capture(std::string path) {
  captures().paths.push_back(std::move(path));
  // Registered here too, so a capture is served even when no device was ever installed.
  Engine::RegisterFrameHook(Engine::FramePhase::EndOfFrame, &EndOfFrame);
}

bool FrameRenderer::CaptureNow(const std::string& path, std::string* error) {
  Installed& s = installed();
  if (!s.device) return CaptureOffscreen(path, error);
  Draw(*s.device, *s.world, *s.ui, captures().clear);
  return WriteCapture(*s.device, path, error);
}

int FrameRenderer::pendingCaptures() { return static_cast<int>(captures().paths.size()); }

}  // namespace engine
