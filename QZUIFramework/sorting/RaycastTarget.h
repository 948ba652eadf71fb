#pragma once
// RaycastTarget: an invisible graphic that makes its object hit-testable. Refresh requests for
// vertices and material do nothing and it is left out of drawing. WndManipulator adds one coloured
// (0, 0, 0, 0) to objects that must take clicks or drags without a graphic; UIWnd adds one for
// raycast blocking.
#include "engine/ui/Graphic.h"

namespace QZ::Framework {

class RaycastTarget : public engine::Graphic {
 public:
  void SetVerticesDirty() override {}
  void SetMaterialDirty() override {}
  bool drawsNothing() const override { return true; }

 protected:
  void OnPopulateMesh(engine::UIMesh& mesh) override { mesh.Clear(); }
};

}  // namespace QZ::Framework
