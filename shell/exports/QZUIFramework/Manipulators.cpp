// The window manipulators scripts change windows with (QZUIFramework/windows/WndManipulator.h,
// WndRectTransformManipulator.h): QZ.Framework.WndManipulator, WndRectTransformManipulator and
// WndTransformManipulator. Registered from OpenUIWindows (Windows.cpp).
//
// Every row takes (wndId, nodeId, name) first: a window id, the node `name` is resolved from (0 is
// the window's root) and an object name searched below it, a "/" path of children, or nil / ""
// for the node itself. Out-parameters come back as extra results after the return value. A dead
// window id writes the exception entry "WndManipulator.<lookup>: WndBase is null. wndId: <id>" and
// the row acts as on a missing child, which the window reports at the row's level (None, Log or
// Warning) and which leaves things unchanged: getters give their default, TryGet rows false and
// zeros. A NaN or infinite float argument logs "参数错误" and changes nothing.
#include <any>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "QZUIFramework/windows/WndManipulator.h"
#include "QZUIFramework/windows/WndRectTransformManipulator.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using QZ::Framework::WndManipulator;
using QZ::Framework::WndRectTransformManipulator;
using QZ::Framework::WndTransformManipulator;
using Id = int32_t;

// SendMessageWithParam's parameter: nil (none), a boolean, a number (a double), a string or an
// engine object; anything else is a bad argument.
std::any MessageParam(lua_State* L, int slot) {
  switch (lua_type(L, slot)) {
    case LUA_TNONE:
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return lua_toboolean(L, slot) != 0;
    case LUA_TNUMBER: return static_cast<double>(lua_tonumber(L, slot));
    case LUA_TSTRING: return Stack<std::string>::get(L, slot);
    default:
      if (Stack<engine::Object*>::check(L, slot)) return Stack<engine::Object*>::get(L, slot);
      throw std::invalid_argument(
          std::string("bad argument #5 to 'SendMessageWithParam' (boolean, number, string or "
                      "engine object expected, got ") +
          luaL_typename(L, slot) + ")");
  }
}

/*# QZ.Framework.WndManipulator.SendMessageWithParam(wndId, nodeId, name, message, param) — calls
    the receivers named `message` of the object's components with `param` (a boolean, a number, a
    string, an engine object or nil); a missing object is reported as a warning, an object with no
    receiver logs "SendMessage <message> has no receiver!". A table or function raises an error. */
void SendMessageWithParam(Id wndId, Id nodeId, std::string_view name, std::string_view message,
                          lua_State* L, VarArgs param) {
  WndManipulator::SendMessageWithParam(wndId, nodeId, name, message,
                                       param.count ? MessageParam(L, param.first) : std::any());
}

/*# QZ.Framework.WndManipulator.SetClickListener(wndId, nodeId, name, action [,
    raycastTargetAction]) — action() is called on every pointer click on the child (press and
    release on it without a drag); a second call replaces the action, nil removes it. A child
    without a graphic gets an invisible one. raycastTargetAction 1 makes the graphic take pointer
    hits, 2 stops it, nil or anything else leaves it. */
void SetClickListener(Id wndId, Id nodeId, std::string_view name, WndManipulator::Action action,
                      std::optional<int32_t> raycastTargetAction) {
  WndManipulator::SetClickListener(wndId, nodeId, name, std::move(action),
                                   raycastTargetAction.value_or(0));
}

// The six forms of one rect-transform value (five without the XY reading form).
template <class Row, class Builder>
void RectRows(Builder& builder, const std::string& v, bool xyRead = true) {
  builder.template Function<&Row::TryGet>(("TryGet" + v).c_str());
  if (xyRead) builder.template Function<&Row::TryGetXY>(("TryGet" + v + "XY").c_str());
  builder.template Function<&Row::SetValue>(("Set" + v).c_str());
  builder.template Function<&Row::SetXY>(("Set" + v + "XY").c_str());
  builder.template Function<&Row::SetX>(("Set" + v + "X").c_str());
  builder.template Function<&Row::SetY>(("Set" + v + "Y").c_str());
}
}  // namespace

