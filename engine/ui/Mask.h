#pragma once
// Mask: clips its children to the shape of the graphic on the same object (here: that graphic's
// rect). Children outside it are not hit by raycasts. showMaskGraphic false keeps the mask's own
// graphic out of the draw list (it still clips). A mask without a graphic on its object clips
// nothing. Its own graphic is hit as usual.
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;
class Graphic;

class Mask : public UIBehaviour {
 public:
  bool showMaskGraphic() const { return m_ShowMaskGraphic; }
  void set_showMaskGraphic(bool v);
  Graphic* graphic() const;
  // True when masking is in effect (enabled, active, with a graphic).
  bool MaskEnabled() const;
  // True when the screen point is inside the mask's rect.
  bool IsRaycastLocationValid(Vector2 screen, const Camera* cam) const;

  bool m_ShowMaskGraphic = true;
};

}  // namespace engine
