#pragma once
// RectTransform: the transform of UI objects, a rectangle placed relative to its parent's rectangle.
//
// Making a UI object:
// - `RectTransform::CreateUIObject(name, parent)` (same as `GameObject::CreateWith<RectTransform>`).
//   A game object has exactly one transform, chosen at creation; AddComponent<RectTransform>() on a
//   plain object is not a way to get one. Templates name the transform kind "RectTransform".
// - `RectTransform::Of(go)` is the object's rect transform, or null for plain transforms.
//
// Anchor maths (all in the parent rect's space; a parent without a rect counts as a zero rect):
//   anchor box   = parent.rect.min + parent.rect.size * [anchorMin, anchorMax]
//   own size     = anchor box size + sizeDelta
//   pivot point  = lerp(anchor box min, anchor box max, pivot) + anchoredPosition  (= localPosition.xy)
//   offsetMin/offsetMax = own min/max corner minus anchor box min/max
//   rect()       = {-pivot * size, size}: local to the pivot, before the object's scale.
// - The local position is kept in step (a parent's resize moves and resizes its children at once),
//   so Transform::position/TransformPoint are always current. set_localPosition on a rect transform
//   moves anchoredPosition (x, y) and the z with it.
// - SetParent(p) keeps the world position (the anchored position is measured against p);
//   SetParent(p, false) keeps the anchored position, size delta and anchors (the rect is placed
//   anew in p). A new UI object starts at its anchors (anchored position 0).
// - Any change of size or position marks drawing dirty; a size change also tells the UI components
//   on the object (layout groups, fitters, graphics) and marks the layout for rebuild.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

class Camera;
class Canvas;
class CanvasGroup;
class Graphic;
class GraphicRaycaster;
class Mask;
class RectMask2D;
class ILayoutElement;
class ILayoutController;
class ILayoutIgnorer;
class RectTransform;
namespace ui_detail {
struct CacheBuilder;
}

// Base of the UI components (graphics, canvases, layout components, fitters).
// - OnEnable registers the component with its object's rect transform so the layout system finds
//   its interfaces without a cast per frame; OnDisable unregisters. A class that overrides
//   OnEnable/OnDisable must call the base's (Graphic::OnEnable(), UIBehaviour::OnDisable(), ...).
// - The On... notifications below run on enabled components only.
class UIBehaviour : public Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
  // The object's rect transform; null when the object was made with a plain transform.
  RectTransform* rectTransform() const;

  // The own rect changed size (not just position).
  virtual void OnRectTransformDimensionsChange() {}
  // This object's parent changed.
  virtual void OnTransformParentChanged() {}
  // A child was added, removed, reordered or (de)activated.
  virtual void OnTransformChildrenChanged() {}
};

// Final: RectTransform::Of tells rect transforms apart by exact type, without a dynamic_cast.
class RectTransform final : public Transform {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

  static GameObject* CreateUIObject(std::string name, Transform* parent = nullptr);
  static RectTransform* Of(GameObject* go);
  static RectTransform* Of(Transform* t);
  // The object's rect transform, replacing its plain transform when it has one
  // (GameObject::ReplaceTransform: local position, rotation, scale and place in the hierarchy
  // kept; anchors, pivot and size the defaults). Null for a null or destroyed object.
  static RectTransform* Upgrade(GameObject* go);

