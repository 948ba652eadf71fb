/*
 * Gives widgets access to their transform that tolerates a missing one: lookups return null, reads
 * give zero and writes do nothing.
 */
#include "QZUIFramework/widgets/UIBase.h"

namespace QZ::Framework {

engine::Transform* UIBase::GetChildByName(std::string_view name) const {
  engine::Transform* t = transform();
  return t ? t->Find(name) : nullptr;
}

engine::RectTransform* UIBase::rectTransform() const {
  // Looked up on every call and not cached; the size and position accessors below rely on null
  // here to detect a plain transform.
  return engine::RectTransform::Of(transform());
}

engine::Vector2 UIBase::size() const {
  const engine::RectTransform* rt = rectTransform();
  return rt ? rt->sizeDelta() : engine::Vector2{};
}

void UIBase::set_size(engine::Vector2 value) {
  if (engine::RectTransform* rt = rectTransform()) rt->set_sizeDelta(value);
}

engine::Vector2 UIBase::position() const {
  const engine::RectTransform* rt = rectTransform();
  return rt ? rt->anchoredPosition() : engine::Vector2{};
}

void UIBase::set_position(engine::Vector2 value) {
  if (engine::RectTransform* rt = rectTransform()) rt->set_anchoredPosition(value);
}

}  // namespace QZ::Framework
