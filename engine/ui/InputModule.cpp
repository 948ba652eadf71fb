/*
 * Turns raw pointer and scroll events into enter, exit, down, up, click, drag, drop and scroll
 * calls on scene objects. Process finds or creates the pointer's record, raycasts, updates
 * hovering and then hands over to Press, Drag, Release or Scroll, which read the hit just stored.
 * The record carries state between events: the press target, the drag target, the hovered chain
 * and the last click. Handlers may destroy objects or change the record while it is in use, so
 * targets are kept as Ref and read again after calls.
 */
#include "engine/ui/InputModule.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
using Chain = std::vector<Ref<GameObject>>;

// `from` and its parents up to, not including, `stop`.
void CollectChain(GameObject* from, const GameObject* stop, Chain& out) {
  for (Transform* t = from ? from->transform() : nullptr; t && t->gameObject() != stop;
       t = t->parent())
    out.emplace_back(t->gameObject());
}

GameObject* CommonRoot(GameObject* a, GameObject* b) {
  // Walking up from a, the first ancestor also found above b is the lowest common one. Both
  // objects count as their own ancestors: moving from a panel to a button inside it gives the
  // panel, so nothing exits and only the chain below the panel is entered.
  for (Transform* x = a->transform(); x; x = x->parent())
    for (Transform* y = b->transform(); y; y = y->parent())
      if (x == y) return x->gameObject();
  return nullptr;
}

template <class T>
bool SameOrGone(const Ref<T>& guard, const T* raw) {
  // A null raw pointer had nothing to lose and passes; otherwise the guard must still resolve to
  // the same object.
  return raw == nullptr || guard.get() == raw;
}
}  // namespace

PointerEventData* PointerInputModule::Find(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : it->second.data.get();
}

PointerEventData& PointerInputModule::Get(int pointerId) {
  Pointer& p = pointers_[pointerId];
  if (!p.data) {
    p.data = std::make_unique<PointerEventData>(&owner_);
    p.data->pointerId = pointerId;
  }
  return *p.data;
}

void PointerInputModule::ForgetDestroyedHits(PointerEventData& d) {
  auto check = [](RaycastResult& r, PointerEventData::RaycastGuard& g) {
    const bool alive = SameOrGone(g.gameObject, r.gameObject) &&
                       SameOrGone(g.graphic, static_cast<const Graphic*>(r.graphic)) &&
                       SameOrGone(g.canvas, static_cast<const Canvas*>(r.canvas)) &&
                       SameOrGone(g.module, static_cast<const GraphicRaycaster*>(r.module));
    // A raycast result holds raw pointers, so losing one of the four objects clears the whole
    // result instead of leaving it half valid.
    if (!alive) {
      r = RaycastResult{};
      g = {};
    }
  };
  check(d.pointerCurrentRaycast, d.currentGuard_);
  check(d.pointerPressRaycast, d.pressGuard_);
}

void PointerInputModule::Raycast(PointerEventData& d) {
  owner_.RaycastAll(d, hits_);
  RaycastResult top;
  for (const RaycastResult& r : hits_)
    if (r.gameObject) {
      // The first hit with an object wins, so this relies on RaycastAll listing the topmost hit
      // first.
      top = r;
      break;
    }
  hits_.clear();
  d.pointerCurrentRaycast = top;
  d.currentGuard_ = {top.gameObject, top.graphic, top.canvas, top.module};
  d.enterCamera_ = top.module ? const_cast<Camera*>(top.module->eventCamera()) : nullptr;
}

