#pragma once
// CanvasGroup: alpha, interactivity and raycast blocking for a whole subtree.
//
// - Effects multiply/AND down the hierarchy: a graphic's alpha is multiplied by every enabled group
//   above it; it is interactable only if every group above is interactable; it can be hit only if
//   every group above blocks raycasts. A group with ignoreParentGroups stops the walk there (the
//   groups above it are not consulted). A canvas with overrideSorting does not stop the walk.
// - Disabled groups (or groups on inactive objects) have no effect.
// - Changes take effect for the next raycast at once (no frame delay).
#include "engine/ui/RectTransform.h"

namespace engine {

class CanvasGroup : public UIBehaviour {
 public:
  float alpha() const { return m_Alpha; }
  void set_alpha(float a);
  bool interactable() const { return m_Interactable; }
  void set_interactable(bool v);
  bool blocksRaycasts() const { return m_BlocksRaycasts; }
  void set_blocksRaycasts(bool v);
  bool ignoreParentGroups() const { return m_IgnoreParentGroups; }
  void set_ignoreParentGroups(bool v);

  // Walk the groups from `go` (included) upwards. A null object is interactable / blocks (true)
  // and has alpha 1.
  static bool IsInteractable(const GameObject* go);
  static bool BlocksRaycasts(const GameObject* go);
  static float Alpha(const GameObject* go);

  // Authored fields.
  float m_Alpha = 1;
  bool m_Interactable = true;
  bool m_BlocksRaycasts = true;
  bool m_IgnoreParentGroups = false;
};

}  // namespace engine
