// The device services (shell/device/): the global Device.
#include <string>
#include <vector>

#include "lua-binding/Binding.h"
#include "shell/device/Device.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
/*# Device.GarbageCollect()
    A full Lua collection now, then the release of every resource nobody references (the native
    side has no collector of its own). */
int GarbageCollect(lua_State* L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  QZ::Framework::Device::GarbageCollect();
  return 0;
}
}  // namespace

void OpenShellDevice(LuaState& state) {
  using QZ::Framework::Device;
  /*# Device (static) — device operations: the clipboard, the frame-rate cap, the brightness,
      opening addresses and a forced collection.
      Device.copyText (read/write) -> string — the clipboard's text (the window's clipboard when
      there is one, the engine's own otherwise).
      Device.targetFrameRate (read/write) -> integer — the engine's frame-rate cap, read back as
      set; 0 or less means no cap of the game's own (the boot sets 60).
      Device.SetBrightness(brightness) — the game window's brightness: 0 to 1 overrides the
      system's, a negative value returns to it. Kept in the engine's screen state (Screen.brightness
      reads it back); nothing else changes on this platform.
      Device.OpenURL(url) — hands the address to the desktop's opener (xdg-open, started directly
      with the url as its one argument, never through a shell) when the game runs in a window;
      headless it is recorded (Device.openedUrls). An empty url logs "参数错误"; a url starting
      with "-" is refused with an error in the log; an opener that cannot start is logged.
      Device.openedUrls (read only) -> {string} — the addresses recorded headless, oldest first
      (an extra of this framework, for tests). */
  state.Class<Device>("Device")
      .StaticProperty<&Device::copyText, &Device::set_copyText>("copyText")
      .StaticProperty<&Device::targetFrameRate, &Device::set_targetFrameRate>("targetFrameRate")
      .Function<&Device::SetBrightness>("SetBrightness")
      .Function<&Device::OpenURL>("OpenURL")
      .RawFunction("GarbageCollect", &GarbageCollect)
      .StaticProperty<&Device::openedUrls>("openedUrls")
      .Seal();
}

}  // namespace qz::lua
