#pragma once
// SdlLibrary: the one owner of SDL's lifetime in the process. Every part of the engine that needs
// SDL (the renderer, the window, the audio output) holds an SdlLibrary::Handle for the subsystems
// it uses; SDL itself shuts down when the last handle goes.
//
// - Acquire(flags) initialises the subsystems named by SDL_INIT_* flags (0: none, enough for the
//   software renderer on an off-screen surface) and returns a handle, or an empty handle with
//   `error` filled in (SDL's own message) when a subsystem cannot start (no display, no sound).
// - Subsystems are counted: two handles for video start it once and stop it with the second.
// - Main thread only.
#include <cstdint>
#include <string>

namespace engine {

class SdlLibrary {
 public:
  class Handle {
   public:
    Handle() = default;
    Handle(Handle&& other) noexcept : flags_(other.flags_), held_(other.held_) {
      other.held_ = false;
    }
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Release(); }
    explicit operator bool() const { return held_; }
    void Release();

   private:
    friend class SdlLibrary;
    uint32_t flags_ = 0;
    bool held_ = false;
  };

  static Handle Acquire(uint32_t sdlInitFlags, std::string* error = nullptr);
  // Handles alive now (for tests: 0 means SDL is shut down).
  static int handleCount();
};

}  // namespace engine
