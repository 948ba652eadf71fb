#pragma once
// The layout system: elements report sizes, controllers set rects, the rebuilder runs them.
//
// A rebuild of a layout root runs four passes over its subtree:
//   1. CalculateLayoutInputHorizontal on every ILayoutElement, children before parents (a group's
//      preferred width sums its children's);
//   2. SetLayoutHorizontal on every ILayoutController, parents before children (self-controllers
//      such as ContentSizeFitter before groups on the same object);
//   3. and 4. the same for the vertical axis (heights may depend on widths just set: wrapped text).
// The walk descends only through objects that carry a layout group (children of a plain rect are
// not driven by anything, so they are not laid out).
//
// Dirtiness:
// - MarkLayoutForRebuild(rt) finds the layout root: the highest ancestor reached by walking up
//   while the parent carries an enabled layout group (rt itself when its parent has none) and
//   queues it. Queued roots are rebuilt once in the next canvas update (WillRender hook), parents
//   before children. Marks made while a rebuild runs are dropped (the rebuild is what moved
//   things).
// - Size changes of a rect, child list changes of a group, and property changes of layout
//   components mark automatically; a graphic whose preferred size changed calls SetLayoutDirty().
// - ForceRebuildLayoutImmediate(rt) rebuilds rt's subtree now (rt as root), whatever is queued.
// LayoutUtility reads an object's values: the highest layoutPriority among its enabled elements
// wins per property (ties: the largest value); negative values mean "not set"; the default is 0
// for min and preferred, 0 for flexible. Preferred is at least min.
#include <vector>

#include "engine/ui/RectTransform.h"

namespace engine {

// Where content sits in a box (layout groups' childAlignment, text alignment).
enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  // Negative: not set by this element.
  virtual float minWidth() const { return -1; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const { return -1; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};
// Drives the rects of its children.
class ILayoutGroup : public ILayoutController {};
// Drives its own rect.
class ILayoutSelfController : public ILayoutController {};

// An element that asks the groups above to leave it out.
class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform& rt, RectTransform::Axis axis);
  static float GetPreferredSize(const RectTransform& rt, RectTransform::Axis axis);
  static float GetFlexibleSize(const RectTransform& rt, RectTransform::Axis axis);
  static float GetMinWidth(const RectTransform& rt) {
    return GetMinSize(rt, RectTransform::Axis::Horizontal);
  }
  static float GetPreferredWidth(const RectTransform& rt) {
    return GetPreferredSize(rt, RectTransform::Axis::Horizontal);
  }
  static float GetFlexibleWidth(const RectTransform& rt) {
    return GetFlexibleSize(rt, RectTransform::Axis::Horizontal);
  }
  static float GetMinHeight(const RectTransform& rt) {
    return GetMinSize(rt, RectTransform::Axis::Vertical);
  }
  static float GetPreferredHeight(const RectTransform& rt) {
    return GetPreferredSize(rt, RectTransform::Axis::Vertical);
  }
  static float GetFlexibleHeight(const RectTransform& rt) {
    return GetFlexibleSize(rt, RectTransform::Axis::Vertical);
  }
};

class LayoutRebuilder {
 public:
  // A null rect is ignored.
  static void MarkLayoutForRebuild(RectTransform* rt);
  static void ForceRebuildLayoutImmediate(RectTransform* rt);
  // Rebuilds every queued root (the canvas update calls this).
  static void RebuildQueued();
  static bool isRebuilding();
  static bool IsQueued(const RectTransform* rt);
};

}  // namespace engine
