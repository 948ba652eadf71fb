/*
 * Fits the component's own rect to its minimum or preferred layout size; setters, enabling,
 * disabling and rect changes only request a rebuild, and the resizing happens when that rebuild
 * calls the two SetLayout methods, as axis 0 and 1.
 */
#include "engine/ui/ContentSizeFitter.h"

namespace engine {

void ContentSizeFitter::set_horizontalFit(FitMode m) {
  if (m == m_HorizontalFit) return;
  m_HorizontalFit = m;
  SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode m) {
  if (m == m_VerticalFit) return;
  m_VerticalFit = m;
  SetDirty();
}

void ContentSizeFitter::SetLayoutHorizontal() { HandleSelfFittingAlongAxis(0); }
void ContentSizeFitter::SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }

void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
  RectTransform* rt = rectTransform();
  const FitMode fit = axis == 0 ? m_HorizontalFit : m_VerticalFit;
  // An unconstrained axis returns before any write, so its size stays with whatever else sets it.
  if (!rt || fit == FitMode::Unconstrained) return;
  const auto a = static_cast<RectTransform::Axis>(axis);
  rt->SetSizeWithCurrentAnchors(a, fit == FitMode::MinSize
                                       ? LayoutUtility::GetMinSize(*rt, a)
                                       : LayoutUtility::GetPreferredSize(*rt, a));
}

void ContentSizeFitter::SetDirty() {
  if (RectTransform* rt = rectTransform(); rt && isActiveAndEnabled())
    LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void ContentSizeFitter::OnEnable() {
  UIBehaviour::OnEnable();
  SetDirty();
}

void ContentSizeFitter::OnDisable() {
  UIBehaviour::OnDisable();
  // Bypasses SetDirty and its isActiveAndEnabled check, so the rebuild is requested whatever that
  // reports during disabling.
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void ContentSizeFitter::OnRectTransformDimensionsChange() { SetDirty(); }

}  // namespace engine
