#pragma once
// UIWnd: shows and hides a window root (or any child that scripts show and hide on their own).
//
// Hiding never deactivates: a hidden object sits at local z = -100000 (behind the UI camera, so it
// is neither drawn nor hit) and keeps running. baseUI is the object's canvas group, when it has one
// (none is added: a UIWnd added at run time has no group unless the object had one).
//
// - On creation (Awake, after authored fields are read): with m_BlockRaycast, TurnOnBlock; then,
//   when m_Visible is false, local z := -100000.
// - ShowWindow: nothing when visible. Else visible, local z := 0, and a canvas on the object whose
//   override sorting is on with the sorting layer "Default" stops overriding (its window sorting
//   takes over again).
// - HideWindow: nothing when hidden. Else hidden, local z := -100000, and a canvas on the object
//   that does not override sorting starts overriding on the "Default" layer (drawn below the UI).
//   A canvas that already overrides (every sorted window root) keeps its sorting: only z changes.
// - IsShow / set_IsShow read and write the flag alone (no side effects).
// - SetBlock(isBlock): nothing when unchanged; on: a graphic (an invisible RaycastTarget when the
//   object has none) with raycast target on, and a RaycastBlocker; off: the graphic's raycast
//   target off and the blocker removed at once.
// - alpha: the canvas group's alpha; reading or writing without a canvas group throws
//   engine::NullReferenceError (scripts get it as an error).
// - OnMenuInit (authoring): a canvas and a graphic raycaster, the rect stretched over the parent.
#include <any>

#include "QZUIFramework/widgets/UITemplate.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {
class Graphic;
}

namespace QZ::Framework {

class UIWnd : public UITemplate<engine::CanvasGroup> {
 public:
  void Awake() override;

  bool IsShow() const { return m_Visible; }
  void set_IsShow(bool value) { m_Visible = value; }
  float alpha();
  void set_alpha(float value);

  void ShowWindow();
  void HideWindow();
  void SetBlock(bool isBlock);

  void OnMenuInit(const std::any& data) override;

  // Authored fields.
  bool m_Visible = true;
  bool m_BlockRaycast = false;

 private:
  void TurnOnBlock();
  void TurnOffBlock();
  engine::Graphic* EnsureGraphic();
  void SetLocalZ(float z);
};

// Registers the window and widget components that content may carry ("UIWnd" with m_Visible and
// m_BlockRaycast, "EventListener") with the template reader. Safe to call again.
void RegisterWindowComponentTypes();

}  // namespace QZ::Framework
