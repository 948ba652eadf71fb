/*
 * Labels, boxes, buttons and windows record draw commands as they are called, and the interactive
 * parts also test the frame's pointer events. BeginFrame starts a pass when the frame count
 * changes: it settles who holds the press, clears the per-frame lists and takes new events.
 * Controls then map their rect through the innermost scope, and interactive ones pass a key to
 * Interact, which gives each press to the first that may take it. Windows and scroll views push a
 * scope when they begin and call Interact when they end, so the controls inside them choose first.
 */
#include "engine/gui/GUI.h"

// [SECTION] Frame state
// [SECTION] Pointer hits
// [SECTION] Controls
// [SECTION] Windows and scroll views

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/gui/GUIInput.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Frame state
// ---------------------------------------------------------------------------------------------
namespace {

using gui::PointerPhase;

// Identity by which a press finds its control again in later frames, as no control object is kept.
// inWindow keeps top-level controls apart from those of a window whose id is 0.
struct ControlKey {
  bool inWindow = false;
  int window = 0;
  int index = 0;
  friend bool operator==(const ControlKey&, const ControlKey&) = default;
};
// A window's own parts, beside its controls (which count from 0).
constexpr int kTitleIndex = -1;
constexpr int kBodyIndex = -2;

struct FrameEvent {
  PointerPhase phase;
  Vector2 position;
  std::optional<ControlKey> owner;  // presses: the control that took it
  std::optional<int> window;        // presses: the window under it at the end of the last frame
};

struct WindowRecord {
  int id;
  Rect rect;
};

// The coordinate frame and visible area that controls are drawn into.
struct Scope {
  Vector2 origin;
  Rect clip;
};

struct ScrollScope {
  ControlKey key;
  Rect visible;
  // The caller's variable, written by EndScrollView. It may be null, and then the drag is dropped.
  Vector2* scrollPosition;
  Vector2 scroll;
  Vector2 maxScroll;
  bool enabled;
};

struct OpenWindow {
  int id;
  Rect rect;
  // GUI::enabled as it was when the window began, so a change made by the window's contents does
  // not decide whether it can be dragged.
  bool enabled;
  // Scroll views open when the window began. EndWindow closes those above this count, and
  // EndScrollView refuses to go below it.
  std::size_t scrollDepth;
};

struct State {
  int frame = -1;
  std::vector<GUIDrawCommand> draws;
  std::vector<FrameEvent> events;
  std::vector<WindowRecord> windows;      // drawn this frame, bottom to top
  std::vector<WindowRecord> lastWindows;  // drawn last frame: they own the presses on them
  std::vector<Scope> scopes;
  std::vector<ScrollScope> scrolls;
  std::optional<OpenWindow> window;
  int topIndex = 0;
  int windowIndex = 0;
  std::optional<ControlKey> held;  // owner of the press that is still down when the frame starts
  Vector2 startPosition;           // pointer position when the frame starts
  GUIPointer pointer;
  std::vector<gui::detail::PointerSample> samples;
  GUISkin skin;
};

State& state() {
  static State s;
  return s;
}

void ResetForNewEngine() {
  // Puts frame back to -1 as well; a leftover number could equal the next engine's frame count and
  // make BeginFrame skip its pass.
  state() = State{};
  GUI::enabled = true;
  GUI::color = Color::white();
  gui::detail::ResetPointerSource();
}
// Windows, presses and settings of one engine are not the next one's.
const bool g_resetRegistered = (Engine::RegisterTeardownHook(&ResetForNewEngine), true);

Rect ScreenRect() {
  return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

Rect Intersect(Rect a, Rect b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Rects that do not overlap get size 0, not a negative one: x from 0 to 10 against 20 to 30
  // gives x 20, width 0.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

std::optional<int> WindowAt(const std::vector<WindowRecord>& windows, Vector2 p) {
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (it->rect.Contains(p)) return it->id;
  return std::nullopt;
}

void BeginFrame() {
  State& s = state();
  const int frame = Time::frameCount();
  // Later calls in the same frame must not clear what was already drawn or which presses were
  // taken.
  if (s.frame == frame) return;
  (void)g_resetRegistered;

  // Settle the last frame: which control still holds the press.
  for (const FrameEvent& e : s.events) {
    // Owners are final only now that the last pass's controls have run. A Down with no Up after it
    // carries its owner into this frame.
    if (e.phase == PointerPhase::Down) s.held = e.owner;
    else if (e.phase == PointerPhase::Up) s.held.reset();
  }
  // Must be read before s.pointer is replaced below, since Interact measures the first movement
  // from here.
  s.startPosition = s.pointer.position;
  // The finished pass's windows decide who may take the new presses, because this pass has drawn
  // none yet. The swap must therefore come before the events are read.
  s.lastWindows.swap(s.windows);
  s.windows.clear();
  s.events.clear();
  s.draws.clear();
  s.scopes.clear();
  s.scrolls.clear();
  s.window.reset();
  s.topIndex = 0;
  s.windowIndex = 0;

  s.samples.clear();
  gui::detail::TakeFramePointerEvents(s.samples);
  GUIPointer p{s.pointer.position, false, false, s.pointer.held};
  for (const auto& sample : s.samples) {
    FrameEvent e{sample.phase, sample.position, std::nullopt, std::nullopt};
    if (sample.phase == PointerPhase::Down) {
      e.window = WindowAt(s.lastWindows, sample.position);
      p.pressedThisFrame = p.held = true;
    } else if (sample.phase == PointerPhase::Up) {
      p.releasedThisFrame = true;
      p.held = false;
    }
    p.position = sample.position;
    s.events.push_back(e);
  }
  s.pointer = p;
  s.frame = frame;
}

Scope CurrentScope() {
  const State& s = state();
  return s.scopes.empty() ? Scope{{0, 0}, ScreenRect()} : s.scopes.back();
}

Rect ToAbsolute(Rect r, const Scope& scope) {
  return {r.x + scope.origin.x, r.y + scope.origin.y, r.width, r.height};
}

ControlKey NextKey() {
  State& s = state();
  // Labels and boxes take no index, so adding one moves no keys, while an added button shifts the
  // interactive controls after it in the same window.
  if (s.window) return {true, s.window->id, s.windowIndex++};
  return {false, 0, s.topIndex++};
}

std::optional<int> CurrentWindowId() {
  const State& s = state();
  return s.window ? std::optional<int>(s.window->id) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Pointer hits
// ---------------------------------------------------------------------------------------------
struct Interaction {
  bool releasedInside = false;
  Vector2 drag;  // pointer movement while this control held the press
};

// Walks this frame's events for one control, taking the presses it may take. `area` is the
// control's absolute, clipped hit area.
Interaction Interact(ControlKey key, Rect area, bool canTake, std::optional<int> window) {
  State& s = state();
  Interaction r;
  // A press held from an earlier frame counts even when canTake is false, so callers check enabled
  // themselves before acting on the result.
  bool holding = s.held == key;
  Vector2 previous = s.startPosition;
  for (FrameEvent& e : s.events) {
    switch (e.phase) {
      case PointerPhase::Down:
        // A press that landed on a window needs a control of that same window; one that landed on
        // none is open to any control that contains it.
        if (!e.owner && canTake && area.Contains(e.position) && (!e.window || e.window == window))
          e.owner = key;
        holding = e.owner == key;
        break;
      case PointerPhase::Move:
        // Steps add up: from a start at x 10, moves to 14 and then 20 give 4 + 6 = 10.
        if (holding) r.drag = r.drag + (e.position - previous);
        break;
      case PointerPhase::Up:
        if (holding) {
          r.drag = r.drag + (e.position - previous);
          r.releasedInside = area.Contains(e.position);
          holding = false;
        }
        break;
    }
    // Advances even while not holding, so a press taken later in the list measures its drag from
    // the press point.
    previous = e.position;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Controls
// ---------------------------------------------------------------------------------------------
void Record(GUIDrawKind kind, Rect absolute, Rect clip, std::string_view text,
            const GUIStyle& style) {
  const Color tint = GUI::color;
  Color c{style.textColor.r * tint.r, style.textColor.g * tint.g, style.textColor.b * tint.b,
          style.textColor.a * tint.a};
  // Applied on top of the tint: style alpha 1 with tint alpha 0.5 ends at 0.25 when disabled.
  if (!GUI::enabled) c.a *= 0.5f;
  state().draws.push_back({kind, absolute, clip, std::string(text),
                           style.fontSize > 0 ? style.fontSize : GUI::kDefaultFontSize, c,
                           GUI::enabled, CurrentWindowId()});
}

}  // namespace

GUISkin& GUI::skin() { return state().skin; }

void GUI::Label(Rect position, std::string_view text, const GUIStyle& style) {
  BeginFrame();
  const Scope scope = CurrentScope();
  Record(GUIDrawKind::Label, ToAbsolute(position, scope), scope.clip, text, style);
}

void GUI::Box(Rect position, std::string_view text, const GUIStyle& style) {
  BeginFrame();
  const Scope scope = CurrentScope();
  Record(GUIDrawKind::Box, ToAbsolute(position, scope), scope.clip, text, style);
}

bool GUI::Button(Rect position, std::string_view text, const GUIStyle& style) {
  BeginFrame();
  const Scope scope = CurrentScope();
  const Rect absolute = ToAbsolute(position, scope);
  Record(GUIDrawKind::Button, absolute, scope.clip, text, style);
  // NextKey runs even when disabled, so switching a button off does not shift the keys after it.
  // The clipped area keeps the scrolled-out part of a button from taking presses.
  const Interaction r =
      Interact(NextKey(), Intersect(absolute, scope.clip), enabled, CurrentWindowId());
  return r.releasedInside && enabled;
}

std::span<const GUIDrawCommand> GUI::drawList() {
  BeginFrame();
  return state().draws;
}

const GUIPointer& GUI::pointer() {
  BeginFrame();
  return state().pointer;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Windows and scroll views
// ---------------------------------------------------------------------------------------------
void GUI::BeginWindow(int id, Rect clientRect, std::string_view title) {
  BeginFrame();
  State& s = state();
  if (s.window || !s.scopes.empty()) throw std::logic_error("GUI::Window: windows do not nest");
  const Rect screen = ScreenRect();
  // Set before Record so that the window's own draw command carries its id.
  s.window = OpenWindow{id, clientRect, enabled, s.scrolls.size()};
  Record(GUIDrawKind::Window, clientRect, screen, title, s.skin.window);
  s.windowIndex = 0;
  s.scopes.push_back({{clientRect.x, clientRect.y}, Intersect(clientRect, screen)});
}

// Window calls this from a destructor, possibly while an exception unwinds, so it must not throw
// and has to cope with scroll views left open.
Rect GUI::EndWindow(Rect clientRect) noexcept {
  State& s = state();
  if (!s.window) return clientRect;  // nothing open: nothing to end
  const OpenWindow w = *s.window;
  // Each scroll view pushed one scope, so dropping as many scopes as views leaves the window's own
  // scope on top for the pop below.
  if (s.scrolls.size() > w.scrollDepth) {
    // Left open by a throw, or unpaired: close them without applying their drags.
    s.scopes.resize(s.scopes.size() - (s.scrolls.size() - w.scrollDepth));
    s.scrolls.resize(w.scrollDepth);
  }
  s.scopes.pop_back();

  const Rect screen = ScreenRect();
  const Rect title{w.rect.x, w.rect.y, w.rect.width,
                   std::min(s.skin.windowTitleHeight, w.rect.height)};
  // Goes before the body's call, which covers the strip too and would otherwise take the press
  // that should drag the window.
  const Interaction drag =
      Interact({true, w.id, kTitleIndex}, Intersect(title, screen), w.enabled, w.id);
  // The body swallows every other press on the window, so nothing below it reacts.
  Interact({true, w.id, kBodyIndex}, Intersect(w.rect, screen), true, w.id);

  Rect moved = w.rect;
  if (w.enabled) {
    moved.x += drag.drag.x;
    moved.y += drag.drag.y;
  }
  // Stores the moved rect, so the next frame's presses are matched against the position returned
  // to the caller.
  s.windows.push_back({w.id, moved});
  s.window.reset();
  return moved;
}

void GUI::BeginScrollView(Rect position, Vector2* scrollPosition, Rect viewRect) {
  BeginFrame();
  State& s = state();
  const Scope scope = CurrentScope();
  const Rect absolute = ToAbsolute(position, scope);
  // Content 500 high in a view 200 high can scroll by 300; content that fits gives 0.
  const Vector2 maxScroll{std::max(0.0f, viewRect.width - position.width),
                          std::max(0.0f, viewRect.height - position.height)};
  Vector2 scroll = scrollPosition ? *scrollPosition : Vector2{};
  scroll = {std::clamp(scroll.x, 0.0f, maxScroll.x), std::clamp(scroll.y, 0.0f, maxScroll.y)};
  const Rect visible = Intersect(absolute, scope.clip);
  // The key is taken here, ahead of the controls inside, so their number does not change it.
  s.scrolls.push_back({NextKey(), visible, scrollPosition, scroll, maxScroll, enabled});
  // With the view at x 100, viewRect.x 0 and scroll 30, content at x 50 lands at 100 - 0 - 30 + 50
  // = 120.
  s.scopes.push_back(
      {{absolute.x - viewRect.x - scroll.x, absolute.y - viewRect.y - scroll.y}, visible});
}

void GUI::EndScrollView() {
  State& s = state();
  const std::size_t floor = s.window ? s.window->scrollDepth : 0;
  if (s.scrolls.size() <= floor)
    throw std::logic_error("GUI::EndScrollView without BeginScrollView");
  const ScrollScope v = s.scrolls.back();
  s.scrolls.pop_back();
  s.scopes.pop_back();
  const Interaction r = Interact(v.key, v.visible, v.enabled, CurrentWindowId());
  if (!v.scrollPosition) return;
  Vector2 scroll = v.scroll;
  // From scroll 100, a drag of -40 gives 140, which is then clamped to maxScroll.
  if (v.enabled) scroll = scroll - r.drag;  // content follows the finger
  *v.scrollPosition = {std::clamp(scroll.x, 0.0f, v.maxScroll.x),
                       std::clamp(scroll.y, 0.0f, v.maxScroll.y)};
}

}  // namespace engine
