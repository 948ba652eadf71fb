#pragma once
// UIDump: the live windows as text, to see the UI without a window (qzgame --dump-ui, the
// scripts' QZ.Dev.UI.Dump). A development tool: nothing of the game depends on it.
//
// The text, one line per window and per object of its tree, indented two spaces per level:
//
//   window 0 "WndHello" path "UI/Common/WndHello" shown loaded
//     WndHello #0 rect 0,0 1080x1920 order 20 layer "Default"
//       Panel #2 rect 240,760 600x400 image "Panel" raycast
//         Title #4 rect 240,1010 600x100 text "Hello"
//         Spare #- inactive rect 240,760 10x10
//
// - Windows in the order of their ids' slots; a window is "shown" or "hidden" (what the scripts
//   last asked) and "loaded", "loading" or "not loaded"; one that is not loaded has no tree lines.
// - Objects in sibling order, from the window's root. `#N` is the object's node id in the window's
//   tree (what the scripts pass as nodeId), `#-` for an object the tree does not index (inactive
//   when it was built, or added later by other means).
// - "inactive" when the object's own flag is off (its children are listed still).
// - rect: the rect transform's screen rectangle in pixels, origin bottom left, as x,y WxH (rounded
//   to 0.1), through its root canvas's camera (none for overlay canvases). A hidden window's rect
//   lies behind the camera and reads as it projects.
// - order: a canvas's sorting order and sorting layer; text: a Text's or RichText's text (quoted,
//   with \n, \" and \\ escaped); image: the sprite of an Image, the texture of a RawImage ("none"
//   when empty); raycast: a graphic that takes pointer hits (raycastTarget on).
// Main thread only.
#include <string>

namespace QZ::Framework::Dev {

class UIDump {
 public:
  // The text above; "" when no window exists.
  static std::string Dump();
};

}  // namespace QZ::Framework::Dev
