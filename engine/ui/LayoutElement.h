#pragma once
// LayoutElement: authored sizes that override what other elements on the object report (priority
// 1 by default, above graphics' 0). A negative value leaves the property to the others.
// ignoreLayout: the groups above leave this object out entirely.
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  bool ignoreLayout() const override { return m_IgnoreLayout; }
  void set_ignoreLayout(bool v);
  float minWidth() const override { return m_MinWidth; }
  void set_minWidth(float v);
  float minHeight() const override { return m_MinHeight; }
  void set_minHeight(float v);
  float preferredWidth() const override { return m_PreferredWidth; }
  void set_preferredWidth(float v);
  float preferredHeight() const override { return m_PreferredHeight; }
  void set_preferredHeight(float v);
  float flexibleWidth() const override { return m_FlexibleWidth; }
  void set_flexibleWidth(float v);
  float flexibleHeight() const override { return m_FlexibleHeight; }
  void set_flexibleHeight(float v);
  int layoutPriority() const override { return m_LayoutPriority; }
  void set_layoutPriority(int v);

  void OnEnable() override;
  void OnDisable() override;

  // Authored fields.
  bool m_IgnoreLayout = false;
  float m_MinWidth = -1, m_MinHeight = -1;
  float m_PreferredWidth = -1, m_PreferredHeight = -1;
  float m_FlexibleWidth = -1, m_FlexibleHeight = -1;
  int m_LayoutPriority = 1;

 private:
  void SetDirty();
};

}  // namespace engine
