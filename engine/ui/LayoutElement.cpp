/*
 * Holds authored layout sizes and queues a layout rebuild when one of them changes. The setters
 * store through Assign and mark through SetDirty, which does nothing while the component is
 * disabled or its object inactive. OnEnable marks again, so values set in the meantime take effect
 * then.
 */
#include "engine/ui/LayoutElement.h"

namespace engine {

void LayoutElement::SetDirty() {
  if (RectTransform* rt = rectTransform(); rt && isActiveAndEnabled())
    LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutElement::OnEnable() {
  UIBehaviour::OnEnable();
  SetDirty();
}

void LayoutElement::OnDisable() {
  UIBehaviour::OnDisable();
  // Marks directly because SetDirty() skips the mark once isActiveAndEnabled() is false.
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutElement::set_ignoreLayout(bool v) {
  if (v == m_IgnoreLayout) return;
  m_IgnoreLayout = v;
  // The group above has to re-collect its children.
  if (RectTransform* rt = rectTransform(); rt && isActiveAndEnabled())
    if (RectTransform* p = rt->parentRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(p);
  SetDirty();
}

namespace {
// Returns true only when the stored value changed, so setting an equal value costs no rebuild.
template <class T>
bool Assign(T& field, T v) {
  if (field == v) return false;
  field = v;
  return true;
}
}  // namespace

void LayoutElement::set_minWidth(float v) {
  if (Assign(m_MinWidth, v)) SetDirty();
}
void LayoutElement::set_minHeight(float v) {
  if (Assign(m_MinHeight, v)) SetDirty();
}
void LayoutElement::set_preferredWidth(float v) {
  if (Assign(m_PreferredWidth, v)) SetDirty();
}
void LayoutElement::set_preferredHeight(float v) {
  if (Assign(m_PreferredHeight, v)) SetDirty();
}
void LayoutElement::set_flexibleWidth(float v) {
  if (Assign(m_FlexibleWidth, v)) SetDirty();
}
void LayoutElement::set_flexibleHeight(float v) {
  if (Assign(m_FlexibleHeight, v)) SetDirty();
}
void LayoutElement::set_layoutPriority(int v) {
  if (Assign(m_LayoutPriority, v)) SetDirty();
}

}  // namespace engine
