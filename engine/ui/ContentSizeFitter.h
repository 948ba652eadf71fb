#pragma once
// ContentSizeFitter: sizes its own rect from the layout values of its object, per axis:
// Unconstrained (left alone), MinSize, PreferredSize. Runs as a self-controller in the layout
// rebuild, so a group on the same object reports its content first. The size is set with
// SetSizeWithCurrentAnchors (anchors kept; stretched anchors make the fit relative).
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

  FitMode horizontalFit() const { return m_HorizontalFit; }
  void set_horizontalFit(FitMode m);
  FitMode verticalFit() const { return m_VerticalFit; }
  void set_verticalFit(FitMode m);

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

  void OnEnable() override;
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override;

  // Authored fields.
  FitMode m_HorizontalFit = FitMode::Unconstrained;
  FitMode m_VerticalFit = FitMode::Unconstrained;

 private:
  void SetDirty();
  void HandleSelfFittingAlongAxis(int axis);
};

}  // namespace engine
