#pragma once
// Clipboard: the engine's text clipboard (the debug console's copy buttons, Device.copyText).
//
// - Without a platform clipboard it is a text store of its own: what was set reads back.
// - A window that owns a system clipboard plugs it in with SetBackend(get, set); from then on
//   reads and writes go to it. SetBackend({}, {}) goes back to the store (which keeps its text).
// - Any thread; a lock keeps the store and the backend consistent. A backend function runs
//   outside the lock.
// - Reset to an empty store when an engine goes.
#include <functional>
#include <string>

namespace engine {

class Clipboard {
 public:
  static std::string systemCopyBuffer();
  static void set_systemCopyBuffer(std::string text);

  using Getter = std::function<std::string()>;
  using Setter = std::function<void(const std::string&)>;
  // Both or neither: a backend with only one half is refused (std::invalid_argument).
  static void SetBackend(Getter get, Setter set);
  static bool hasBackend();
};

}  // namespace engine
