#pragma once
// Renderer: the base of every component that draws in the world (sprites, skeleton meshes,
// particles), and SortingGroup, which sorts a whole subtree as one.
//
// - Drawing order: the sorting layer's value first (SortingLayer), then `sortingOrder`, lower
//   first. A renderer under a SortingGroup sorts by the group's layer and order instead, and keeps
//   its own values for the order inside the group.
// - `enabled` is the renderer's own switch; it draws only while enabled and its object is active
//   in the hierarchy (`isVisible`).
// - bounds(): the world-space axis-aligned box of what it draws; the base gives an empty box at
//   the object's position. Derived renderers override it.
// - kind(): which renderer this is, so that collectors can pick mesh-like ones without casts.
// Main thread only.
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class SortingGroup;

class Renderer : public Component {
 public:
  enum class Kind { Sprite, Mesh, SkinnedMesh, Particle, Other };

  virtual Kind kind() const { return Kind::Other; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool value) { enabled_ = value; }
  bool isVisible() const;

  int sortingLayerID() const { return sortingLayerID_; }
  void set_sortingLayerID(int id) { sortingLayerID_ = id; }
  std::string sortingLayerName() const;
  void set_sortingLayerName(const std::string& name);
  int sortingOrder() const { return sortingOrder_; }
  void set_sortingOrder(int order) { sortingOrder_ = order; }

  // The nearest SortingGroup on this object or above, or null.
  SortingGroup* sortingGroup() const;

  virtual Rect bounds() const;

 protected:
  Renderer() = default;

 private:
  bool enabled_ = true;
  int sortingLayerID_ = 0;
  int sortingOrder_ = 0;
};

class SortingGroup : public Behaviour {
 public:
  int sortingLayerID() const { return sortingLayerID_; }
  void set_sortingLayerID(int id) { sortingLayerID_ = id; }
  std::string sortingLayerName() const;
  void set_sortingLayerName(const std::string& name);
  int sortingOrder() const { return sortingOrder_; }
  void set_sortingOrder(int order) { sortingOrder_ = order; }

 private:
  int sortingLayerID_ = 0;
  int sortingOrder_ = 0;
};

// The fields every renderer type carries in templates; call it on a renderer's registration.
template <class Builder>
Builder& RendererFields(Builder& builder) {
  return builder.Property("m_Enabled", &Renderer::enabled, &Renderer::set_enabled)
      .Property("m_SortingLayerID", &Renderer::sortingLayerID, &Renderer::set_sortingLayerID)
      .Property("m_SortingOrder", &Renderer::sortingOrder, &Renderer::set_sortingOrder);
}

}  // namespace engine
