// The engine's input: the pointer/text/key queue, the mouse as the acting pointer, key codes, and
// the camera that maps screen pixels to the world.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

#include "QZUIFramework/windows/WndManipulator.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/input/Camera.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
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

// A press and a release at one point: the event system's click, in the frame that handles them.
void Click(float x, float y, std::optional<int> id) {
  Input::PushPointerDown({x, y}, id.value_or(0));
  Input::PushPointerUp({x, y}, id.value_or(0));
}

// The screen point at the centre of a window's node, through the camera of the canvas it is on.
// Throws (a Lua error) when the window is gone, the node is missing or inactive.
Vector2 NodeCenter(const char* what, int32_t wndId, int32_t nodeId, const std::string& name) {
  using QZ::Framework::WndManipulator;
  const QZ::Framework::WndBase* wnd = QZ::Framework::WndPool::Get(wndId);
  if (!wnd)
    throw std::runtime_error(std::string(what) + ": no live window with id " +
                             std::to_string(wndId));
  // A hidden window stays active behind the camera, where no raycast reaches it.
  if (!wnd->states().show)
    throw std::runtime_error(std::string(what) + ": window " + std::to_string(wndId) +
                             " is hidden; a click would hit nothing");
  engine::GameObject* go =
      WndManipulator::GetChildGameObject(wndId, nodeId, name, QZ::Framework::WndLogLevel::None);
  if (!go)
    throw std::runtime_error(std::string(what) + ": window " + std::to_string(wndId) +
                             " has no object at node " + std::to_string(nodeId) +
                             (name.empty() ? std::string() : " named \"" + name + "\""));
  if (!go->activeInHierarchy())
    throw std::runtime_error(std::string(what) + ": " + go->name() + " of window " +
                             std::to_string(wndId) + " is inactive; a click would hit nothing");
  const engine::RectTransform* rt = engine::RectTransform::Of(go);
  if (!rt) throw std::runtime_error(std::string(what) + ": " + go->name() + " is no UI object");
  engine::Vector3 corners[4];
  rt->GetWorldCorners(corners);
  const engine::Vector3 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2,
                               (corners[0].z + corners[2].z) / 2};
  const engine::Camera* camera = nullptr;
  for (engine::Transform* t = go->transform(); t; t = t->parent()) {
    const engine::RectTransform* up = engine::RectTransform::Of(t);
    if (const engine::Canvas* canvas = up ? up->canvasComponent() : nullptr) {
      camera = canvas->eventCamera();
      break;
    }
  }
  return engine::WorldToScreenPoint(camera, centre);
}

std::tuple<float, float> NodeCenterXY(int32_t wndId, int32_t nodeId,
                                      std::optional<std::string> name) {
  const Vector2 p = NodeCenter("Input.NodeCenter", wndId, nodeId, name.value_or(""));
  return {p.x, p.y};
}

std::tuple<float, float> ClickNode(int32_t wndId, int32_t nodeId, std::optional<std::string> name,
                                   std::optional<int> id) {
  const Vector2 p = NodeCenter("Input.ClickNode", wndId, nodeId, name.value_or(""));
  Click(p.x, p.y, id);
  return {p.x, p.y};
}

// The helpers that step frames: Lua on top of the queueing ones, since only Lua code can go on
// after a coroutine.step. Looked up at call time, so a script's own coroutine.step wrapper is
// respected.
constexpr std::string_view kSteppingHelpers = R"(
local Input = ...
local function step(n) return coroutine.step(n) end
local function point(v, what)
  if type(v) ~= "table" and type(v) ~= "userdata" then
    error(what .. " must be a Vector2 or {x = .., y = ..}", 3)
  end
  return v.x, v.y
end
local helpers = {}
function helpers.ClickAndStep(x, y, id)
  Input.Click(x, y, id)
  step(1)
end
function helpers.ClickNodeAndStep(wndId, nodeId, name, id)
  local x, y = Input.ClickNode(wndId, nodeId, name, id)
  step(1)
  return x, y
end
function helpers.Drag(from, to, frames, id)
  local fx, fy = point(from, "Input.Drag: from")
  local tx, ty = point(to, "Input.Drag: to")
  frames = frames or 10
  if type(frames) ~= "number" or frames < 1 or frames ~= math.floor(frames) then
    error("Input.Drag: frames must be a whole number >= 1", 2)
  end
  Input.PushPointerDown(Vector2(fx, fy), id)
  step(1)
  for i = 1, frames do
    local t = i / frames
    Input.PushPointerMove(Vector2(fx + (tx - fx) * t, fy + (ty - fy) * t), id)
    step(1)
  end
  Input.PushPointerUp(Vector2(tx, ty), id)
  step(1)
end
return helpers
)";

void AddSteppingHelpers(LuaState& state) {
  lua_State* L = state.L();
  const int top = lua_gettop(L);
  if (luaL_loadbuffer(L, kSteppingHelpers.data(), kSteppingHelpers.size(), "=Input helpers") != 0)
    throw std::runtime_error(std::string("Input helpers: ") + lua_tostring(L, -1));
  lua_getglobal(L, "Input");
  if (lua_pcall(L, 1, 1, 0) != 0)
    throw std::runtime_error(std::string("Input helpers: ") + lua_tostring(L, -1));
  for (const char* name : {"ClickAndStep", "ClickNodeAndStep", "Drag"}) {
    lua_getfield(L, -1, name);
    detail::SetClassField(L, &ClassInfoOf<Input>(), name);
  }
  lua_settop(L, top);
}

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
      keys only.
      Helpers for tests and tools, on top of the queue above (the same path a finger takes,
      so drag thresholds, raycast blocking and hidden windows apply); pointerId defaults to 0.
      Queueing (anywhere; the event system handles them in the next frame):
      Click(x, y, pointerId) — a press and a release at screen point (x, y): one click on what is
      there. NodeCenter(wndId, nodeId, name) -> x, y — the screen point at the centre of a window's
      node: nodeId 0 is the window's root, name "" the node itself, a plain name is searched below
      it, "A/B" is a path of children (as WndManipulator addresses objects). ClickNode(wndId,
      nodeId, name, pointerId) -> x, y — Click at that centre. NodeCenter and ClickNode raise a
      Lua error when the window is gone or hidden, the node is missing or inactive, or it is no
      UI object.
      Stepping (inside a coroutine only: a --test or --script file, or coroutine.start; each
      returns once the event system has handled its last event, so the game's handler has run):
      ClickAndStep(x, y, pointerId) and ClickNodeAndStep(wndId, nodeId, name, pointerId) -> x, y —
      the click, then coroutine.step(1). Drag(from, to, frames, pointerId) — press at `from`
      (Vector2), `frames` moves (default 10, one per frame) in a straight line to `to`, release
      there; 1 + frames + 1 frames in all. Scroll, typed text and keys: PushScroll, PushText,
      PushKey above. */
  state.Class<Input>("Input")
      .Function<&PointerDown>("PushPointerDown")
      .Function<&PointerMove>("PushPointerMove")
      .Function<&PointerUp>("PushPointerUp")
      .Function<&Scroll>("PushScroll")
      .Function<&Text>("PushText")
      .Function<&Input::PushKey>("PushKey")
      .Function<&Input::ProcessEvents>("ProcessEvents")
      .Function<&GetMouseButton>("GetMouseButton")
      .Function<&Click>("Click")
      .Function<&NodeCenterXY>("NodeCenter")
      .Function<&ClickNode>("ClickNode")
      .StaticProperty<&Input::mousePosition>("mousePosition")
      .Constant("mousePresent", true);

  AddSteppingHelpers(state);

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
