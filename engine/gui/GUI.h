#pragma once
// GUI: the engine's immediate-mode interface (labels, buttons, boxes, movable windows, scroll views).
// Debug overlays draw with it from behaviours' OnGUI(); nothing is retained between frames except
// what the caller keeps (a window's rect, a scroll position).
//
// Coordinates: screen pixels, origin top-left, y down. The engine's pointer positions are
// bottom-left, y up; ScreenToGUIPoint is the one place that flips them.
//
// Frames:
// - The first GUI call of a frame (or drawList()) starts that frame's pass: the draw list is
//   emptied and the frame's pointer events are taken.
// - GUI::enabled, GUI::color and the skin are shared by every caller and persist across frames:
//   whoever changes them restores them before returning.
// - drawList() is what the current frame drew so far (empty in a frame that drew nothing); the
//   span is valid until the next GUI call.
//
// Pointer input: the acting pointer of engine::Input (the mouse), read once per frame when the pass
// starts. Input keeps the pointer's state rather than a list of the frame's events, so the GUI
// sees at most one change per frame: a press released within the same frame is not seen, and a
// press that moved in its first frame counts where it ended up.
//
// Controls and pointer hits:
// - A control is identified by its window (or none) and its position in the call order of the
//   interactive controls of the frame within that window. Keep the order stable while a press is
//   held, or the press passes to whichever control now has that position.
// - A press belongs to the first control, in call order, that is enabled and contains it (within
//   the visible area of its window or scroll view). A press that landed on a window at the end of
//   the last frame belongs only to that window's controls, or to the window itself, which takes
//   every press on it that none of its controls took, so nothing below a window sees it.
// - Button returns true in the frame in which the press that it took is released inside it. A
//   release elsewhere cancels. The release may come frames after the press.
// - Drawn while GUI::enabled is false, a control draws greyed (colour alpha halved, enabled false
//   in the draw list), takes no press and never fires, even for a press it took while enabled.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

// How a control's text looks. fontSize 0 means the default font's size (GUI::kDefaultFontSize).
struct GUIStyle {
  int fontSize = 0;
  Color textColor = Color::white();
};

// The styles used when a call names none. Shared by every caller: change and restore.
struct GUISkin {
  GUIStyle label;
  GUIStyle button;
  GUIStyle box;
  GUIStyle window;
  float windowTitleHeight = 20;  // the top strip of a window, by which it is dragged
};

enum class GUIDrawKind { Label, Button, Box, Window };

// One drawn element. rect and clip are absolute screen pixels (top-left origin); clip is the
// visible part of the enclosing window or scroll view (the whole screen at top level).
struct GUIDrawCommand {
  GUIDrawKind kind;
  Rect rect;
  Rect clip;
  std::string text;
  int fontSize;  // resolved: never 0
  Color color;   // style text colour tinted by GUI::color, alpha halved when disabled
  bool enabled;
  std::optional<int> window;  // id of the window it was drawn in
};

// The pointer as the GUI sees it this frame (GUI coordinates).
struct GUIPointer {
  Vector2 position;  // last known position
  bool pressedThisFrame = false;
  bool releasedThisFrame = false;
  bool held = false;  // down at the end of the frame's events
};

class GUI {
 public:
  static constexpr int kDefaultFontSize = 14;

  // Apply to the controls drawn while they are set (see the top of this file).
  static inline bool enabled = true;
  static inline Color color = Color::white();

  static GUISkin& skin();

  // ---- Controls. Rects are relative to the enclosing window or scroll view content.
  static void Label(Rect position, std::string_view text) { Label(position, text, skin().label); }
  static void Label(Rect position, std::string_view text, const GUIStyle& style);
  static void Box(Rect position, std::string_view text) { Box(position, text, skin().box); }
  static void Box(Rect position, std::string_view text, const GUIStyle& style);
  static bool Button(Rect position, std::string_view text) {
    return Button(position, text, skin().button);
  }
  static bool Button(Rect position, std::string_view text, const GUIStyle& style);

  // ---- Windows.
  // - Draws a window at `clientRect` (screen coordinates) with `title` in its title strip, then
  //   runs func(id) with rects relative to the window's top-left corner.
  // - Windows do not nest: opening one inside a window or a scroll view throws std::logic_error.
  // - Returns the rect moved by this frame's drag of the title strip; store it and pass it next
  //   frame (a window that is not passed its returned rect does not move).
  // - Windows stack in call order: the last one drawn is on top for the next frame's presses.
  template <class F>
  static Rect Window(int id, Rect clientRect, F&& func, std::string_view title) {
    BeginWindow(id, clientRect, title);
    struct End {  // ends the window even when func throws
      Rect* result;
      ~End() { *result = EndWindow(*result); }
    };
    Rect result = clientRect;
    {
      End end{&result};
      std::invoke(func, id);
    }
    return result;
  }

  // ---- Scroll views (nest freely; must pair up: an unpaired EndScrollView throws
  //      std::logic_error, and views left open are closed at the end of their window or frame).
  // - `position` is the visible area, `viewRect` the content's extent; content is drawn with rects
  //   relative to viewRect's origin, shifted by *scrollPosition.
  // - A press in the visible area that no control inside took drags the content; EndScrollView
  //   writes the new position (clamped to the content) back to *scrollPosition, which must stay
  //   alive until then.
  static void BeginScrollView(Rect position, Vector2* scrollPosition, Rect viewRect);
  static void EndScrollView();

  // ---- Inspection.
  static std::span<const GUIDrawCommand> drawList();
  static const GUIPointer& pointer();

 private:
  static void BeginWindow(int id, Rect clientRect, std::string_view title);
  static Rect EndWindow(Rect clientRect) noexcept;
};

namespace gui {

enum class PointerPhase { Down, Move, Up };

// Engine screen pixels (bottom-left origin, y up) to GUI pixels (top-left origin, y down).
Vector2 ScreenToGUIPoint(Vector2 screenPosition);

}  // namespace gui
}  // namespace engine
