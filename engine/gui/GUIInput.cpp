#include "engine/gui/GUIInput.h"

#include "engine/core/Screen.h"
#include "engine/input/Input.h"

// The adapter from engine::Input to the GUI. Input keeps no per-frame event list, only the acting
// pointer's state after the frame's drain (which runs in the first Update, before any OnGUI), so
// the GUI compares that state with what it saw at its last pass and turns the difference into at
// most one event (a move while up only updates GUI::pointer().position). A press and its release
// inside one frame therefore go unseen, and a press that moved in the frame it began counts where
// it ended up.

namespace engine::gui {

Vector2 ScreenToGUIPoint(Vector2 screenPosition) {
  return {screenPosition.x, static_cast<float>(Screen::height()) - screenPosition.y};
}

namespace detail {
namespace {
struct Seen {
  bool down = false;
  Vector2 position;  // GUI coordinates
};
Seen g_seen;
}  // namespace

void TakeFramePointerEvents(std::vector<PointerSample>& out) {
  const Vector3 mouse = Input::mousePosition();
  const Seen now{Input::mousePressed(), ScreenToGUIPoint({mouse.x, mouse.y})};
  if (now.down && !g_seen.down) out.push_back({PointerPhase::Down, now.position});
  else if (!now.down && g_seen.down) out.push_back({PointerPhase::Up, now.position});
  else if (now.position != g_seen.position) out.push_back({PointerPhase::Move, now.position});
  g_seen = now;
}

void ResetPointerSource() { g_seen = {}; }

}  // namespace detail
}  // namespace engine::gui
