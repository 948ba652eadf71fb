#pragma once
// ASortingInfoReceiver: a component whose canvas (or effect instance) follows the sorting order of
// the window it lies in. The sorting pass finds receivers anywhere in a sorted unit's subtree,
// inactive ones included, and calls SetSortingInfo(layer, unit order + orderFromUnit()).
// - CanvasShifter: orderFromUnit 0 (it adds its own offset x 10).
// - UIEffect (the UI effect widget) derives from this with orderFromUnit kEffectOrderOffset (5), so effects
//   draw between their window (order) and the next window (order + 10).
// One base for both kinds keeps the pass to one type test per component.
#include "engine/scene/Component.h"

namespace QZ::Framework {

class ASortingInfoReceiver : public engine::Behaviour {
 public:
  static constexpr int kEffectOrderOffset = 5;

  virtual void SetSortingInfo(int layerId, int sortingOrder) = 0;
  int orderFromUnit() const { return _orderFromUnit; }

 protected:
  explicit ASortingInfoReceiver(int orderFromUnit) : _orderFromUnit(orderFromUnit) {}

 private:
  int _orderFromUnit;
};

}  // namespace QZ::Framework
