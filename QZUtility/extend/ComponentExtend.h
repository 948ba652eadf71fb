#pragma once
// Component conveniences: add to, or fetch from, the component's own scene object.
//
// - A missing component (null or already destroyed) is a bad argument: "参数错误" is logged through
//   Common::LogError and the result is null.
#include "QZUtility/log/Common.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

class ComponentExtend {
 public:
  // A new T on the component's object, even when one is there already.
  template <class T>
  static T* AddComponent(engine::Component* component) {
    if (!Valid(component)) return nullptr;
    return component->gameObject()->AddComponent<T>();
  }

  // The component's object's live T, or a newly added one.
  template <class T>
  static T* GetOrAddComponent(engine::Component* component) {
    if (!Valid(component)) return nullptr;
    if (T* existing = component->gameObject()->GetComponent<T>()) return existing;
    return component->gameObject()->AddComponent<T>();
  }

 private:
  static bool Valid(const engine::Component* component) {
    if (component && !component->destroyed()) return true;
    Common::LogError("参数错误");
    return false;
  }
};

}  // namespace QZ::Framework
