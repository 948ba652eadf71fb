#pragma once
// Frame time, as the engine measured it at the start of the current frame.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Delegate.h"

namespace engine {

class Time {
 public:
  static float deltaTime() { return static_cast<float>(s.deltaTime); }
  static float unscaledDeltaTime() { return static_cast<float>(s.unscaledDeltaTime); }
  static float time() { return static_cast<float>(s.time); }
  static double timeAsDouble() { return s.time; }
  static float unscaledTime() { return static_cast<float>(s.unscaledTime); }
  static int frameCount() { return s.frameCount; }
  static float timeScale() { return s.timeScale; }
  static void set_timeScale(float scale) { s.timeScale = scale < 0 ? 0 : scale; }
  // Real seconds since start-up; tests may replace the clock.
  static float realtimeSinceStartup();
  static void SetRealtimeClock(std::function<double()> clock);

 private:
  friend class Engine;
  struct State {
    double deltaTime, unscaledDeltaTime, time, unscaledTime;
    float timeScale;
    int frameCount;
  };
  static constexpr State kStart{0, 0, 0, 0, 1, 0};
  static inline State s = kStart;
};

class Application {
 public:
  // Target frames per second of the real-time loop; 0 or less means no cap (frames follow each
  // other at once). Simulated stepping (qzgame --script) then steps 1/60 s.
  static int targetFrameRate() { return targetFrameRate_; }
  static void set_targetFrameRate(int fps) { targetFrameRate_ = fps; }
  static bool isPlaying() { return isPlaying_; }
  // Asks the loop to stop after the current frame; quitting is announced then.
  static void Quit(int exitCode = 0);
  static bool quitRequested() { return quitRequested_; }
  static int exitCode() { return exitCode_; }
  static Event<>& quitting();
  static Event<>& lowMemory();
  // Data folders: read-only packaged data and the writable per-user folder.
  static const std::string& streamingAssetsPath();
  static const std::string& persistentDataPath();
  static void SetDataPaths(std::string packaged, std::string writable);

 private:
  friend class Engine;
  static inline int targetFrameRate_ = -1;
  static inline bool isPlaying_ = false;
  static inline bool quitRequested_ = false;
  static inline int exitCode_ = 0;
};

}  // namespace engine
