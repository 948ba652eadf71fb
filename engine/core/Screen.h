#pragma once
// Screen: the size of the game's surface in pixels, the part of it that is safe from notches and
// rounded corners, and its pixel density.
//
// - Starts as a portrait phone: 1080 x 1920 pixels, safe area = the whole screen, 480 dpi.
// - Pixel coordinates follow the engine convention: origin at the bottom-left corner, y up. The
//   immediate-mode GUI (engine/gui) is the one place that flips to top-left.
// - SetResolution changes the size at once (there is no real display behind the headless engine);
//   it resets the safe area to the whole new screen, since insets belong to a display, not a size.
//   A width or height below 1 is refused with an error in the log and changes nothing.
// - SetSafeArea and set_dpi are for the platform layer (and tests); the safe area is clipped to
//   the screen.
// Main thread only, like the rest of the engine's settings.
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

class Screen {
 public:
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
  static constexpr float kDefaultDpi = 480;

  static int width() { return state().width; }
  static int height() { return state().height; }
  static bool fullScreen() { return state().fullScreen; }
  static float dpi() { return state().dpi; }
  static Rect safeArea() { return state().safeArea; }

  static void SetResolution(int width, int height, bool fullscreen = true);
  static void SetSafeArea(Rect area);
  static void set_dpi(float dpi);

  // Screen dimming: seconds of inactivity before the device may sleep, or one of the values below.
  // Headless there is no display; the value is kept for the game to read back.
  struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
  };
  static int sleepTimeout() { return state().sleepTimeout; }
  static void set_sleepTimeout(int value) { state().sleepTimeout = value; }

  // The game window's brightness override: 0 to 1, or negative for the system's preference
  // (the default). Headless it is only kept (Device.SetBrightness).
  static float brightness() { return state().brightness; }
  static void set_brightness(float value) { state().brightness = value; }

 private:
  // Back to the defaults when an engine goes (EngineOwned), like a fresh process.
  struct State {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    bool fullScreen = true;
    float dpi = kDefaultDpi;
    Rect safeArea{0, 0, kDefaultWidth, kDefaultHeight};
    int sleepTimeout = SleepTimeout::SystemSetting;
    float brightness = -1;
  };
  static State& state() { return EngineOwned<State>(); }
};

}  // namespace engine