void PointerInputModule::UpdateHover(PointerEventData& d, GameObject* newEnter) {
  GameObject* old = d.pointerEnter.get();
  // Two nulls do not return here: if the old target was destroyed, its parents may still be in
  // `hovered` and need their exit calls.
  if (old && old == newEnter) return;
  Chain exits;
  Chain enters;
  GameObject* common = nullptr;
  if (!old || !newEnter) {
    // Everything hovered goes (the old target may be gone while its parents are still entered).
    exits.swap(d.hovered);
  } else {
    common = CommonRoot(old, newEnter);
    CollectChain(old, common, exits);
    // Entries whose object is gone are dropped along with those about to exit.
    std::erase_if(d.hovered, [&](const Ref<GameObject>& h) {
      return !h || std::find(exits.begin(), exits.end(), h) != exits.end();
    });
  }
  CollectChain(newEnter, common, enters);
  // New entries go in front, which keeps the list ordered from the innermost object outwards. The
  // list is complete before the first handler runs.
  d.hovered.insert(d.hovered.begin(), enters.begin(), enters.end());
  for (const auto& go : exits)
    if (go) ExecuteEvents::Execute(go.get(), d, ExecuteEvents::pointerExitHandler);
  // Set between the two loops, so exit handlers still see the old target and enter handlers see
  // the new one.
  d.pointerEnter = newEnter;
  for (const auto& go : enters)
    if (go) ExecuteEvents::Execute(go.get(), d, ExecuteEvents::pointerEnterHandler);
}

void PointerInputModule::Process(const InputEvent& e) {
  const bool pointerEvent = e.type == InputEventType::PointerDown ||
                            e.type == InputEventType::PointerMove ||
                            e.type == InputEventType::PointerUp || e.type == InputEventType::Scroll;
  if (!pointerEvent) return;
  // Must be read before Get, which creates the record. A pointer's first event has no earlier
  // position and so gets a zero delta.
  const bool known = pointers_.count(e.pointerId) != 0;
  PointerEventData& d = Get(e.pointerId);
  pointers_[e.pointerId].lastEventFrame = Time::frameCount();
  d.Reset();
  d.delta = known ? e.position - d.position : Vector2{};
  d.position = e.position;
  // Runs before the raycast and the handlers, which both receive this record; the press result in
  // particular is not refreshed by Raycast.
  ForgetDestroyedHits(d);
  Raycast(d);
  UpdateHover(d, d.pointerCurrentRaycast.gameObject);
  switch (e.type) {
    case InputEventType::PointerDown:
      if (!d.pressed_) Press(d);
      break;
    case InputEventType::PointerMove:
      if (d.pressed_) Drag(d);
      break;
    case InputEventType::PointerUp:
      if (d.pressed_) Release(d, true);
      break;
    case InputEventType::Scroll: Scroll(d, e.scrollDelta); break;
    default: break;
  }
}

void PointerInputModule::RefreshIdlePointers() {
  const int frame = Time::frameCount();
  for (auto& [id, p] : pointers_) {
    // Pointers with an event in this frame were already raycast. The others are checked again
    // because objects can move, appear or vanish under a still pointer.
    if (p.lastEventFrame == frame) continue;
    PointerEventData& d = *p.data;
    d.Reset();
    d.delta = {};
    ForgetDestroyedHits(d);
    Raycast(d);
    UpdateHover(d, d.pointerCurrentRaycast.gameObject);
  }
}

void PointerInputModule::ReleaseAll() {
  for (auto& [id, p] : pointers_) {
    PointerEventData& d = *p.data;
    // The press ends before hovering does, so the press target gets its up call while still
    // hovered.
    if (d.pressed_) Release(d, false);
    UpdateHover(d, nullptr);
  }
}

void PointerInputModule::Press(PointerEventData& d) {
  d.pressed_ = true;
  d.eligibleForClick = true;
  d.delta = {};
  d.dragging = false;
  d.useDragThreshold = true;
  d.pressPosition = d.position;
  d.pointerPressRaycast = d.pointerCurrentRaycast;
  d.pressGuard_ = d.currentGuard_;
  d.pressCamera_ = d.enterCamera_;
  GameObject* hit = d.pointerCurrentRaycast.gameObject;

  // A press elsewhere ends the selection, unless it lands on the selected object's handler.
  if (GameObject* selected = owner_.currentSelectedGameObject())
    if (ExecuteEvents::GetEventHandler<ISelectHandler>(hit) != selected)
      owner_.SetSelectedGameObject(nullptr, d);

  GameObject* downTarget = ExecuteEvents::GetEventHandler<IPointerDownHandler>(hit);
  GameObject* target =
      downTarget ? downTarget : ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
  const float now = Time::unscaledTime();
  // lastPress is filled in when a press ends, in Release or when a drag takes over. Three quick
  // presses on one target count 1, 2, 3; a slow one or another target starts again at 1.
  if (target && target == d.lastPress.get() &&
      now - d.clickTime < PointerEventData::kMultiClickSeconds)
    ++d.clickCount;
  else d.clickCount = 1;
  d.clickTime = now;
  d.pointerPress = target;
  d.rawPointerPress = hit;
  d.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);

  if (downTarget) ExecuteEvents::Execute(downTarget, d, ExecuteEvents::pointerDownHandler);
  // Read back from the record because the down handler may have destroyed the drag target. The
  // handler called here can clear useDragThreshold, which was set to true above.
  if (GameObject* drag = d.pointerDrag.get())
    ExecuteEvents::Execute(drag, d, ExecuteEvents::initializePotentialDrag);
}

