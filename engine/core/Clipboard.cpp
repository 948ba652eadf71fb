/*
 * Keeps the text and an optional backend pair in one state per engine; reads and writes go to the
 * backend if one is set, else to the stored text.
 */
#include "engine/core/Clipboard.h"

#include <mutex>
#include <stdexcept>

#include "engine/core/Engine.h"

namespace engine {

namespace {
struct State {
  std::mutex mutex;
  std::string text;
  Clipboard::Getter get;
  Clipboard::Setter set;
};
State& state() { return EngineOwned<State>(); }
}  // namespace

std::string Clipboard::systemCopyBuffer() {
  State& s = state();
  Getter get;
  {
    std::lock_guard lock(s.mutex);
    if (!s.get) return s.text;
    // Copied so that the call can run after the unlock: the mutex is not recursive, so a backend
    // that used Clipboard under it would deadlock.
    get = s.get;
  }
  return get();
}

void Clipboard::set_systemCopyBuffer(std::string text) {
  State& s = state();
  Setter set;
  {
    std::lock_guard lock(s.mutex);
    if (!s.set) {
      s.text = std::move(text);
      return;
    }
    set = s.set;
  }
  set(text);
}

void Clipboard::SetBackend(Getter get, Setter set) {
  if (static_cast<bool>(get) != static_cast<bool>(set))
    throw std::invalid_argument("Clipboard::SetBackend: give both functions or neither");
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.get = std::move(get);
  s.set = std::move(set);
}

bool Clipboard::hasBackend() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // SetBackend admits only full pairs or none, so testing one half is enough.
  return static_cast<bool>(s.get);
}

}  // namespace engine
