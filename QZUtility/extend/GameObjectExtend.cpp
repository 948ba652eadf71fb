#include "QZUtility/extend/GameObjectExtend.h"

#include <vector>

namespace QZ::Framework {

engine::GameObject* GameObjectExtend::Find(engine::GameObject* containerObject,
                                           std::string_view findName) {
  if (!containerObject || containerObject->destroyed() || findName.empty()) {
    Common::LogError("参数错误");
    return nullptr;
  }
  // Children are pushed last-first so the first child is popped (and compared) first.
  std::vector<engine::GameObject*> stack;
  auto pushChildren = [&stack](const engine::GameObject* parent) {
    const auto& children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
  };
  pushChildren(containerObject);
  while (!stack.empty()) {
    engine::GameObject* go = stack.back();
    stack.pop_back();
    if (go->name() == findName) return go;
    pushChildren(go);
  }
  return nullptr;
}

}  // namespace QZ::Framework
