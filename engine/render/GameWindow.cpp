/*
 * Opens the one desktop window, connects it to the engine and turns SDL events into engine input.
 * Open builds SDL, window and renderer step by step and sets g_window only once no failing return
 * is left; it then installs the device, the EarlyUpdate hook and the clipboard functions. From
 * there the hook calls PollEvents, which drains SDL's queue into Input's push functions and
 * Application::Quit. The destructor undoes the connections first, then frees renderer and window.
 */
#include "engine/render/GameWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/Clipboard.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/FrameRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"

namespace engine {

namespace {
// Non-owning; the caller of Open owns the window. PollHook stays registered after the window
// closes, so it has to check for null.
GameWindow* g_window = nullptr;

void PollHook() {
  if (g_window) g_window->PollEvents();
}

// Only editing keys are mapped. A letter gives None and pushes no key; its text arrives as
// SDL_TEXTINPUT.
KeyCode KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    default: return KeyCode::None;
  }
}

void CopyFocusedField() {
  const EventSystem* system = EventSystem::current();
  GameObject* selected = system ? system->currentSelectedGameObject() : nullptr;
  const InputField* field = selected ? selected->GetComponent<InputField>() : nullptr;
  // Selection is not enough: an unfocused field leaves the clipboard as it is.
  if (field && field->isFocused()) SDL_SetClipboardText(field->text().c_str());
}
}  // namespace

std::unique_ptr<GameWindow> GameWindow::Open(const std::string& title, int screenWidth,
                                             int screenHeight, std::string* error) {
  if (g_window) {
    if (error) *error = "a window is open already";
    return nullptr;
  }
  // Each early return below destroys this half-built object; the destructor copes because g_window
  // does not point to it yet.
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->sdl_ = SdlLibrary::Acquire(SDL_INIT_VIDEO, error);
  if (!w->sdl_) return nullptr;
  // Without a display SDL falls back to a driver that shows nothing: that is no window, unless
  // asked for by name (SDL_VIDEODRIVER).
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // With the dummy driver, SDL_VIDEODRIVER=dummy goes on to open a window, while an unset variable
  // ends in the error.
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    if (error)
      *error =
          "no display to open a window on (DISPLAY is not set or cannot be reached); "
          "--screenshot draws without one";
    return nullptr;
  }
  // Fit the desktop's usable area, keeping the aspect ratio.
  double scale = 1;
  SDL_Rect usable{};
  // A 1080x2400 screen on a usable area of 1920x1040 gives min(1, 1.69, 0.412), so a window of
  // 445x988. If the bounds cannot be had, the scale stays 1.
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
    scale = std::min({1.0, 0.95 * usable.w / screenWidth, 0.95 * usable.h / screenHeight});
  w->windowWidth_ = std::max(1, static_cast<int>(std::lround(screenWidth * scale)));
  w->windowHeight_ = std::max(1, static_cast<int>(std::lround(screenHeight * scale)));
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                w->windowWidth_, w->windowHeight_, SDL_WINDOW_SHOWN);
  if (!w->window_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  w->device_ = RenderDevice::CreateForWindow(w->window_, error);
  if (!w->device_) return nullptr;
  // Drawing and mouse coordinates in the screen's pixels, whatever the window's size.
  w->device_->SetLogicalSize(screenWidth, screenHeight);
  w->screenWidth_ = screenWidth;
  w->screenHeight_ = screenHeight;
  SDL_StartTextInput();
  Debug::Log("Game window " + std::to_string(w->windowWidth_) + "x" +
             std::to_string(w->windowHeight_) + " for a " + std::to_string(screenWidth) + "x" +
             std::to_string(screenHeight) + " screen (" + driver + ", " +
             std::string(w->device_->name()) + ")");
  g_window = w.get();
  FrameRenderer::Install(w->device_.get());
  Engine::RegisterFrameHook(Engine::FramePhase::EarlyUpdate, &PollHook);
  // The desktop's clipboard serves the engine's (Device.copyText) while the window is open.
  Clipboard::SetBackend(
      [] {
        std::string text;
        // SDL allocates the string, so it is copied and then freed.
        if (char* t = SDL_GetClipboardText()) {
          text = t;
          SDL_free(t);
        }
        return text;
      },
      [](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
  return w;
}

GameWindow::~GameWindow() {
  // False when Open failed part-way, in which case none of these connections were made.
  if (g_window == this) {
    g_window = nullptr;
    // Uninstalling has to precede device_.reset(), as it tears down renderers built on the device.
    // Another device installed meanwhile is left in place.
    if (device_ && FrameRenderer::device() == device_.get()) FrameRenderer::Install(nullptr);
    Clipboard::SetBackend({}, {});
    SDL_StopTextInput();
  }
  // The renderer goes before its window; sdl_, the first member, is released last.
  device_.reset();
  if (window_) SDL_DestroyWindow(window_);
}

void GameWindow::PollEvents() {
  const float h = static_cast<float>(screenHeight_);
  // Mouse coordinates arrive in the logical (screen) size, top-left origin; pixel centres.
  auto screenPoint = [h](int x, int y) {
    // On a screen 2400 high, y 0 (the top row) becomes 2399.5 and y 2399 becomes 0.5.
    return Vector2{static_cast<float>(x) + 0.5f, h - (static_cast<float>(y) + 0.5f)};
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: Application::Quit(0); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) Application::Quit(0);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL can also report touches as mouse events under SDL_TOUCH_MOUSEID. They are dropped
        // here and in the other mouse cases, since the finger cases below already push them.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown_ = true;
        Input::PushPointerDown(screenPoint(e.button.x, e.button.y), 0);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown_ = false;
        Input::PushPointerUp(screenPoint(e.button.x, e.button.y), 0);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Input::PushPointerMove(screenPoint(e.motion.x, e.motion.y), 0);
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        int x = 0, y = 0;
        // SDL_GetMouseState gives window coordinates, unlike the button and motion events, so they
        // are converted to the logical size by hand.
        SDL_GetMouseState(&x, &y);
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(device_->sdl(), x, y, &lx, &ly);
        // SDL reports a flipped wheel with opposite signs; multiplying by -1 brings them back to
        // the normal direction.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        Input::PushScroll(
            {lx, h - ly},
            {flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)}, 0);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Fingers come in 0..1 of the window; pointer ids from 1 (0 is the mouse).
        const Vector2 p{e.tfinger.x * static_cast<float>(screenWidth_), (1 - e.tfinger.y) * h};
        // Only the low 16 bits count: finger 0 becomes pointer 1, finger 5 pointer 6, and the
        // result stays within 1 to 65536.
        const int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
        if (e.type == SDL_FINGERDOWN) Input::PushPointerDown(p, id);
        else if (e.type == SDL_FINGERUP) Input::PushPointerUp(p, id);
        else Input::PushPointerMove(p, id);
        break;
      }
      case SDL_TEXTINPUT: Input::PushText(e.text.text); break;
      case SDL_KEYDOWN: {
        const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        if (ctrl && e.key.keysym.sym == SDLK_v) {
          if (char* text = SDL_GetClipboardText()) {
            // An empty clipboard text pushes nothing, but the string still has to be freed.
            if (*text) Input::PushText(text);
            SDL_free(text);
          }
        } else if (ctrl && e.key.keysym.sym == SDLK_c) {
          CopyFocusedField();
        } else if (const KeyCode key = KeyOf(e.key.keysym.sym); key != KeyCode::None) {
          Input::PushKey(key);
        }
        break;
      }
      default: break;
    }
  }
}

}  // namespace engine
