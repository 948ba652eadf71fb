/*
 * Resolves a renderer's visibility, layer name, sorting group and fallback bounds from its object,
 * its ancestors and SortingLayer. Only the layer ID is stored, so names are converted on every
 * call.
 */
#include "engine/scene/Renderer.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/SortingLayer.h"

namespace engine {

bool Renderer::isVisible() const { return enabled_ && gameObject()->activeInHierarchy(); }

std::string Renderer::sortingLayerName() const { return SortingLayer::IDToName(sortingLayerID_); }
void Renderer::set_sortingLayerName(const std::string& name) {
  sortingLayerID_ = SortingLayer::NameToID(name);
}

// The walk starts at the renderer's own transform, so a group on the same object wins over one on
// an ancestor.
SortingGroup* Renderer::sortingGroup() const {
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* group = t->GetComponent<SortingGroup>()) return group;
  return nullptr;
}

Rect Renderer::bounds() const {
  const Vector3 p = transform()->position();
  return {p.x, p.y, 0, 0};
}

std::string SortingGroup::sortingLayerName() const {
  return SortingLayer::IDToName(sortingLayerID_);
}
void SortingGroup::set_sortingLayerName(const std::string& name) {
  sortingLayerID_ = SortingLayer::NameToID(name);
}

}  // namespace engine