  Vector2 anchorMin() const { return anchorMin_; }
  void set_anchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void set_anchorMax(Vector2 v);
  Vector2 pivot() const { return pivot_; }
  // Keeps the anchored position (the rect moves around the new pivot).
  void set_pivot(Vector2 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void set_sizeDelta(Vector2 v);
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void set_anchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const {
    return {anchoredPosition_.x, anchoredPosition_.y, localPosition().z};
  }
  void set_anchoredPosition3D(Vector3 v);
  Vector2 offsetMin() const;
  void set_offsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void set_offsetMax(Vector2 v);

  Rect rect() const { return rect_; }
  // Corners bottom-left, top-left, top-right, bottom-right; local: in the rect's own space.
  void GetLocalCorners(Vector3 out[4]) const;
  void GetWorldCorners(Vector3 out[4]) const;
  // Sets the size along one axis, keeping the anchors (sizeDelta absorbs the difference).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the rect to one parent edge, `inset` from it, `size` long along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // The parent's rect (zero when the parent is not a rect transform).
  Rect parentRect() const;

  // UI components enabled on this object, by interface (maintained by UIBehaviour).
  const std::vector<UIBehaviour*>& uiComponents() const { return uiComponents_; }
  const std::vector<ILayoutElement*>& layoutElements() const { return layoutElements_; }
  const std::vector<ILayoutController*>& layoutControllers() const { return layoutControllers_; }
  // True when an enabled ILayoutIgnorer on this object says ignoreLayout.
  bool ignoresLayout() const;
  // True when an enabled layout group sits on this object.
  bool hasLayoutGroup() const { return layoutGroups_ > 0; }
  // The enabled component of each kind on this object (null when none; the first enabled wins).
  Graphic* graphicComponent() const { return graphic_; }
  Canvas* canvasComponent() const { return canvas_; }
  // The parent as a rect transform (null when the parent is plain or missing).
  RectTransform* parentRectTransform() const { return parentRT_; }

 protected:
  void OnTransformChanged() override;
  void OnParentChanged() override;
  void OnChildrenChanged() override;

 private:
  friend class UIBehaviour;
  friend class LayoutGroup;
  friend struct ui_detail::CacheBuilder;
  // Places the rect along one axis from the parent's top-left corner, as layout groups do:
  // anchors on that axis to the parent's left/top, `size` when >= 0. One recalculation.
  void SetLayoutAlongAxis(int axis, float pos, float size);
  // Recomputes rect and local position from the parent; tells children when the size changed.
  void Recalculate();
  void SetDrivenLocalPosition(Vector2 xy);
  // Where the pivot sits with anchoredPosition 0, in the parent's space.
  Vector2 AnchorReference() const;
  void Register(UIBehaviour* b);
  void Unregister(UIBehaviour* b);

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  Vector2 anchoredPosition_{};
  Rect rect_{-50, -50, 100, 100};
  bool settingPosition_ = false;
  bool measureAfterReparent_ = false;
  std::vector<UIBehaviour*> uiComponents_;
  std::vector<ILayoutElement*> layoutElements_;
  std::vector<ILayoutController*> layoutControllers_;
  std::vector<ILayoutIgnorer*> layoutIgnorers_;
  int layoutGroups_ = 0;
  RectTransform* parentRT_ = nullptr;
  Graphic* graphic_ = nullptr;
  Canvas* canvas_ = nullptr;
  CanvasGroup* canvasGroup_ = nullptr;
  Mask* mask_ = nullptr;
  RectMask2D* rectMask_ = nullptr;
  GraphicRaycaster* raycaster_ = nullptr;
  bool layoutQueued_ = false;
  friend class LayoutRebuilder;
};

// True when the screen point falls inside the rect (its plane seen through `cam`; null cam: the
// screen is the world's xy plane, as for overlay canvases).
bool RectangleContainsScreenPoint(const RectTransform& rt, Vector2 screen, const Camera* cam);
// The screen point in the rect's local space (relative to its pivot); false when the rect's plane
// is edge-on to the view (local is left unchanged).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vector2 screen, const Camera* cam,
                                        Vector2& local);
// The screen point on the rect's plane in world space; false when edge-on.
bool ScreenPointToWorldPointInRectangle(const RectTransform& rt, Vector2 screen, const Camera* cam,
                                        Vector3& world);
// The world point as a screen point (null cam: world xy is screen pixels).
Vector2 WorldToScreenPoint(const Camera* cam, Vector3 world);

}  // namespace engine
