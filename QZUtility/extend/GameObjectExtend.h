#pragma once
// Scene-object conveniences.
//
// - A missing object (null or already destroyed) is a bad argument: "参数错误" is logged through
//   Common::LogError and the result is null.
// - Returned pointers are valid within the current call chain; keep a Ref across frames.
#include <string_view>

#include "QZUtility/log/Common.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

class GameObjectExtend {
 public:
  // The object's live component of type T, or a newly added one (its Awake and OnEnable run inside
  // this call when the object is active).
  template <class T>
  static T* GetOrAddComponent(engine::GameObject* gameObject) {
    if (!gameObject || gameObject->destroyed()) {
      Common::LogError("参数错误");
      return nullptr;
    }
    if (T* existing = gameObject->GetComponent<T>()) return existing;
    return gameObject->AddComponent<T>();
  }

  // The first object below `containerObject` named exactly `findName`, or null: depth first, pre
  // order (each child's name is compared before its own subtree is searched), children in sibling
  // order, the container itself excluded. Inactive objects are searched too. Iterative, so any
  // depth is safe. A missing container or an empty name logs "参数错误".
  static engine::GameObject* Find(engine::GameObject* containerObject, std::string_view findName);
};

}  // namespace QZ::Framework
