#pragma once
// Sorting orders of windows, their effects and shifted sub-canvases, recomputed in one pass.
//
// The pass (SortingOrder::LastLateUpdate, last thing in a frame after Resort was called): order
// starts at 0; for each layer root (UIRoots::layerRoots, set by UIHierarchy::Init: back, normal,
// front) and each direct child in sibling order (a window root), SortWnd. The counter runs on across
// the roots, so Normal windows sort above Back ones and Front above both. Each window takes Step
// (10) per unit; an effect sorts at its unit's order + 5; a CanvasShifter at order + its offset x 10.
//   A, B under Normal, C under Front mixed with two active children: A 0 (effects 5), B 20,
//   C's children 40 and 50.
// - Inactive window roots, inactive or disabled units take no number.
// - A window root gets a Sorter on first sort. Its property object's "__mixSortingOrder" = true
//   (any letter case) makes it mixed: its canvas and raycaster are removed and each child active
//   by its own flag at that moment gets a SortingUnit; otherwise the root gets one. Children added
//   or activated later get no unit from here.
// - Sorter and SortingUnit are run-time components (not registered with the template reader, so
//   they are never saved into a template).
// - The pass allocates nothing once every window has its Sorter.
// Main thread only.
#include <string_view>

#include "QZUIFramework/sorting/ASortingInfoReceiver.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {
class Canvas;
}

namespace QZ::Framework {

class SortingOrder {
 public:
  static constexpr int Step = 10;
  static constexpr std::string_view MIX_SORTINGORDER = "__mixSortingOrder";

  // The id of the sorting layer "UI" (resolved on first use).
  static int sortingLayerId();
  // The order of the first unit at or above `t` on a rect transform; -1 when none.
  static int GetRootOrder(const engine::Transform* t);
  // Asks for a pass at the end of this frame; any number of calls give one pass.
  static void Resort() { m_IsSortingOrderDirty = true; }
  static bool isDirty() { return m_IsSortingOrderDirty; }
  // Runs the pass when Resort was called since the last one (the window manager calls it last in
  // every frame). A Resort made during the pass asks for another pass next frame.
  static void LastLateUpdate();
  static void SortWnd(engine::Transform* t, int& order);
  // The pass itself, now (LastLateUpdate without the dirty test).
  static void InternalResort();

 private:
  static int& s_SortingLayerId;
  static bool& m_IsSortingOrderDirty;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    int s_SortingLayerId = -1;
    bool m_IsSortingOrderDirty = false;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

// On each window root.
class Sorter : public engine::Behaviour {
 public:
  void Awake() override;
  bool mix() const { return m_Mix; }
  void Sort(int& order);

 private:
  bool m_Mix = false;
};

// A canvas that takes one sorting slot: on a window root, or on each child of a mixed window.
// Its creation adds a Canvas and a GraphicRaycaster when missing (and reports a plain transform).
class SortingUnit : public engine::Behaviour {
 public:
  void Awake() override;
  int sortingOrder() const { return m_SortingOrder; }
  void Sort(int& order);

 private:
  engine::Ref<engine::Canvas> m_Canvas;
  int m_SortingOrder = 0;
};

}  // namespace QZ::Framework
