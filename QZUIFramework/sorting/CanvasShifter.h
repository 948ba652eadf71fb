#pragma once
// CanvasShifter: raises its object's canvas m_SortingOrderOffset sorting slots (x 10) above the
// window it lies in.
// - On enable and on SetSortingOrderOffset it places itself from the unit order it finds then
//   (SortingOrder::GetRootOrder, -1 outside any unit); every sorting pass places it again.
// - The canvas is added when missing; its sorting is overridden onto the "UI" layer.
// Scripts reach SetSortingOrderOffset through WndManipulator.CanvasShifter_SetOffset.
#include "QZUIFramework/sorting/ASortingInfoReceiver.h"

namespace QZ::Framework {

class CanvasShifter : public ASortingInfoReceiver {
 public:
  CanvasShifter() : ASortingInfoReceiver(0) {}
  void OnEnable() override { UpdateSortingOrder(); }
  void UpdateSortingOrder();
  void SetSortingOrderOffset(int offset);
  void SetSortingInfo(int layerId, int sortingOrder) override;
  int sortingOrderOffset() const { return m_SortingOrderOffset; }

  // Authored.
  int m_SortingOrderOffset = 0;
};

}  // namespace QZ::Framework
