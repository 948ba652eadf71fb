#pragma once
// UITemplate<T>: a widget that wraps one engine UI component of type T (a button, a canvas group, a
// layout group, ...).
//
// - baseUI(): the stored T while it is set and alive; otherwise T on this object, looked up now and
//   stored. Nothing is added: on an object without T it reads null, and a T added later is found
//   by the next read.
// - set_baseUI stores the value as it is (null included).
// - MenuInit (authoring only): adds a new T, stores it, then OnMenuInit(data).
#include <any>

#include "QZUIFramework/widgets/UIBase.h"
#include "engine/core/Object.h"

namespace QZ::Framework {

template <class T>
class UITemplate : public UIBase {
 public:
  T* baseUI() {
    if (T* t = _baseUI.get()) return t;
    T* found = GetComponent<T>();
    _baseUI = found;
    return found;
  }
  void set_baseUI(T* value) { _baseUI = value; }

  void MenuInit(const std::any& data) override {
    _baseUI = gameObject()->template AddComponent<T>();
    OnMenuInit(data);
  }

 protected:
  engine::Ref<T> _baseUI;
};

}  // namespace QZ::Framework
