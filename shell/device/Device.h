#pragma once
// Device: the device operations scripts have no other way to (Lua: the global Device).
//
// - copyText: the clipboard's text, through engine::Clipboard (the window's clipboard when one is
//   plugged in, the engine's own store otherwise).
// - targetFrameRate: the engine's frame-rate cap (engine::Application), read back as set; 0 or
//   less means no cap of the game's own.
// - SetBrightness(value): the game window's brightness, kept in engine::Screen (0 to 1 overrides
//   the system, negative returns to it). There is no window attribute to change on this platform.
// - OpenURL(url): hands the address to the opener. An empty url logs "参数错误" and a url that
//   starts with "-" is refused (logged): an opener would read it as an option. The opener is a
//   replaceable hook: headless the default records the address (openedUrls); a desktop runner
//   installs DesktopOpener, which starts "xdg-open" with the url as its one argument, directly,
//   never through a shell, so no character of the url is interpreted.
// - GarbageCollect(): the native half of the collection (the Lua export runs a full Lua
//   collection first): resources nobody references are released now.
// Main thread only. The state goes with the engine (EngineOwned), like a fresh process.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace QZ::Framework {

class Device {
 public:
  static std::string copyText();
  static void set_copyText(std::string text);
  static int targetFrameRate();
  static void set_targetFrameRate(int fps);
  static void SetBrightness(float brightness);
  static void OpenURL(std::string_view url);
  static void GarbageCollect();

  // The opener: returns false when it could not hand the address on (logged by OpenURL).
  using Opener = std::function<bool(const std::string& url)>;
  // An empty opener puts back the headless record.
  static void SetOpener(Opener opener);
  // The addresses the headless opener was given, oldest first.
  static const std::vector<std::string>& openedUrls();

  // Starts `program` (looked up on PATH) with `url` as its one argument, without a shell. The
  // child is reaped later (ReapOpeners, called by every OpenURL), never waited for here.
  static bool Spawn(const std::string& program, const std::string& url);
  static Opener DesktopOpener();
  // Reaps finished openers; with wait, waits for all of them (tests). Returns how many remain.
  static int ReapOpeners(bool wait = false);
};

}  // namespace QZ::Framework
