#include "engine/input/Input.h"

#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/EngineInternal.h"
#include "engine/core/Time.h"
#include "engine/input/Camera.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {
struct Queue {
  std::mutex mutex;
  std::vector<InputEvent> events;
};

// Main-thread state of the acting pointer.
constexpr int kNoPointer = -1;
struct MouseState {
  Vector3 position{};
  int pointerId = kNoPointer;  // the pointer that acts as the mouse while it is down
  bool down = false;
  Ref<GameObject> pressed;
  bool processing = false;
};

// Main-thread record of what this frame handled.
struct FrameLog {
  std::vector<InputEvent> events;
  int frame = -1;
  uint64_t sequence = 0;
  // A new frame starts with an empty list, whether or not anything drained in between.
  std::vector<InputEvent>& Current() {
    if (frame != Time::frameCount()) {
      events.clear();
      frame = Time::frameCount();
    }
    return events;
  }
};

class InputModule;

// Nothing queued or pressed belongs to the next engine: all of it goes with this one.
struct InputState {
  Queue queue;
  MouseState mouse;
  FrameLog frameLog;
  Ref<InputModule> module;
};
InputState& state() { return EngineOwned<InputState>(); }
Queue& queue() { return state().queue; }
MouseState& mouse() { return state().mouse; }
FrameLog& frameLog() { return state().frameLog; }

// The per-frame drain; see Input.h for where it sits in the frame.
class InputModule final : public Behaviour {
 public:
  static constexpr int kExecutionOrder = Input::kInputExecutionOrder;
  void Update() override { Input::ProcessEvents(); }
};

void EnsureModule() {
  Ref<InputModule>& module = state().module;
  if (module || !Engine::exists()) return;
  GameObject* go = GameObject::Create("InputModule");
  go->set_hideFlags(HideFlags::DontSave);
  module = go->AddComponent<InputModule>();
}

GameObject* ObjectUnder(Vector2 screen) {
  const Camera* camera = Camera::main();
  if (!camera) return nullptr;
  const Vector3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
  Collider2D* hit = Physics2D::OverlapPoint({world.x, world.y});
  return hit ? hit->gameObject() : nullptr;
}

void Send(GameObject* target, void (IPointerHandler::*message)()) {
  // Snapshot first: a handler may add, remove or destroy components (its own object included).
  std::vector<Ref<Component>> receivers;
  for (const auto& c : target->components())
    if (dynamic_cast<IPointerHandler*>(c.get()) && !c->destroyed()) receivers.emplace_back(c.get());
  for (const auto& r : receivers) {
    Component* c = r.get();
    if (!c) continue;
    auto* handler = dynamic_cast<IPointerHandler*>(c);
    SafeCall(c, [&] { (handler->*message)(); });
  }
}

void Handle(const InputEvent& e) {
  MouseState& m = mouse();
  if (e.type == InputEventType::Scroll || e.type == InputEventType::Text ||
      e.type == InputEventType::Key)
    return;
  if (m.down && e.pointerId != m.pointerId) return;  // a second finger: not the mouse
  m.position = {e.position.x, e.position.y, 0};
  switch (e.type) {
    case InputEventType::PointerDown: {
      if (m.down) return;  // a repeated press of the acting pointer
      m.down = true;
      m.pointerId = e.pointerId;
      GameObject* hit = ObjectUnder(e.position);
      m.pressed = hit;
      if (hit) Send(hit, &IPointerHandler::OnMouseDown);
      break;
    }
    case InputEventType::PointerMove:
      if (GameObject* target = m.down ? m.pressed.get() : nullptr)
        Send(target, &IPointerHandler::OnMouseDrag);
      break;
    case InputEventType::PointerUp: {
      if (!m.down) return;
      // Released before the handlers run, so a handler sees the mouse up and may press again.
      const Ref<GameObject> target = m.pressed;
      m.down = false;
      m.pointerId = kNoPointer;
      m.pressed.reset();
      if (target) Send(target.get(), &IPointerHandler::OnMouseUp);
      if (target && ObjectUnder(e.position) == target.get())
        Send(target.get(), &IPointerHandler::OnMouseUpAsButton);
      break;
    }
    default: break;
  }
}
}  // namespace

void Input::Push(InputEvent event) {
  {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    q.events.push_back(std::move(event));
  }
  if (!Engine::exists()) return;
  if (std::this_thread::get_id() == Engine::instance().mainThread()) EnsureModule();
  else Engine::Post(&EnsureModule);
}

namespace {
InputEvent PointerEvent(InputEventType type, Vector2 position, int pointerId) {
  InputEvent e;
  e.type = type;
  e.position = position;
  e.pointerId = pointerId;
  return e;
}
}  // namespace

void Input::PushPointerDown(Vector2 p, int id) {
  Push(PointerEvent(InputEventType::PointerDown, p, id));
}
void Input::PushPointerMove(Vector2 p, int id) {
  Push(PointerEvent(InputEventType::PointerMove, p, id));
}
void Input::PushPointerUp(Vector2 p, int id) {
  Push(PointerEvent(InputEventType::PointerUp, p, id));
}
void Input::PushScroll(Vector2 p, Vector2 delta, int id) {
  InputEvent e = PointerEvent(InputEventType::Scroll, p, id);
  e.scrollDelta = delta;
  Push(std::move(e));
}
void Input::PushText(std::string utf8) {
  if (utf8.empty()) return;
  InputEvent e;
  e.type = InputEventType::Text;
  e.text = std::move(utf8);
  Push(std::move(e));
}
void Input::PushKey(KeyCode key) {
  if (key == KeyCode::None) return;
  InputEvent e;
  e.type = InputEventType::Key;
  e.key = key;
  Push(std::move(e));
}

void Input::ProcessEvents() {
  MouseState& m = mouse();
  if (m.processing) return;
  std::vector<InputEvent> events;
  {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    events.swap(q.events);
  }
  if (events.empty()) return;
  FrameLog& log = frameLog();
  std::vector<InputEvent>& handled = log.Current();
  m.processing = true;
  for (InputEvent& e : events) {
    e.sequence = ++log.sequence;
    Handle(e);
    handled.push_back(std::move(e));
  }
  m.processing = false;
}

const std::vector<InputEvent>& Input::frameEvents() { return frameLog().Current(); }

Vector3 Input::mousePosition() { return mouse().position; }
bool Input::mousePressed() { return mouse().down; }
GameObject* Input::pressedObject() { return mouse().pressed.get(); }

}  // namespace engine
