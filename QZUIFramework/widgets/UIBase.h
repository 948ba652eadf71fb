#pragma once
// UIBase: the base of every framework widget, and the rule for "is a script callback set".
//
// Script callbacks
// - Widgets keep script callbacks as engine::Delegate values and call them synchronously on the
//   main thread. The Lua binding turns a Lua nil into the delegate's own no-op
//   (engine::Delegate<Sig>::NoOp()).
// - IsCallbackSet(d) is the framework's "when set": false for an empty delegate, for one whose
//   bound object is gone, and for the no-op. Code that raises an optional callback tests it with
//   this, never with `if (d)`.
//
// UIBase
// - MenuInit / OnMenuInit: the default set-up the authoring tool runs on a widget freshly made from
//   its menu; nothing calls them at run time. Both do nothing here; UITemplate overrides MenuInit,
//   concrete widgets OnMenuInit.
// - GetChildByName: Transform::Find below this object (a name, or a path of direct children).
//   GetChildComponent<T>: T on that child; null when the child or the component is missing.
// - size / position: the rect transform's sizeDelta / anchoredPosition; zero (and writes ignored)
//   on an object made with a plain transform.
#include <any>
#include <string_view>

#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace QZ::Framework {

template <class Sig>
bool IsCallbackSet(const engine::Delegate<Sig>& d) {
  return d.alive() && !d.IsNoOp();
}

class UIBase : public engine::Behaviour {
 public:
  virtual void MenuInit(const std::any& data) { (void)data; }
  virtual void OnMenuInit(const std::any& data) { (void)data; }

  engine::Transform* GetChildByName(std::string_view name) const;
  template <class T>
  T* GetChildComponent(std::string_view childname) const {
    engine::Transform* child = GetChildByName(childname);
    return child ? child->gameObject()->GetComponent<T>() : nullptr;
  }

  engine::RectTransform* rectTransform() const;
  engine::Vector2 size() const;
  void set_size(engine::Vector2 value);
  engine::Vector2 position() const;
  void set_position(engine::Vector2 value);
};

}  // namespace QZ::Framework
