// Development views of the UI (QZUIFramework/dev/): the live windows as text.
#include <cstdio>
#include <string>

#include "QZUIFramework/dev/UIDump.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using QZ::Framework::Dev::UIDump;

/*# QZ.Dev.UI.Dump() -> text — the live windows as a tree, one line per window and per object:
    window id, name, template path, shown or hidden, loaded or not; then each object of a loaded
    window in sibling order with its node id ("#-" when the window's tree does not index it),
    "inactive" when its own flag is off, its screen rect in pixels ("rect x,y WxH", origin bottom
    left), a canvas's sorting order and layer, a text, an image's sprite or texture, and "raycast"
    for a graphic that takes pointer hits. "" when no window exists. The format is the same as
    `qzgame --dump-ui` prints (QZUIFramework/dev/UIDump.h). Never fails. */
std::string Dump() { return UIDump::Dump(); }

/*# QZ.Dev.UI.Print() — writes QZ.Dev.UI.Dump()'s text to standard output (not the log), for a
    look at the UI from a script run by hand. */
void Print() {
  const std::string text = UIDump::Dump();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
}  // namespace

void OpenUIDev(LuaState& state) {
  state.Class<UIDump>("QZ.Dev.UI").Function<&Dump>("Dump").Function<&Print>("Print");
}

}  // namespace qz::lua
