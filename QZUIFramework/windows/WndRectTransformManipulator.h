#pragma once
// WndRectTransformManipulator and WndTransformManipulator: the geometry of any object of a window,
// addressed like WndManipulator's rows by (wndId, nodeId, name) (Lua: QZ.Framework.
// WndRectTransformManipulator, QZ.Framework.WndTransformManipulator). Static; main thread only.
//
// - Lookup: WndManipulator::GetChildGameObject at level Log, so a dead window id writes the
//   exception entry "WndManipulator.GetChildGameObject: WndBase is null. wndId: <id>" and a missing
//   child is reported by the window (WndBase.h). Nothing is raised to the caller.
// - TryGet… return true and fill their outputs when the target exists, else false and zeros.
//   Set… do nothing when it is missing, and log "参数错误" and change nothing for a NaN or an
//   infinite value.
// - Values are 2-D: the z of a 3-D engine value is never returned and never changed.
// - The rect rows need a rect transform on the object (a plain transform counts as missing); the
//   transform rows take any object.
//
// Rect-transform rows, for V in SizeDelta, AnchorMax, AnchorMin, Pivot, OffsetMin, OffsetMax:
// TryGetV(out v), TryGetVXY(out x, out y), SetV(v), SetVXY(x, y), SetVX(x) (y kept), SetVY(y)
// (x kept); AnchoredPosition has the same minus TryGetAnchoredPositionXY. TryGetSize(out size,
// local) / TryGetSizeXY(out x, out y, local): the rect's width and height, times the object's world
// scale in each axis unless `local`.
//
// Transform rows: TryGetPosition(out p, local) and TryGetPositionXY(out p, local) (one 2-D output,
// as scripts use it): x, y of the local or world position. SetPosition(v, local), SetPositionXY(x,
// y, local), SetPositionX(x, local), SetPositionY(y, local): that same position, its z kept.
// TryGetScale(out s, local), TryGetScaleXY(out x, out y, local): the local or world (lossy) scale.
// SetLocalScale(v, local) (`local` accepted and ignored), SetLocalScaleXY(x, y), SetLocalScaleX,
// SetLocalScaleY: the local scale, z kept. TryGetLocalRotationZ(out degrees): the local Euler z, in
// [0, 360); SetLocalRotationZ(degrees): Euler x and y kept, z set.
#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace QZ::Framework {

class WndRectTransformManipulator {
 public:
  using Id = int32_t;
  using Name = std::string_view;
  using Vector2 = engine::Vector2;

  // The child's rect transform, null when the child is missing or has a plain transform.
  static engine::RectTransform* GetWndRT(Id wndId, Id nodeId, Name name);

  // The six forms of one rect-transform value.
  template <Vector2 (engine::RectTransform::*Get)() const,
            void (engine::RectTransform::*Set)(Vector2)>
  struct Row {
    static bool TryGet(Id wndId, Id nodeId, Name name, Vector2& v);
    static bool TryGetXY(Id wndId, Id nodeId, Name name, float& x, float& y);
    static void SetValue(Id wndId, Id nodeId, Name name, Vector2 v);
    static void SetXY(Id wndId, Id nodeId, Name name, float x, float y);
    static void SetX(Id wndId, Id nodeId, Name name, float x);
    static void SetY(Id wndId, Id nodeId, Name name, float y);
  };
  using RT = engine::RectTransform;
  using SizeDeltaRow = Row<&RT::sizeDelta, &RT::set_sizeDelta>;
  using AnchorMaxRow = Row<&RT::anchorMax, &RT::set_anchorMax>;
  using AnchorMinRow = Row<&RT::anchorMin, &RT::set_anchorMin>;
  using PivotRow = Row<&RT::pivot, &RT::set_pivot>;
  using OffsetMinRow = Row<&RT::offsetMin, &RT::set_offsetMin>;
  using OffsetMaxRow = Row<&RT::offsetMax, &RT::set_offsetMax>;
  using AnchoredPositionRow = Row<&RT::anchoredPosition, &RT::set_anchoredPosition>;

#define QZ_RECT_ROW(V)                                     \
  static constexpr auto TryGet##V = &V##Row::TryGet;       \
  static constexpr auto TryGet##V##XY = &V##Row::TryGetXY; \
  static constexpr auto Set##V = &V##Row::SetValue;        \
  static constexpr auto Set##V##XY = &V##Row::SetXY;       \
  static constexpr auto Set##V##X = &V##Row::SetX;         \
  static constexpr auto Set##V##Y = &V##Row::SetY;
  QZ_RECT_ROW(SizeDelta)
  QZ_RECT_ROW(AnchorMax)
  QZ_RECT_ROW(AnchorMin)
  QZ_RECT_ROW(Pivot)
  QZ_RECT_ROW(OffsetMin)
  QZ_RECT_ROW(OffsetMax)
#undef QZ_RECT_ROW
  static constexpr auto TryGetAnchoredPosition = &AnchoredPositionRow::TryGet;
  static constexpr auto SetAnchoredPosition = &AnchoredPositionRow::SetValue;
  static constexpr auto SetAnchoredPositionXY = &AnchoredPositionRow::SetXY;
  static constexpr auto SetAnchoredPositionX = &AnchoredPositionRow::SetX;
  static constexpr auto SetAnchoredPositionY = &AnchoredPositionRow::SetY;

  static bool TryGetSize(Id wndId, Id nodeId, Name name, Vector2& size, bool local);
  static bool TryGetSizeXY(Id wndId, Id nodeId, Name name, float& x, float& y, bool local);
};

class WndTransformManipulator {
 public:
  using Id = int32_t;
  using Name = std::string_view;
  using Vector2 = engine::Vector2;

  static bool TryGetPosition(Id wndId, Id nodeId, Name name, Vector2& result, bool local);
  static bool TryGetPositionXY(Id wndId, Id nodeId, Name name, Vector2& result, bool local) {
    return TryGetPosition(wndId, nodeId, name, result, local);
  }
  static void SetPosition(Id wndId, Id nodeId, Name name, Vector2 value, bool local);
  static void SetPositionXY(Id wndId, Id nodeId, Name name, float x, float y, bool local) {
    SetPosition(wndId, nodeId, name, {x, y}, local);
  }
  static void SetPositionX(Id wndId, Id nodeId, Name name, float x, bool local);
  static void SetPositionY(Id wndId, Id nodeId, Name name, float y, bool local);

  static bool TryGetScale(Id wndId, Id nodeId, Name name, Vector2& scale, bool local);
  static bool TryGetScaleXY(Id wndId, Id nodeId, Name name, float& x, float& y, bool local);
  static void SetLocalScale(Id wndId, Id nodeId, Name name, Vector2 value, bool local);
  static void SetLocalScaleXY(Id wndId, Id nodeId, Name name, float localScaleX, float localScaleY);
  static void SetLocalScaleX(Id wndId, Id nodeId, Name name, float localScaleX);
  static void SetLocalScaleY(Id wndId, Id nodeId, Name name, float localScaleY);

  static bool TryGetLocalRotationZ(Id wndId, Id nodeId, Name name, float& localRotation);
  static void SetLocalRotationZ(Id wndId, Id nodeId, Name name, float localRotation);
};

}  // namespace QZ::Framework