void OpenUIManipulators(LuaState& state) {
  using M = WndManipulator;
  /*# QZ.Framework.WndManipulator (static) — the operations scripts call on a window and on any
      object of it, addressed by (window id, node id, child name or path); the rows below. */
  auto manipulator = state.Class<WndManipulator>("QZ.Framework.WndManipulator");

  /*# QZ.Framework.WndManipulator.ShowWindow(wndId) — shows the window; the first show loads its
      template (with the waiting indicator when the load does not finish at once).
      HideWindow(wndId) — hides it (a top window then times out after LuaGameConfig.wndTimeout
      seconds). A dead id raises an error for both.
      __Destroy(wndId) — frees the window: its objects are destroyed and the id dies, without any
      callback; a dead id does nothing.
      GetSubWnd(wndId, nodeId, name) -> node id — the child's node id, -1 when the window is dead,
      not loaded, or has no such child (logged). */
  manipulator.Function<&M::ShowWindow>("ShowWindow")
      .Function<&M::HideWindow>("HideWindow")
      .Function<&M::Destroy>("__Destroy")
      .Function<&M::GetSubWnd>("GetSubWnd");

  /*# QZ.Framework.WndManipulator.CreateNode(wndId, nodeId, name, newNodeName) -> node id — a new
      empty object named newNodeName under the child, indexed; -1 when the child is missing (a
      warning) or the window is not loaded. A dead window id raises an error.
      CreateNodeFromPrefab(wndId, nodeId, name, newNodeName, prefabRootId, prefabListName,
      prefabName) -> node id — an instance of the PrefabList entry prefabName (the list at
      (wndId, prefabRootId, prefabListName), warned when missing) named newNodeName under the child;
      -1 without the list, or with the warning "PrefabList: <list> not found prefab: <prefab>"
      without the entry. A dead window id raises an error.
      DestroyNode(wndId, nodeId, name) — destroys the child, its object and its node ids. A dead
      window id raises an error.
      HasChild(wndId, nodeId, name) -> bool, IsChildExist(...) -> bool — whether the child exists
      (a miss is not logged). */
  manipulator.Function<&M::CreateNode>("CreateNode")
      .Function<&M::CreateNodeFromPrefab>("CreateNodeFromPrefab")
      .Function<&M::DestroyNode>("DestroyNode")
      .Function<&M::HasChild>("HasChild")
      .Function<&M::IsChildExist>("IsChildExist");

  /*# QZ.Framework.WndManipulator.AddComponent(wndId, nodeId, name, typeName) -> bool — adds a
      component by name: "Image", "CanvasShifter", "HorizontalLayoutGroup", "RectTransform" (turns a
      plain transform into a rect transform), "VerticalLayoutGroup", "GridLayoutGroup",
      "ContentSizeFitter", "LayoutElement", "Mask", "RawImage", "Text". True when added; false when
      the object has one already, when the engine refuses the add (a second graphic: the engine's
      error is logged), or for another name (the warning "Type Name: <name> not found").
      SetComponentEnable(wndId, nodeId, name, typeName, enable) — enables or disables that
      component (same names; a component that cannot be disabled is left).
      SendMessage(wndId, nodeId, name, message) — calls the components' receivers named message
      (none: the warning "SendMessage <message> has no receiver!").
      PropertyObject_GetValue(wndId, nodeId, name, key) -> string — the PropertyObject's value for
      key; "" when the key, the component or the child is missing (not logged). */
  manipulator.Function<&M::AddComponent>("AddComponent")
      .Function<&M::SetComponentEnable>("SetComponentEnable")
      .Function<&M::SendMessage>("SendMessage")
      .Function<&SendMessageWithParam>("SendMessageWithParam")
      .Function<&M::PropertyObject_GetValue>("PropertyObject_GetValue");

  /*# QZ.Framework.WndManipulator.ShowChild(wndId, nodeId, name), HideChild(...) — shows or hides
      the child as a window part (its UIWnd, added when missing; hidden = z -100000); the show or
      hide steps always run.
      GetChildShowState(wndId, nodeId, name) -> bool — false when the child is missing, true when it
      has no UIWnd, else whether it is shown.
      SetChildAlpha(wndId, nodeId, name, alpha) — the alpha of the child's canvas group; raises an
      error when it has none.
      SetSiblingIndex(wndId, nodeId, index), SetLayerInSibling(...) — the node's place among its
      siblings counted from the end: 1 is the last (drawn on top), count the first; 0 or less gives
      the last place, above count the first. Then the windows are sorted again.
      GetSiblingCount(wndId, nodeId) -> int — the number of siblings, the node included.
      GetSiblingIndex(wndId, nodeId) -> int — its place counted the same way (the last is 1).
      The four sibling rows raise an error when the node has no object.
      CanvasShifter_SetOffset(wndId, nodeId, name, offset) — the CanvasShifter's sorting offset (in
      sorting slots of 10).
      RaycastBlocker_SetBlock(wndId, nodeId, name, isBlock) — whether the child swallows pointer
      events (its UIWnd, added when missing). */
  manipulator.Function<&M::ShowChild>("ShowChild")
      .Function<&M::HideChild>("HideChild")
      .Function<&M::GetChildShowState>("GetChildShowState")
      .Function<&M::SetChildAlpha>("SetChildAlpha")
      .Function<&M::SetSiblingIndex>("SetSiblingIndex")
      .Function<&M::SetLayerInSibling>("SetLayerInSibling")
      .Function<&M::GetSiblingCount>("GetSiblingCount")
      .Function<&M::GetSiblingIndex>("GetSiblingIndex")
      .Function<&M::CanvasShifter_SetOffset>("CanvasShifter_SetOffset")
      .Function<&M::RaycastBlocker_SetBlock>("RaycastBlocker_SetBlock");

  /*# QZ.Framework.WndManipulator.GlobalMouseEvent_SetOnDown(wndId, nodeId, name, onDown) — onDown(inside) on every press of
      the primary pointer anywhere on the screen, `inside` telling whether it landed in the child's
      rectangle; nil stops it. */
  manipulator.Function<&SetClickListener>("SetClickListener")
      .Function<&M::GlobalMouseEvent_SetOnDown>("GlobalMouseEvent_SetOnDown");

  /*# QZ.Framework.WndManipulator.Graphic_SetRaycastTarget(wndId, nodeId, name, raycastTarget) —
      whether the child's graphic takes pointer hits.
      Graphic_SetColorFloat(wndId, nodeId, name, r, g, b, a) — its colour, channels 0..1.
      Graphic_SetColor32(wndId, nodeId, name, r, g, b, a) — the same in bytes, each clamped to
      0..255.
      Graphic_TryGetColorFloat(wndId, nodeId, name) -> ok, r, g, b, a — the colour as floats.
      Graphic_TryGetColor32(wndId, nodeId, name) -> ok, r, g, b, a — as bytes (each channel clamped
      to 0..1, times 255, rounded). False and zeros without a graphic.
      Image_SetFillAmount(wndId, nodeId, name, fillAmount) — the image's fill, clamped to 0..1.
      Image_SetShader(wndId, nodeId, name, shaderName) — the image draws with the one material kept
      per shader name; "" or nil goes back to the default material; a shader nobody has warns and
      changes nothing.
      Images_SetShader(wndId, nodeId, name, shaderName) — the same for every active image of the
      child's subtree, its own included.
      Image_SetImage(wndId, nodeId, name, path, onComplete) — loads the sprite at `path` into the
      child's image and fades it in (ImageService); onComplete() (may be nil) runs when it shows,
      at once when `path` is already shown or loading. "" or nil shows the transparent sprite. A
      newer call wins: an overtaken load never shows and its onComplete never runs. A failed load
      logs an error, shows the transparent sprite and still calls onComplete.
      Mask_SetShowMaskGraphic(wndId, nodeId, name, show) — whether the mask's own graphic is drawn
      (the mask is added when missing). */
  manipulator.Function<&M::Graphic_SetRaycastTarget>("Graphic_SetRaycastTarget")
      .Function<&M::Graphic_SetColorFloat>("Graphic_SetColorFloat")
      .Function<&M::Graphic_SetColor32>("Graphic_SetColor32")
      .Function<&M::Graphic_TryGetColorFloat>("Graphic_TryGetColorFloat")
      .Function<&M::Graphic_TryGetColor32>("Graphic_TryGetColor32")
      .Function<&M::Image_SetFillAmount>("Image_SetFillAmount")
      .Function<&M::Image_SetShader>("Image_SetShader")
      .Function<&M::Images_SetShader>("Images_SetShader")
      .Function<&M::Image_SetImage>("Image_SetImage")
      .Function<&M::Mask_SetShowMaskGraphic>("Mask_SetShowMaskGraphic");

  /*# QZ.Framework.WndManipulator.LayoutElement_IgnoreLayout(wndId, nodeId, name) — layout groups
      leave the child out (a layout element is added when missing).
      LayoutElement_RestoreLayout(wndId, nodeId, name) — it takes part again.
      ForceRebuildLayoutImmediate(wndId, nodeId, name) — lays the child's subtree out now.
      LayoutGroup(wndId, nodeId, name) — looks the horizontal or vertical layout group up (reported
      when missing); nothing else.
      ScrollRect_SetScroll(wndId, nodeId, name, horizontal, vertical) — the directions the scroll
      view moves in.
      ScrollRect_SetInertia(wndId, nodeId, name, inertia) — whether it keeps moving after release. */
  manipulator.Function<&M::LayoutElement_IgnoreLayout>("LayoutElement_IgnoreLayout")
      .Function<&M::LayoutElement_RestoreLayout>("LayoutElement_RestoreLayout")
      .Function<&M::ForceRebuildLayoutImmediate>("ForceRebuildLayoutImmediate")
      .Function<&M::LayoutGroup>("LayoutGroup")
      .Function<&M::ScrollRect_SetScroll>("ScrollRect_SetScroll")
      .Function<&M::ScrollRect_SetInertia>("ScrollRect_SetInertia");

  /*# QZ.Framework.WndManipulator.Button_SetInteractable(wndId, nodeId, name, interactable) —
      whether the engine button reacts.
      Slider_SetOnValueChanged(wndId, nodeId, name, action) — action(value) on every change of the
      slider's value, in place of every listener it had.
      Slider_SetValue(wndId, nodeId, name, value) — the value (clamped to the slider's range).
      Slider_TryGetValue(wndId, nodeId, name) -> ok, value — false and 0 without a slider. */
  manipulator.Function<&M::Button_SetInteractable>("Button_SetInteractable")
      .Function<&M::Slider_SetOnValueChanged>("Slider_SetOnValueChanged")
      .Function<&M::Slider_SetValue>("Slider_SetValue")
      .Function<&M::Slider_TryGetValue>("Slider_TryGetValue");

  /*# QZ.Framework.WndManipulator.Text_SetTextAndGetSize(wndId, nodeId, name, str) -> ok, width,
      height — sets the text of the child's text label (or else its rich text label) and returns
      the label's preferred size.
      Text_GetPreferredSize(wndId, nodeId, name, str) -> ok, width, height — the preferred size the
      label would have with str; its text stays as it was. Both give false and zeros without a
      label. */
  manipulator.Function<&M::Text_SetTextAndGetSize>("Text_SetTextAndGetSize")
      .Function<&M::Text_GetPreferredSize>("Text_GetPreferredSize");

  /*# QZ.Framework.WndManipulator.SetText(wndId, nodeId, name, text) — the text of the child's
      UIText, else its UIEdit (raising the edit's listener when the text changes), else its
      UIGlyphane, else its UIButton's label; nothing when it has none of them.
      Text_SetText(wndId, nodeId, name, text) — the UIText's text.
      Glyphane_SetText(wndId, nodeId, name, text) — the UIGlyphane's (rich label's) text.
      Text_SetColor(wndId, nodeId, name, r, g, b, a) — bytes, each clamped to 0..255, to the UIText's
      colour, else to the UIGlyphane's face colour.
      Text_GetColor(wndId, nodeId, name) -> string — the UIText's colour as a 4-byte string r, g,
      b, a (read with string.byte); raises "UIText组件不存在" when the child has no UIText. */
  manipulator.Function<&M::SetText>("SetText")
      .Function<&M::Text_SetText>("Text_SetText")
      .Function<&M::Glyphane_SetText>("Glyphane_SetText")
      .Function<&M::Text_SetColor>("Text_SetColor")
      .Function<&M::Text_GetColor>("Text_GetColor");

  /*# QZ.Framework.WndManipulator.Button_Init(wndId, nodeId, name, onClick) — onClick() on every
      click of the child's UIButton, in place of its click handling so far; nil keeps the old
      listener (with an information line).
      Button_SetText(wndId, nodeId, name, text) — the text of the button's label (its UIText child
      "QZUI_Text" or "QZUI_TextExpand"); nothing without one.
      Check_AddListener(wndId, nodeId, name, listener) — listener(isOn) when the UICheck changes
      (replaces the last one).
      Check_SetCheck(wndId, nodeId, name, isOn, suppressCallback) — turns the check on or off
      (nothing when it is in that state already); with suppressCallback no listener of the check
      or of its group is called for the change.
      CheckGroup_AddListener(wndId, nodeId, name, check, listener) — the listener of the group's
      check whose object is named `check` (nothing when there is none).
      CheckGroup_SetCheck(wndId, nodeId, name, check, isOn, suppressCallback) — Check_SetCheck on
      that check of the group.
      Edit_GetText(wndId, nodeId, name) -> string — the UIEdit's text; "" without one.
      Edit_GetNum(wndId, nodeId, name) -> integer — that text as a decimal integer: spaces around
      it are ignored, an optional + or - and digits only; anything else, or a value beyond 32 bits,
      gives 0 ("12a" 0, " -7 " -7).
      Edit_SetText(wndId, nodeId, name, text, suppressCallback) — the text (cut to the character
      limit); the edit's listener is called unless suppressCallback.
      Edit_SetListener(wndId, nodeId, name, listener) — listener(text) on every change of the text.
      Edit_TryGetCharactorLimit(wndId, nodeId, name) -> ok, limit — the limit in characters (code
      points; 0 none); false and 0 without an edit.
      Edit_SetCharactorLimit(wndId, nodeId, name, limit) — the limit (0 or less: none); a longer
      text is cut to it.
      Edit_SetOnCharactorLimit(wndId, nodeId, name, listener) — listener() once for every typed
      character refused at the limit. */
  manipulator.Function<&M::Button_Init>("Button_Init")
      .Function<&M::Button_SetText>("Button_SetText")
      .Function<&M::Check_AddListener>("Check_AddListener")
      .Function<&M::Check_SetCheck>("Check_SetCheck")
      .Function<&M::CheckGroup_AddListener>("CheckGroup_AddListener")
      .Function<&M::CheckGroup_SetCheck>("CheckGroup_SetCheck")
      .Function<&M::Edit_GetText>("Edit_GetText")
      .Function<&M::Edit_GetNum>("Edit_GetNum")
      .Function<&M::Edit_SetText>("Edit_SetText")
      .Function<&M::Edit_SetListener>("Edit_SetListener")
      .Function<&M::Edit_TryGetCharactorLimit>("Edit_TryGetCharactorLimit")
      .Function<&M::Edit_SetCharactorLimit>("Edit_SetCharactorLimit")
      .Function<&M::Edit_SetOnCharactorLimit>("Edit_SetOnCharactorLimit");

  /*# QZ.Framework.WndManipulator.Animation_Contains(wndId, nodeId, name, animName) -> bool —
      whether the child's engine animation has a clip of that name (false without one).
      The other Animation_ rows work on the child's UIAnimation, added (with an empty engine
      animation when it has none) on first use; a clip name the animation does not have logs an
      engine error naming the object and the call ("Animation: Play(name, time) - animation not
      found") and changes nothing. Callbacks take no arguments and run at the end of the frame's
      animation step in which their time was reached; an error in one is logged and the next runs.
      Animation_Play(wndId, nodeId, name, animName, action, time) — plays the clip from 0 and stops
      the other clips of its layer (their pending callbacks are dropped); action() once when the
      clip's time reaches `time` (seconds).
      Animation_PlayAndCallbackEnd(wndId, nodeId, name, animName, action) — Animation_Play with
      action() in the frame the clip ends (the clip has stopped by then).
      Animation_State_Play(wndId, nodeId, name, animName, action, time) — as Animation_Play but
      the other clips keep playing and keep their callbacks; time -1 means the clip's end.
      Animation_State_Stop(wndId, nodeId, name, animName) — stops that clip, dropping its callback.
      Animation_State_SetSpeed(wndId, nodeId, name, animName, speed) — that clip's speed.
      Animation_Stop(wndId, nodeId, name) — stops every clip, dropping every callback.
      Animation_SetSpeed(wndId, nodeId, name, speed) — every clip's speed.
      Animation_Sample(wndId, nodeId, name) — applies the playing clips' poses now.
      Animation_SampleAt(wndId, nodeId, name, animName, time) — shows that clip's pose at `time`
      without changing which clips play; raises an error when the clip is missing.
      Animation_TryGetPlaybackTime(wndId, nodeId, name) -> ok, time — the time of the first playing
      clip in name order; false and 0 when none plays. */
  manipulator.Function<&M::Animation_Contains>("Animation_Contains")
      .Function<&M::Animation_Play>("Animation_Play")
      .Function<&M::Animation_PlayAndCallbackEnd>("Animation_PlayAndCallbackEnd")
      .Function<&M::Animation_State_Play>("Animation_State_Play")
      .Function<&M::Animation_State_Stop>("Animation_State_Stop")
      .Function<&M::Animation_State_SetSpeed>("Animation_State_SetSpeed")
      .Function<&M::Animation_Stop>("Animation_Stop")
      .Function<&M::Animation_SetSpeed>("Animation_SetSpeed")
      .Function<&M::Animation_Sample>("Animation_Sample")
      .Function<&M::Animation_SampleAt>("Animation_SampleAt")
      .Function<&M::Animation_TryGetPlaybackTime>("Animation_TryGetPlaybackTime");

  using R = WndRectTransformManipulator;
  auto rect = state.Class<WndRectTransformManipulator>("QZ.Framework.WndRectTransformManipulator");
  /*# QZ.Framework.WndRectTransformManipulator (static) — the rect-transform values of any child of
      a window; a child without a rect transform counts as missing. For V in SizeDelta, AnchorMax,
      AnchorMin, Pivot, OffsetMin, OffsetMax:
      TryGetV(wndId, nodeId, name) -> ok, v (a Vector2); TryGetVXY(wndId, nodeId, name) -> ok, x, y;
      SetV(wndId, nodeId, name, v); SetVXY(wndId, nodeId, name, x, y); SetVX(wndId, nodeId, name,
      x) (y kept); SetVY(wndId, nodeId, name, y) (x kept).
      AnchoredPosition has the same rows except TryGetAnchoredPositionXY. The rows by name:
      TryGetSizeDelta / TryGetSizeDeltaXY / SetSizeDelta / SetSizeDeltaXY / SetSizeDeltaX / SetSizeDeltaY
      TryGetAnchorMax / TryGetAnchorMaxXY / SetAnchorMax / SetAnchorMaxXY / SetAnchorMaxX / SetAnchorMaxY
      TryGetAnchorMin / TryGetAnchorMinXY / SetAnchorMin / SetAnchorMinXY / SetAnchorMinX / SetAnchorMinY
      TryGetPivot / TryGetPivotXY / SetPivot / SetPivotXY / SetPivotX / SetPivotY
      TryGetOffsetMin / TryGetOffsetMinXY / SetOffsetMin / SetOffsetMinXY / SetOffsetMinX / SetOffsetMinY
      TryGetOffsetMax / TryGetOffsetMaxXY / SetOffsetMax / SetOffsetMaxXY / SetOffsetMaxX / SetOffsetMaxY
      TryGetAnchoredPosition / SetAnchoredPosition / SetAnchoredPositionXY / SetAnchoredPositionX / SetAnchoredPositionY
      TryGetSize(wndId, nodeId, name, local) -> ok, size — the rect's width and height, times the
      child's world scale per axis unless local; TryGetSizeXY(wndId, nodeId, name, local) -> ok, x,
      y. A missing child gives false and zeros (reported at level Log); a NaN or infinity logs
      "参数错误" and sets nothing. */
  RectRows<R::SizeDeltaRow>(rect, "SizeDelta");
  RectRows<R::AnchorMaxRow>(rect, "AnchorMax");
  RectRows<R::AnchorMinRow>(rect, "AnchorMin");
  RectRows<R::PivotRow>(rect, "Pivot");
  RectRows<R::OffsetMinRow>(rect, "OffsetMin");
  RectRows<R::OffsetMaxRow>(rect, "OffsetMax");
  RectRows<R::AnchoredPositionRow>(rect, "AnchoredPosition", false);
  rect.Function<&R::TryGetSize>("TryGetSize").Function<&R::TryGetSizeXY>("TryGetSizeXY");

  using T = WndTransformManipulator;
  /*# QZ.Framework.WndTransformManipulator (static) — position, scale and z rotation of any child
      of a window. The z of positions and scales is never read or changed.
      TryGetPosition(wndId, nodeId, name, local) -> ok, position — x, y of the local (local true)
      or world position as a Vector2; TryGetPositionXY(...) is the same (one Vector2).
      SetPosition(wndId, nodeId, name, v, local), SetPositionXY(wndId, nodeId, name, x, y, local),
      SetPositionX(wndId, nodeId, name, x, local), SetPositionY(wndId, nodeId, name, y, local) —
      that position, the components not given kept.
      TryGetScale(wndId, nodeId, name, local) -> ok, scale; TryGetScaleXY(wndId, nodeId, name,
      local) -> ok, x, y — the local or world scale.
      SetLocalScale(wndId, nodeId, name, v [, local]) (local is accepted and ignored),
      SetLocalScaleXY(wndId, nodeId, name, x, y), SetLocalScaleX(wndId, nodeId, name, x),
      SetLocalScaleY(wndId, nodeId, name, y) — the local scale.
      TryGetLocalRotationZ(wndId, nodeId, name) -> ok, degrees — the local z angle in [0, 360)
      (-30 set reads 330); SetLocalRotationZ(wndId, nodeId, name, degrees) — sets it, the x and y
      angles kept.
      A missing child gives false and zeros (reported at level Log); a NaN or infinity logs
      "参数错误" and sets nothing. */
  state.Class<WndTransformManipulator>("QZ.Framework.WndTransformManipulator")
      .Function<&T::TryGetPosition>("TryGetPosition")
      .Function<&T::TryGetPositionXY>("TryGetPositionXY")
      .Function<&T::SetPosition>("SetPosition")
      .Function<&T::SetPositionXY>("SetPositionXY")
      .Function<&T::SetPositionX>("SetPositionX")
      .Function<&T::SetPositionY>("SetPositionY")
      .Function<&T::TryGetScale>("TryGetScale")
      .Function<&T::TryGetScaleXY>("TryGetScaleXY")
      .Function<&T::SetLocalScale>("SetLocalScale")
      .Function<&T::SetLocalScaleXY>("SetLocalScaleXY")
      .Function<&T::SetLocalScaleX>("SetLocalScaleX")
      .Function<&T::SetLocalScaleY>("SetLocalScaleY")
      .Function<&T::TryGetLocalRotationZ>("TryGetLocalRotationZ")
      .Function<&T::SetLocalRotationZ>("SetLocalRotationZ")
      .Seal();
  manipulator.Seal();
  rect.Seal();
}

}  // namespace qz::lua