void PointerInputModule::Drag(PointerEventData& d) {
  GameObject* drag = d.pointerDrag.get();
  if (!drag || !d.IsPointerMoving()) return;
  if (!d.dragging) {
    const float threshold = static_cast<float>(owner_.pixelDragThreshold());
    const Vector2 moved = d.position - d.pressPosition;
    // Squared lengths avoid a square root. With a threshold of 10, a move of (6, 8) gives 36 + 64
    // = 100, which is not below 100, so the drag begins.
    if (d.useDragThreshold && moved.x * moved.x + moved.y * moved.y < threshold * threshold) return;
    d.dragging = true;
    d.eligibleForClick = false;
    ExecuteEvents::Execute(drag, d, ExecuteEvents::beginDragHandler);
    // A press target that does not drag loses the press now (a button inside a scroll view).
    if (GameObject* press = d.pointerPress.get(); press && press != d.pointerDrag.get()) {
      // The press leaves the record before the up call, so Release finds no press target and does
      // not send a second up.
      d.lastPress = d.pointerPress;
      d.pointerPress.reset();
      d.rawPointerPress.reset();
      ExecuteEvents::Execute(press, d, ExecuteEvents::pointerUpHandler);
    }
    // The begin-drag and up handlers may have destroyed or replaced the drag target.
    drag = d.pointerDrag.get();
    if (!drag) return;
  }
  ExecuteEvents::Execute(drag, d, ExecuteEvents::dragHandler);
}

void PointerInputModule::Release(PointerEventData& d, bool allowClick) {
  // Cleared before the handlers run, so a ReleaseAll called from one of them does not release this
  // pointer again.
  d.pressed_ = false;
  const Ref<GameObject> hit = d.pointerCurrentRaycast.gameObject;
  const Ref<GameObject> press = d.pointerPress;
  const Ref<GameObject> drag = d.pointerDrag;
  const bool dragged = d.dragging;
  // Decided before the up handler runs, so changes it makes to the record do not alter the
  // outcome. The press Ref is tested again afterwards in case that handler destroyed the target.
  const bool click = allowClick && press && d.eligibleForClick &&
                     ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit.get()) == press.get();

  if (press) ExecuteEvents::Execute(press.get(), d, ExecuteEvents::pointerUpHandler);
  if (click && press) ExecuteEvents::Execute(press.get(), d, ExecuteEvents::pointerClickHandler);
  else if (allowClick && dragged && drag)
    ExecuteEvents::ExecuteHierarchy(hit.get(), d, ExecuteEvents::dropHandler);

  d.eligibleForClick = false;
  if (press) d.lastPress = press;
  d.pointerPress.reset();
  d.rawPointerPress.reset();
  // The drop call has already gone out, and `dragging` and pointerDrag are still set while the
  // end-drag handler runs.
  if (dragged && drag) ExecuteEvents::Execute(drag.get(), d, ExecuteEvents::endDragHandler);
  d.dragging = false;
  d.pointerDrag.reset();
}

void PointerInputModule::Scroll(PointerEventData& d, Vector2 delta) {
  d.scrollDelta = delta;
  ExecuteEvents::ExecuteHierarchy(d.pointerCurrentRaycast.gameObject, d,
                                  ExecuteEvents::scrollHandler);
  d.scrollDelta = {};
}

}  // namespace engine
