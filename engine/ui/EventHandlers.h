#pragma once
// UI event handler interfaces and their delivery (ExecuteEvents).
//
// Handlers:
// - A component receives an event by inheriting the handler interface (a Behaviour, usually a
//   UIBehaviour). Only enabled behaviours on active objects receive events.
// Delivery:
// - Execute<H>(go, data, fn) calls fn on every receiving H component of `go` (not its parents), in
//   component order, and returns true when there was at least one. fn is a member pointer of H
//   (ExecuteEvents::pointerClickHandler, or &IPointerClickHandler::OnPointerClick) or any callable
//   taking (H&, data). The receivers are fixed before the first call; one that is destroyed or
//   disabled by an earlier one is skipped. A handler's exception is logged with the component as
//   context and the others still run.
// - GetEventHandler<H>(go): the first object from `go` up to the root that has a receiving H.
//   ExecuteHierarchy<H>(go, data, fn) executes on that object and returns it (null when none).
//   This is how pointer events reach "the first handler up the hierarchy" of the object hit.
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class IEventSystemHandler {
 protected:
  ~IEventSystemHandler() = default;
};

class IPointerEnterHandler : public IEventSystemHandler {
 public:
  virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public IEventSystemHandler {
 public:
  virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public IEventSystemHandler {
 public:
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public IEventSystemHandler {
 public:
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
// Released on the object that took the press, with no drag in between.
class IPointerClickHandler : public IEventSystemHandler {
 public:
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
// Sent at the press to the drag target, before any drag begins (a scroll view stops its inertia).
class IInitializePotentialDragHandler : public IEventSystemHandler {
 public:
  virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public IEventSystemHandler {
 public:
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public IEventSystemHandler {
 public:
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public IEventSystemHandler {
 public:
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
// Sent up from the object under the pointer when a drag is released there.
class IDropHandler : public IEventSystemHandler {
 public:
  virtual void OnDrop(PointerEventData& eventData) = 0;
};
class IScrollHandler : public IEventSystemHandler {
 public:
  virtual void OnScroll(PointerEventData& eventData) = 0;
};
class ISelectHandler : public IEventSystemHandler {
 public:
  virtual void OnSelect(BaseEventData& eventData) = 0;
};
class IDeselectHandler : public IEventSystemHandler {
 public:
  virtual void OnDeselect(BaseEventData& eventData) = 0;
};
// Typed text and editing keys, sent to the selected object only.
class ITextInputHandler : public IEventSystemHandler {
 public:
  virtual void OnTextInput(TextEventData& eventData) = 0;
};

namespace ExecuteEvents {

inline constexpr auto pointerEnterHandler = &IPointerEnterHandler::OnPointerEnter;
inline constexpr auto pointerExitHandler = &IPointerExitHandler::OnPointerExit;
inline constexpr auto pointerDownHandler = &IPointerDownHandler::OnPointerDown;
inline constexpr auto pointerUpHandler = &IPointerUpHandler::OnPointerUp;
inline constexpr auto pointerClickHandler = &IPointerClickHandler::OnPointerClick;
inline constexpr auto initializePotentialDrag =
    &IInitializePotentialDragHandler::OnInitializePotentialDrag;
inline constexpr auto beginDragHandler = &IBeginDragHandler::OnBeginDrag;
inline constexpr auto dragHandler = &IDragHandler::OnDrag;
inline constexpr auto endDragHandler = &IEndDragHandler::OnEndDrag;
inline constexpr auto dropHandler = &IDropHandler::OnDrop;
inline constexpr auto scrollHandler = &IScrollHandler::OnScroll;
inline constexpr auto selectHandler = &ISelectHandler::OnSelect;
inline constexpr auto deselectHandler = &IDeselectHandler::OnDeselect;
inline constexpr auto textInputHandler = &ITextInputHandler::OnTextInput;

namespace detail {
// A component that receives events now: a behaviour, enabled, on an active object.
bool Receives(const Component* c);
// Scratch lists reused across (nested) deliveries, so delivering allocates nothing once warm.
class ReceiverList {
 public:
  ReceiverList();
  ~ReceiverList();
  ReceiverList(const ReceiverList&) = delete;
  ReceiverList& operator=(const ReceiverList&) = delete;
  std::vector<Ref<Component>>& items() { return *items_; }

 private:
  std::vector<Ref<Component>>* items_;
};
void LogHandlerException(Component* context);
}  // namespace detail

template <class H>
bool CanHandle(const GameObject* go) {
  if (!go) return false;
  for (const auto& c : go->components())
    if (dynamic_cast<H*>(c.get()) && detail::Receives(c.get())) return true;
  return false;
}

template <class H>
GameObject* GetEventHandler(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (CanHandle<H>(t->gameObject())) return t->gameObject();
  return nullptr;
}

namespace detail {
template <class H, class D, class F>
bool ExecuteOn(GameObject* target, D& data, F& fn) {
  if (!target) return false;
  ReceiverList receivers;
  auto& list = receivers.items();
  for (const auto& c : target->components())
    if (dynamic_cast<H*>(c.get()) && Receives(c.get())) list.emplace_back(c.get());
  for (const auto& r : list) {
    Component* c = r.get();
    if (!c || !Receives(c)) continue;
    try {
      std::invoke(fn, *dynamic_cast<H*>(c), data);
    } catch (...) {
      LogHandlerException(c);
    }
  }
  return !list.empty();
}
}  // namespace detail

template <class H, class D, class F>
  requires std::is_invocable_v<F&, H&, D&>
bool Execute(GameObject* target, D& data, F&& fn) {
  return detail::ExecuteOn<H>(target, data, fn);
}
// The handler type follows from the member: Execute(go, data, ExecuteEvents::pointerClickHandler).
template <class H, class D, class Arg>
  requires std::is_convertible_v<D&, Arg&>
bool Execute(GameObject* target, D& data, void (H::*fn)(Arg&)) {
  return detail::ExecuteOn<H>(target, data, fn);
}

template <class H, class D, class F>
  requires std::is_invocable_v<F&, H&, D&>
GameObject* ExecuteHierarchy(GameObject* root, D& data, F&& fn) {
  GameObject* handler = GetEventHandler<H>(root);
  if (handler) detail::ExecuteOn<H>(handler, data, fn);
  return handler;
}
template <class H, class D, class Arg>
  requires std::is_convertible_v<D&, Arg&>
GameObject* ExecuteHierarchy(GameObject* root, D& data, void (H::*fn)(Arg&)) {
  GameObject* handler = GetEventHandler<H>(root);
  if (handler) detail::ExecuteOn<H>(handler, data, fn);
  return handler;
}

}  // namespace ExecuteEvents
}  // namespace engine
