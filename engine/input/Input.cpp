#include "engine/input/Input.h"

#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/EngineInternal.h"
#include "engine/input/Camera.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2D.h"

namespace engine {

namespace {
struct PointerEvent {
  PointerEventType type;
  Vector2 position;
  int pointerId;
};

struct Queue {
  std::mutex mutex;
  std::vector<PointerEvent> events;
};
Queue& queue() {
  static Queue q;
  return q;
}

// Main-thread state of the acting pointer.
constexpr int kNoPointer = -1;
struct MouseState {
  Vector3 position{};
  int pointerId = kNoPointer;  // the pointer that acts as the mouse while it is down
  bool down = false;
  Ref<GameObject> pressed;
  bool processing = false;
};
MouseState& mouse() {
  static MouseState m;
  return m;
}

// The per-frame drain; see Input.h for where it sits in the frame.
class InputModule final : public Behaviour {
 public:
  static constexpr int kExecutionOrder = Input::kInputExecutionOrder;
  void Update() override { Input::ProcessEvents(); }
  // The engine is going away (or someone removed the module): nothing queued or pressed belongs
  // to the next one.
  void OnDestroy() override {
    {
      auto& q = queue();
      std::lock_guard lock(q.mutex);
      q.events.clear();
    }
    mouse() = MouseState{};
  }
};
Ref<InputModule> g_module;

void EnsureModule() {
  if (g_module || !Engine::exists()) return;
  GameObject* go = GameObject::Create("InputModule");
  go->set_hideFlags(HideFlags::DontSave);
  g_module = go->AddComponent<InputModule>();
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

void Handle(const PointerEvent& e) {
  MouseState& m = mouse();
  if (m.down && e.pointerId != m.pointerId) return;  // a second finger: not the mouse
  m.position = {e.position.x, e.position.y, 0};
  switch (e.type) {
    case PointerEventType::Down: {
      if (m.down) return;  // a repeated press of the acting pointer
      m.down = true;
      m.pointerId = e.pointerId;
      GameObject* hit = ObjectUnder(e.position);
      m.pressed = hit;
      if (hit) Send(hit, &IPointerHandler::OnMouseDown);
      break;
    }
    case PointerEventType::Move:
      if (GameObject* target = m.down ? m.pressed.get() : nullptr) Send(target, &IPointerHandler::OnMouseDrag);
      break;
    case PointerEventType::Up: {
      if (!m.down) return;
      // Released before the handlers run, so a handler sees the mouse up and may press again.
      const Ref<GameObject> target = m.pressed;
      m.down = false;
      m.pointerId = kNoPointer;
      m.pressed.reset();
      if (target) Send(target.get(), &IPointerHandler::OnMouseUp);
      if (target && ObjectUnder(e.position) == target.get()) Send(target.get(), &IPointerHandler::OnMouseUpAsButton);
      break;
    }
  }
}
}  // namespace

void Input::Push(PointerEventType type, Vector2 screenPosition, int pointerId) {
  {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    q.events.push_back({type, screenPosition, pointerId});
  }
  if (!Engine::exists()) return;
  if (std::this_thread::get_id() == Engine::instance().mainThread()) EnsureModule();
  else Engine::Post(&EnsureModule);
}

void Input::PushPointerDown(Vector2 p, int id) { Push(PointerEventType::Down, p, id); }
void Input::PushPointerMove(Vector2 p, int id) { Push(PointerEventType::Move, p, id); }
void Input::PushPointerUp(Vector2 p, int id) { Push(PointerEventType::Up, p, id); }

void Input::ProcessEvents() {
  MouseState& m = mouse();
  if (m.processing) return;
  std::vector<PointerEvent> events;
  {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    events.swap(q.events);
  }
  m.processing = true;
  for (const PointerEvent& e : events) Handle(e);
  m.processing = false;
}

Vector3 Input::mousePosition() { return mouse().position; }
bool Input::mousePressed() { return mouse().down; }
GameObject* Input::pressedObject() { return mouse().pressed.get(); }

}  // namespace engine
