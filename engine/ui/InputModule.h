#pragma once
// PointerInputModule: the pointer rules of the event system (owned by an EventSystem; one record
// per pointer id, kept for the event system's life).
//
// Every pointer or scroll event first updates the record (position, delta since the pointer's
// previous event), raycasts at the position and updates hovering:
// - Hovering: the top hit's object becomes pointerEnter. Moving from A to B sends exit to A and its
//   parents up to (not including) the lowest common parent of A and B, then enter to B and its
//   parents up to the same point; `hovered` lists the entered objects. Nothing hit: everything
//   hovered gets exit. A pointer keeps hovering after it is released (as a mouse does).
// Down (ignored while the pointer is already down):
// - The press target is the first pointer-down handler up from the hit, else the first click
//   handler; it gets OnPointerDown. pointerDrag is the first drag handler up from the hit; it gets
//   OnInitializePotentialDrag. eligibleForClick is set; clickCount counts presses on the same target
//   within PointerEventData::kMultiClickSeconds of unscaled time.
// Move while pressed:
// - The drag begins (OnBeginDrag, then OnDrag) once the pointer is at least the event system's
//   pixelDragThreshold away from the press position (at once when useDragThreshold was cleared).
//   Beginning a drag ends the click: the press target gets OnPointerUp (if it is not the drag
//   target) and eligibleForClick is cleared. Later moves send OnDrag.
// Up (ignored while the pointer is not down):
// - The press target gets OnPointerUp (if it still holds the press), then OnPointerClick when the
//   first click handler up from the release hit is the press target and no drag happened; after a
//   drag the object under the pointer gets OnDrop (up the hierarchy) and the drag target OnEndDrag.
// Scroll: the first scroll handler up from the hit gets OnScroll with scrollDelta set.
#include <map>
#include <memory>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class EventSystem;

class PointerInputModule {
 public:
  explicit PointerInputModule(EventSystem& owner) : owner_(owner) {}

  // One pointer or scroll event (other kinds are ignored).
  void Process(const InputEvent& e);
  // Re-raycasts pointers that had no event in this frame (hover only; no drag without a move).
  void RefreshIdlePointers();
  // Ends every press and drag (no click) and exits everything hovered.
  void ReleaseAll();

  PointerEventData* Find(int pointerId) const;

 private:
  struct Pointer {
    std::unique_ptr<PointerEventData> data;
    int lastEventFrame = -1;
  };
  PointerEventData& Get(int pointerId);
  void Raycast(PointerEventData& data);
  void UpdateHover(PointerEventData& data, GameObject* newEnter);
  void Press(PointerEventData& data);
  void Release(PointerEventData& data, bool allowClick);
  void Drag(PointerEventData& data);
  void Scroll(PointerEventData& data, Vector2 delta);
  void ForgetDestroyedHits(PointerEventData& data);

  EventSystem& owner_;
  std::map<int, Pointer> pointers_;
  std::vector<RaycastResult> hits_;
};

}  // namespace engine
