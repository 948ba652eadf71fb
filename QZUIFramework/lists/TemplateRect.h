#pragma once
// The rect size of an item template that is not in the scene: its root's size delta as authored
// (a root has no parent rect, so its size is its size delta). Zero for a missing template or a
// root without a rect transform.
#include "engine/assets/Template.h"
#include "engine/core/Math.h"

namespace QZ::Framework::ScrollList {

inline engine::Vector2 TemplateRectSize(const engine::Template* prefab) {
  if (!prefab || !prefab->data() || prefab->data()->objects.empty()) return {};
  const engine::TemplateObject& root = prefab->data()->objects.front();
  if (root.components.empty()) return {};
  const engine::Json& fields = root.components.front().fields;
  const auto it = fields.find("m_SizeDelta");
  if (it == fields.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
      !(*it)[1].is_number())
    return {};
  return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

}  // namespace QZ::Framework::ScrollList
