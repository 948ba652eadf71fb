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
#include "engine/core/Math.h"

namespace engine {

class Screen {
 public:
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
  static constexpr float kDefaultDpi = 480;

  static int width() { return width_; }
  static int height() { return height_; }
  static bool fullScreen() { return fullScreen_; }
  static float dpi() { return dpi_; }
  static Rect safeArea() { return safeArea_; }

  static void SetResolution(int width, int height, bool fullscreen = true);
  static void SetSafeArea(Rect area);
  static void set_dpi(float dpi);

  // Screen dimming: seconds of inactivity before the device may sleep, or one of the values below.
  // Headless there is no display; the value is kept for the game to read back.
  struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
  };
  static int sleepTimeout() { return sleepTimeout_; }
  static void set_sleepTimeout(int value) { sleepTimeout_ = value; }

 private:
  static inline int width_ = kDefaultWidth;
  static inline int height_ = kDefaultHeight;
  static inline bool fullScreen_ = true;
  static inline float dpi_ = kDefaultDpi;
  static inline Rect safeArea_{0, 0, kDefaultWidth, kDefaultHeight};
  static inline int sleepTimeout_ = SleepTimeout::SystemSetting;
};

}  // namespace engine
