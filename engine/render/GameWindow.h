#pragma once
// GameWindow: a desktop window that shows the game and feeds its input to the engine.
//
// - Open(title, screenWidth, screenHeight) opens a window showing the whole screen (engine::Screen
//   keeps its size: the game lays out for the phone's pixels); a window larger than the desktop's
//   usable area is scaled down to fit it, keeping the aspect ratio, and drawing scales with it.
//   It installs its RenderDevice with the FrameRenderer, so every frame is drawn into the window.
//   Null with `error` (SDL's reason) when there is no display or no renderer; SDL's display-less
//   drivers (offscreen, dummy) count as no display unless SDL_VIDEODRIVER names them.
// - Input, polled at the start of every frame (EarlyUpdate): the left mouse button and touches
//   become pointer events (the mouse is pointer 0, fingers 1 and up) in screen pixels,
//   bottom-left origin; mouse moves also while no button is down; the wheel scrolls at the mouse;
//   typed and composed text go to Input::PushText, editing keys to PushKey; Ctrl+V pastes the
//   clipboard as typed text, Ctrl+C copies the text of the focused input field.
// - Closing the window (or the desktop's quit) calls Application::Quit(0).
// - Destroying it uninstalls the device and closes the window. One window at a time.
// Main thread only.
#include <memory>
#include <string>

#include "engine/render/RenderDevice.h"
#include "engine/render/Sdl.h"

namespace engine {

class GameWindow {
 public:
  static std::unique_ptr<GameWindow> Open(const std::string& title, int screenWidth,
                                          int screenHeight, std::string* error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  RenderDevice& device() { return *device_; }
  // The window's size on the desktop (after fitting), in desktop pixels.
  int windowWidth() const { return windowWidth_; }
  int windowHeight() const { return windowHeight_; }
  // Handles the pending window events now (the frame hook does this each frame).
  void PollEvents();

 private:
  GameWindow() = default;

  SdlLibrary::Handle sdl_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<RenderDevice> device_;
  int screenWidth_ = 0, screenHeight_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
  bool mouseDown_ = false;
};

}  // namespace engine
