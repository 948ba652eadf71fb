/*
 * Measures and places the children of row, column and grid groups, one axis at a time. The
 * horizontal input pass collects the children, and every later pass reuses that list, so it has to
 * run first. Each input pass stores padded totals for its axis, which the groups above read as
 * this object's sizes. Row and column groups read the same totals back when they share out their
 * final rect, while the grid works from its cell size and counts. Changes to properties, rect or
 * children only queue a rebuild; nothing moves until the rebuilder runs the passes.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

namespace {
// Throughout these groups axis 0 is horizontal (width) and axis 1 is vertical (height).
float SizeOn(const RectTransform& rt, int axis) {
  return axis == 0 ? rt.rect().width : rt.rect().height;
}
float Padding(const RectOffset& p, int axis) {
  return static_cast<float>(axis == 0 ? p.horizontal() : p.vertical());
}
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// LayoutGroup
// ---------------------------------------------------------------------------------------------
void LayoutGroup::set_padding(RectOffset p) {
  if (p == m_Padding) return;
  m_Padding = p;
  SetDirty();
}

void LayoutGroup::set_childAlignment(TextAnchor a) {
  if (a == m_ChildAlignment) return;
  m_ChildAlignment = a;
  SetDirty();
}

// The only place the child list is filled. The pointers are not owned, and the list stays as it is
// until the next horizontal input pass, even if children are added or hidden in between. Without a
// rect of its own the group ends up with an empty list.
void LayoutGroup::CalculateLayoutInputHorizontal() {
  rectChildren_.clear();
  const RectTransform* self = rectTransform();
  if (!self) return;
  for (const auto& child : self->gameObject()->children()) {
    RectTransform* rt = RectTransform::Of(child->transform());
    if (!rt || !child->activeInHierarchy() || rt->ignoresLayout()) continue;
    rectChildren_.push_back(rt);
  }
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
  // Index 0 is horizontal, 1 vertical. The values include padding, which code that reads them back
  // has to allow for.
  totalMin_[axis] = min;
  totalPreferred_[axis] = preferred;
  totalFlexible_[axis] = flexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
  if (child) child->SetLayoutAlongAxis(axis, pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) {
  // The -1 stands in for a size: this overload is for children whose size the group does not
  // control.
  if (child) child->SetLayoutAlongAxis(axis, pos, -1);
}

// TextAnchor counts row by row in a 3 by 3 table, so the remainder gives the column and the
// quotient the row, each turned into 0, 0.5 or 1. MiddleRight is 5: 5 % 3 = 2 gives 1
// horizontally, 5 / 3 = 1 gives 0.5 vertically.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  const int a = static_cast<int>(m_ChildAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Takes the block size without padding and adds the padding itself. With width 200, padding 10 on
// both sides, a block of 100 and centre alignment, the surplus is 200 - 120 = 80 and the offset 10
// + 40 = 50. A block that is too large gives a negative surplus, so centred content spills over
// both edges while upper-left content stays at the padding.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  const RectTransform* self = rectTransform();
  const float required = requiredSpaceWithoutPadding + Padding(m_Padding, axis);
  const float available = self ? SizeOn(*self, axis) : 0;
  const float surplus = available - required;
  return static_cast<float>(axis == 0 ? m_Padding.left : m_Padding.top) +
         surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetDirty() {
  if (RectTransform* rt = rectTransform(); rt && isActiveAndEnabled())
    LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutGroup::OnEnable() {
  UIBehaviour::OnEnable();
  SetDirty();
}

// Drops the child pointers so none are held while the group is off, and marks directly because
// SetDirty() ignores a disabled component.
void LayoutGroup::OnDisable() {
  rectChildren_.clear();
  UIBehaviour::OnDisable();
  // The group above (if any) must re-measure without this one's sizes.
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// A group above that resizes this rect during a rebuild can also land here; the rebuilder drops
// marks made then, so layout does not requeue itself.
void LayoutGroup::OnRectTransformDimensionsChange() { SetDirty(); }
void LayoutGroup::OnTransformChildrenChanged() { SetDirty(); }

// ---------------------------------------------------------------------------------------------
// HorizontalOrVerticalLayoutGroup
// ---------------------------------------------------------------------------------------------
void HorizontalOrVerticalLayoutGroup::set_spacing(float s) {
  if (s == m_Spacing) return;
  m_Spacing = s;
  SetDirty();
}
void HorizontalOrVerticalLayoutGroup::set_childForceExpandWidth(bool v) {
  if (v == m_ChildForceExpandWidth) return;
  m_ChildForceExpandWidth = v;
  SetDirty();
}
void HorizontalOrVerticalLayoutGroup::set_childForceExpandHeight(bool v) {
  if (v == m_ChildForceExpandHeight) return;
  m_ChildForceExpandHeight = v;
  SetDirty();
}
void HorizontalOrVerticalLayoutGroup::set_childControlWidth(bool v) {
  if (v == m_ChildControlWidth) return;
  m_ChildControlWidth = v;
  SetDirty();
}
void HorizontalOrVerticalLayoutGroup::set_childControlHeight(bool v) {
  if (v == m_ChildControlHeight) return;
  m_ChildControlHeight = v;
  SetDirty();
}

namespace {
struct ChildSizes {
  float min, preferred, flexible;
};

// An uncontrolled child reports its current rect size as both min and preferred, so shrinking
// cannot affect it. Force expand still applies to it: its cell may grow while the child keeps its
// size and is aligned inside the cell.
ChildSizes GetChildSizes(const RectTransform& child, int axis, bool controlSize, bool forceExpand) {
  ChildSizes s;
  if (!controlSize) {
    s.min = s.preferred = SizeOn(child, axis);
    s.flexible = 0;
  } else {
    const auto a = static_cast<RectTransform::Axis>(axis);
    s.min = LayoutUtility::GetMinSize(child, a);
    s.preferred = LayoutUtility::GetPreferredSize(child, a);
    s.flexible = LayoutUtility::GetFlexibleSize(child, a);
  }
  if (forceExpand) s.flexible = std::max(s.flexible, 1.0f);
  return s;
}
}  // namespace

// Along the stacking axis sizes add up; across it the largest child decides. For preferred widths
// 50 and 30, spacing 10 and total padding 20, a row reports 20 + 60 + 40 - 10 = 110 and a column
// 50 + 20 = 70.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  const float combinedPadding = Padding(m_Padding, axis);
  const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
  const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  // True when this axis runs across the stack: width in a vertical group, height in a horizontal
  // one.
  const bool alongOtherAxis = isVertical ^ (axis == 1);
  const auto& children = rectChildren();
  for (const RectTransform* child : children) {
    const ChildSizes s = GetChildSizes(*child, axis, controlSize, forceExpand);
    if (alongOtherAxis) {
      totalMin = std::max(s.min + combinedPadding, totalMin);
      totalPreferred = std::max(s.preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(s.flexible, totalFlexible);
    } else {
      totalMin += s.min + m_Spacing;
      totalPreferred += s.preferred + m_Spacing;
      totalFlexible += s.flexible;
    }
  }
  // The loop added one spacing per child, but n children have n - 1 gaps. With no children nothing
  // was added, so subtracting would push the total below the padding.
  if (!alongOtherAxis && !children.empty()) {
    totalMin -= m_Spacing;
    totalPreferred -= m_Spacing;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Needs the totals that CalcAlongAxis stored for the same axis, and reads child sizes with the
// same flags so that both passes agree on them.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  const RectTransform* self = rectTransform();
  if (!self) return;
  const float size = SizeOn(*self, axis);
  const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
  const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
  const float alignment = GetAlignmentOnAxis(axis);
  const bool alongOtherAxis = isVertical ^ (axis == 1);
  const auto& children = rectChildren();
  if (alongOtherAxis) {
    const float innerSize = size - Padding(m_Padding, axis);
    for (RectTransform* child : children) {
      const ChildSizes s = GetChildSizes(*child, axis, controlSize, forceExpand);
      const float required = std::clamp(innerSize, s.min, s.flexible > 0 ? size : s.preferred);
      const float start = GetStartOffset(axis, required);
      if (controlSize) {
        SetChildAlongAxis(child, axis, start, required);
      } else {
        // Centres or aligns the child inside its share of the space: a 40 wide child in a 100 wide
        // cell at alignment 0.5 moves by 30.
        const float offsetInCell = (required - SizeOn(*child, axis)) * alignment;
        SetChildAlongAxis(child, axis, start + offsetInCell);
      }
    }
    return;
  }
  float pos = static_cast<float>(axis == 0 ? m_Padding.left : m_Padding.top);
  float flexibleMultiplier = 0;
  // The total already contains the padding, so it is compared with the full rect size, not the
  // inner size.
  const float surplus = size - GetTotalPreferredSize(axis);
  if (surplus > 0) {
    // With nothing flexible the whole block is shifted by the alignment; the padding is taken off
    // first because GetStartOffset adds it again. Otherwise the multiplier is the extra size per
    // unit of flexibility: a surplus of 100 over flexible sizes 1 and 3 gives 25 per unit, so the
    // children grow by 25 and 75.
    if (GetTotalFlexibleSize(axis) == 0)
      pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - Padding(m_Padding, axis));
    else flexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
  }
  // Short of the preferred total, every child shrinks toward its minimum by the same fraction.
  float minMaxLerp = 0;
  // The test avoids dividing by zero when min and preferred totals match. With totals 100 and 200
  // and a size of 150 the fraction is 0.5, so a child with min 20 and preferred 60 gets 40. Below
  // the min total it clamps to 0 and the children overflow; above the preferred total it clamps to
  // 1.
  if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
    minMaxLerp = Clamp01((size - GetTotalMinSize(axis)) /
                         (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
  for (RectTransform* child : children) {
    const ChildSizes s = GetChildSizes(*child, axis, controlSize, forceExpand);
    const float childSize = Lerp(s.min, s.preferred, minMaxLerp) + s.flexible * flexibleMultiplier;
    if (controlSize) {
      SetChildAlongAxis(child, axis, pos, childSize);
    } else {
      const float offsetInCell = (childSize - SizeOn(*child, axis)) * alignment;
      SetChildAlongAxis(child, axis, pos + offsetInCell);
    }
    // Advances by the cell, not by the child's own rect, so an uncontrolled child still takes up
    // its full share.
    pos += childSize + m_Spacing;
  }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  // The base call refills the child list, so it has to come before the sums. The vertical pass
  // does not collect again.
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

// ---------------------------------------------------------------------------------------------
// GridLayoutGroup
// ---------------------------------------------------------------------------------------------
void GridLayoutGroup::set_startCorner(Corner c) {
  // Unlike the setters of the other groups, the grid's setters queue a rebuild even when the value
  // is unchanged.
  m_StartCorner = c;
  SetDirty();
}
void GridLayoutGroup::set_startAxis(Axis a) {
  m_StartAxis = a;
  SetDirty();
}
void GridLayoutGroup::set_cellSize(Vector2 s) {
  m_CellSize = s;
  SetDirty();
}
void GridLayoutGroup::set_spacing(Vector2 s) {
  m_Spacing = s;
  SetDirty();
}
void GridLayoutGroup::set_constraint(Constraint c) {
  m_Constraint = c;
  SetDirty();
}
void GridLayoutGroup::set_constraintCount(int n) {
  m_ConstraintCount = std::max(1, n);
  SetDirty();
}

namespace {
// Rounds up, so a partly filled line counts as a whole one: 7 children in lines of 3 give (7 + 2)
// / 3 = 3.
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }

// How many cells of `cell` with `spacing` fit in `space` (at least 1).
int FitCount(float space, float cell, float spacing) {
  if (cell + spacing <= 0) return INT_MAX;
  // The epsilon keeps an exact fit from losing a cell to rounding.
  return std::max(1, static_cast<int>(std::floor((space + spacing + 0.001f) / (cell + spacing))));
}
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  const int n = static_cast<int>(rectChildren().size());
  // The setter already enforces at least 1, but the authored field is public and can be written
  // directly; zero must not reach the divisions.
  const int count = std::max(1, m_ConstraintCount);
  int minColumns = 0, preferredColumns = 0;
  switch (m_Constraint) {
    case Constraint::FixedColumnCount: minColumns = preferredColumns = count; break;
    case Constraint::FixedRowCount: minColumns = preferredColumns = CeilDiv(n, count); break;
    case Constraint::Flexible:
      minColumns = 1;
      // Aims for a roughly square block: 10 children give a square root of about 3.16, so 4
      // columns.
      preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
      break;
  }
  const float pad = Padding(m_Padding, 0);
  // Each column brings one spacing and the last is taken off again: 3 columns of 100 with spacing
  // 10 need 320 plus padding. The -1 reports flexible width as not set.
  SetLayoutInputForAxis(
      pad + (m_CellSize.x + m_Spacing.x) * static_cast<float>(minColumns) - m_Spacing.x,
      pad + (m_CellSize.x + m_Spacing.x) * static_cast<float>(preferredColumns) - m_Spacing.x, -1,
      0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  const int n = static_cast<int>(rectChildren().size());
  const int count = std::max(1, m_ConstraintCount);
  int minRows = 0;
  switch (m_Constraint) {
    case Constraint::FixedColumnCount: minRows = CeilDiv(n, count); break;
    case Constraint::FixedRowCount: minRows = count; break;
    case Constraint::Flexible: {
      const RectTransform* self = rectTransform();
      const float width = self ? self->rect().width : 0;
      // Rows depend on how many columns fit the width set by the preceding horizontal pass, so
      // this cannot run earlier. An inner width of 320 with cells of 100 and spacing 10 fits 330 /
      // 110 = 3 columns, so 7 children need 3 rows.
      minRows = CeilDiv(n, FitCount(width - Padding(m_Padding, 0), m_CellSize.x, m_Spacing.x));
      break;
    }
  }
  const float space = Padding(m_Padding, 1) +
                      (m_CellSize.y + m_Spacing.y) * static_cast<float>(minRows) - m_Spacing.y;
  // Min and preferred are the same, so a grid offers the group above no range to shrink its
  // height.
  SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() { SetCellsAlongAxis(1); }

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  const auto& children = rectChildren();
  // The horizontal pass only sizes the cells; positions need both counts, known in the vertical pass.
  if (axis == 0) {
    for (RectTransform* child : children) {
      // Both axes are sized here; the zero positions are provisional and the vertical pass
      // overwrites them.
      SetChildAlongAxis(child, 0, 0, m_CellSize.x);
      SetChildAlongAxis(child, 1, 0, m_CellSize.y);
    }
    return;
  }
  const RectTransform* self = rectTransform();
  // Stopping on an empty list also keeps n at 1 or more, which the clamps below need for a valid
  // upper bound.
  if (!self || children.empty()) return;
  const int n = static_cast<int>(children.size());
  const float width = self->rect().width, height = self->rect().height;
  int cellsX = 1, cellsY = 1;
  const int count = std::max(1, m_ConstraintCount);
  switch (m_Constraint) {
    case Constraint::FixedColumnCount:
      cellsX = count;
      cellsY = std::max(1, CeilDiv(n, cellsX));
      break;
    case Constraint::FixedRowCount:
      cellsY = count;
      cellsX = std::max(1, CeilDiv(n, cellsY));
      break;
    case Constraint::Flexible:
      cellsX = FitCount(width - Padding(m_Padding, 0), m_CellSize.x, m_Spacing.x);
      cellsY = FitCount(height - Padding(m_Padding, 1), m_CellSize.y, m_Spacing.y);
      break;
  }
  // The corner value packs two choices: the remainder is 1 for the right side, the quotient 1 for
  // the bottom. LowerRight is 3, which gives 1 and 1.
  const int cornerX = static_cast<int>(m_StartCorner) % 2;
  const int cornerY = static_cast<int>(m_StartCorner) / 2;
  // cellsX and cellsY are what the grid could hold; actualX and actualY are what the children
  // occupy, so that only the used block is aligned. 5 children filling rows in a grid of 3 by 4
  // cells occupy 3 columns and 2 rows.
  int cellsPerMainAxis = 0, actualX = 0, actualY = 0;
  if (m_StartAxis == Axis::Horizontal) {
    cellsPerMainAxis = cellsX;
    actualX = std::clamp(cellsX, 1, n);
    actualY = std::clamp(cellsY, 1, CeilDiv(n, cellsPerMainAxis));
  } else {
    cellsPerMainAxis = cellsY;
    actualY = std::clamp(cellsY, 1, n);
    actualX = std::clamp(cellsX, 1, CeilDiv(n, cellsPerMainAxis));
  }
  const float requiredX =
      static_cast<float>(actualX) * m_CellSize.x + static_cast<float>(actualX - 1) * m_Spacing.x;
  const float requiredY =
      static_cast<float>(actualY) * m_CellSize.y + static_cast<float>(actualY - 1) * m_Spacing.y;
  const float startX = GetStartOffset(0, requiredX), startY = GetStartOffset(1, requiredY);
  for (int i = 0; i < n; ++i) {
    int posX = 0, posY = 0;
    // The remainder walks along a line and the quotient picks the line: with 3 cells per row,
    // child 4 lands in column 1 of row 1.
    if (m_StartAxis == Axis::Horizontal) {
      posX = i % cellsPerMainAxis;
      posY = i / cellsPerMainAxis;
    } else {
      posX = i / cellsPerMainAxis;
      posY = i % cellsPerMainAxis;
    }
    // Mirrors within the occupied counts, so the first child sits in the chosen corner and a
    // partly filled line hugs that side. With 3 columns in use, column 0 becomes 2.
    if (cornerX == 1) posX = actualX - 1 - posX;
    if (cornerY == 1) posY = actualY - 1 - posY;
    RectTransform* child = children[static_cast<std::size_t>(i)];
    SetChildAlongAxis(child, 0, startX + (m_CellSize.x + m_Spacing.x) * static_cast<float>(posX),
                      m_CellSize.x);
    SetChildAlongAxis(child, 1, startY + (m_CellSize.y + m_Spacing.y) * static_cast<float>(posY),
                      m_CellSize.y);
  }
}

}  // namespace engine
