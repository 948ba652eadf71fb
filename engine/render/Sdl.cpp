#include "engine/render/Sdl.h"

#include <SDL.h>

namespace engine {

namespace {
int g_handles = 0;
}

SdlLibrary::Handle& SdlLibrary::Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    Release();
    flags_ = other.flags_;
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

void SdlLibrary::Handle::Release() {
  if (!held_) return;
  held_ = false;
  if (flags_) SDL_QuitSubSystem(flags_);
  if (--g_handles == 0) SDL_Quit();
}

SdlLibrary::Handle SdlLibrary::Acquire(uint32_t sdlInitFlags, std::string* error) {
  Handle h;
  // SDL counts each subsystem's starts, so a second handle for video does not start it twice.
  if (SDL_InitSubSystem(sdlInitFlags) != 0) {
    if (error) *error = SDL_GetError();
    if (g_handles == 0) SDL_Quit();
    return h;
  }
  h.flags_ = sdlInitFlags;
  h.held_ = true;
  ++g_handles;
  return h;
}

int SdlLibrary::handleCount() { return g_handles; }

}  // namespace engine
