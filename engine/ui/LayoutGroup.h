#pragma once
// Layout groups: place the active children of their object (children whose layout ignorer says
// ignoreLayout are left alone).
//
// Horizontal / vertical groups (along = the group's axis, across = the other):
// - Input: min/preferred along = padding + sum of children's + spacing * (n - 1); across = padding +
//   max of children's. Flexible = sum (along) / max (across) of children's flexible sizes.
//   A child's sizes are its LayoutUtility values when childControl is on for that axis, else its
//   current rect size (min = preferred = rect size, flexible 0). childForceExpand makes every
//   child's flexible at least 1 for that axis.
// - Placement along: each child gets its preferred size; space beyond the total preferred is
//   shared by flexible sizes (when any child is flexible); if the rect is smaller than preferred,
//   sizes are interpolated between min and preferred. Leftover space (no flexibility) is placed by
//   childAlignment. Across: a controlled child fills the inner height (if flexible) or gets its
//   preferred size capped to the inner height; others keep their size; both aligned by
//   childAlignment.
// - Vertical groups stack from the top down.
// - Children placed by a group have anchors and pivot forced to the top-left of the parent
//   (anchorMin = anchorMax = (0, 1)); their pivot is kept.
// Grid:
// - Cells of cellSize with spacing, filled from startCorner along startAxis; constraint Flexible
//   fits as many columns (startAxis Horizontal) or rows (Vertical) as the inner width or height
//   takes; FixedColumnCount / FixedRowCount fix one count from constraintCount. The grid block is
//   placed by childAlignment. Preferred size = padding + the block of cells for the child count.
#include "engine/core/Math.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  constexpr int horizontal() const { return left + right; }
  constexpr int vertical() const { return top + bottom; }
  friend constexpr bool operator==(RectOffset, RectOffset) = default;
};

class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
 public:
  RectOffset padding() const { return m_Padding; }
  void set_padding(RectOffset p);
  TextAnchor childAlignment() const { return m_ChildAlignment; }
  void set_childAlignment(TextAnchor a);

  float minWidth() const override { return totalMin_[0]; }
  float preferredWidth() const override { return totalPreferred_[0]; }
  float flexibleWidth() const override { return totalFlexible_[0]; }
  float minHeight() const override { return totalMin_[1]; }
  float preferredHeight() const override { return totalPreferred_[1]; }
  float flexibleHeight() const override { return totalFlexible_[1]; }
  void CalculateLayoutInputHorizontal() override;

  // Queues this group's layout for rebuild.
  void SetDirty();

  void OnEnable() override;
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override;
  void OnTransformChildrenChanged() override;

  // Authored fields.
  RectOffset m_Padding;
  TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;

 protected:
  // The children this group lays out (rebuilt in CalculateLayoutInputHorizontal).
  const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }
  void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
  // Places `child` along `axis` at `pos` from the parent's top/left inner edge, sized `size`.
  void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
  void SetChildAlongAxis(RectTransform* child, int axis, float pos);
  // Offset of a block of `requiredSpaceWithoutPadding` along `axis` per childAlignment.
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  float GetAlignmentOnAxis(int axis) const;
  float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
  float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
  float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }

 private:
  std::vector<RectTransform*> rectChildren_;
  float totalMin_[2] = {0, 0};
  float totalPreferred_[2] = {0, 0};
  float totalFlexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing() const { return m_Spacing; }
  void set_spacing(float s);
  bool childForceExpandWidth() const { return m_ChildForceExpandWidth; }
  void set_childForceExpandWidth(bool v);
  bool childForceExpandHeight() const { return m_ChildForceExpandHeight; }
  void set_childForceExpandHeight(bool v);
  bool childControlWidth() const { return m_ChildControlWidth; }
  void set_childControlWidth(bool v);
  bool childControlHeight() const { return m_ChildControlHeight; }
  void set_childControlHeight(bool v);

  // Authored fields.
  float m_Spacing = 0;
  bool m_ChildForceExpandWidth = true;
  bool m_ChildForceExpandHeight = true;
  bool m_ChildControlWidth = true;
  bool m_ChildControlHeight = true;

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  Corner startCorner() const { return m_StartCorner; }
  void set_startCorner(Corner c);
  Axis startAxis() const { return m_StartAxis; }
  void set_startAxis(Axis a);
  Vector2 cellSize() const { return m_CellSize; }
  void set_cellSize(Vector2 s);
  Vector2 spacing() const { return m_Spacing; }
  void set_spacing(Vector2 s);
  Constraint constraint() const { return m_Constraint; }
  void set_constraint(Constraint c);
  int constraintCount() const { return m_ConstraintCount; }
  void set_constraintCount(int n);  // at least 1

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

  // Authored fields.
  Corner m_StartCorner = Corner::UpperLeft;
  Axis m_StartAxis = Axis::Horizontal;
  Vector2 m_CellSize{100, 100};
  Vector2 m_Spacing{};
  Constraint m_Constraint = Constraint::Flexible;
  int m_ConstraintCount = 2;

 private:
  void SetCellsAlongAxis(int axis);
};

}  // namespace engine
