// The engine's input: the pointer/text/key queue, the mouse as the acting pointer, key codes, and
// the camera that maps screen pixels to the world.
#include <optional>
#include <string>

#include "engine/input/Camera.h"
#include "engine/input/Input.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Components.h"
#include "shell/exports/engine/Values.h"

namespace qz::lua {

namespace {
using engine::Input;
using engine::KeyCode;
using engine::Vector2;

void PointerDown(Vector2 p, std::optional<int> id) { Input::PushPointerDown(p, id.value_or(0)); }
void PointerMove(Vector2 p, std::optional<int> id) { Input::PushPointerMove(p, id.value_or(0)); }
void PointerUp(Vector2 p, std::optional<int> id) { Input::PushPointerUp(p, id.value_or(0)); }
void Scroll(Vector2 p, Vector2 delta, std::optional<int> id) {
  Input::PushScroll(p, delta, id.value_or(0));
}
void Text(std::string utf8) { Input::PushText(std::move(utf8)); }
// Only the acting pointer exists as a mouse: button 0 is it, the others are never down.
bool GetMouseButton(int button) { return button == 0 && Input::mousePressed(); }

struct KeyCodes {};
}  // namespace

void OpenEngineInput(LuaState& state) {
  /*# Input — the engine's input queue, in screen pixels (origin bottom-left, y up); pointer id 0
      is the mouse, touches use their finger ids, id defaults to 0: PushPointerDown(pos, id),
      PushPointerMove(pos, id), PushPointerUp(pos, id), PushScroll(pos, delta, id) (+y scrolls up),
      PushText(utf8) ("\b" erases, "\n" submits; "" is ignored), PushKey(KeyCode.X). Queued events
      are handled at the start of the next frame (before every Update), in order; the UI event
      system turns them into clicks, drags and typing. mousePosition (Vector3, z 0: the last handled
      event of the acting pointer), mousePresent (true) (read only); GetMouseButton(button) -> bool
      (0: the acting pointer is down; other buttons never are); ProcessEvents() handles the queue
      now. Absent: key state queries (GetKey & co.), axes, acceleration: the queue carries editing
      keys only. */
  state.Class<Input>("Input")
      .Function<&PointerDown>("PushPointerDown")
      .Function<&PointerMove>("PushPointerMove")
      .Function<&PointerUp>("PushPointerUp")
      .Function<&Scroll>("PushScroll")
      .Function<&Text>("PushText")
      .Function<&Input::PushKey>("PushKey")
      .Function<&Input::ProcessEvents>("ProcessEvents")
      .Function<&GetMouseButton>("GetMouseButton")
      .StaticProperty<&Input::mousePosition>("mousePosition")
      .Constant("mousePresent", true);

  /*# KeyCode — the editing keys the input queue carries: None 0, Backspace 1, Delete 2, Tab 3,
      Return 4, KeypadEnter 5, Escape 6, LeftArrow 7, RightArrow 8, Home 9, End 10. */
  state.Class<KeyCodes>("KeyCode")
      .Constant("None", KeyCode::None)
      .Constant("Backspace", KeyCode::Backspace)
      .Constant("Delete", KeyCode::Delete)
      .Constant("Tab", KeyCode::Tab)
      .Constant("Return", KeyCode::Return)
      .Constant("KeypadEnter", KeyCode::KeypadEnter)
      .Constant("Escape", KeyCode::Escape)
      .Constant("LeftArrow", KeyCode::LeftArrow)
      .Constant("RightArrow", KeyCode::RightArrow)
      .Constant("Home", KeyCode::Home)
      .Constant("End", KeyCode::End);

  /*# Camera — an orthographic view of the xy plane: orthographicSize (half the view height in world
      units), taggedMain (stands in for the main-camera tag) (read/write); pixelWidth, pixelHeight,
      aspect (read only); ScreenToWorldPoint(Vector3: pixels, z the distance),
      WorldToScreenPoint(v); static main (the first enabled camera tagged main, else the first
      enabled one, else nil). Absent: perspective projection, clear flags, culling masks, depth,
      render targets (there is no renderer behind cameras yet). */
  EngineClass<engine::Camera, engine::Behaviour, kAddable>(state, "Camera")
      .Property<&engine::Camera::orthographicSize, &engine::Camera::set_orthographicSize>(
          "orthographicSize")
      .Property<&engine::Camera::taggedMain, &engine::Camera::set_taggedMain>("taggedMain")
      .Property<&engine::Camera::pixelWidth>("pixelWidth")
      .Property<&engine::Camera::pixelHeight>("pixelHeight")
      .Property<&engine::Camera::aspect>("aspect")
      .Method<&engine::Camera::ScreenToWorldPoint>("ScreenToWorldPoint")
      .Method<&engine::Camera::WorldToScreenPoint>("WorldToScreenPoint")
      .StaticProperty<&engine::Camera::main>("main");
}

}  // namespace qz::lua
