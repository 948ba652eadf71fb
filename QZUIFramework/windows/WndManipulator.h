#pragma once
// WndManipulator: everything scripts do to the inside of a window, by id (Lua:
// QZ.Framework.WndManipulator). Static; main thread only; no per-window state.
//
// Addressing: (wndId, nodeId, name)
// - wndId: a window id (WndPool); nodeId: the node `name` is resolved from (node 0 is the window's
//   root; others come from GetSubWnd, CreateNode, CreateNodeFromPrefab); name: empty for the node
//   itself, a plain name searched anywhere below it, or a "/" path of direct children (GOTree).
// - Every call resolves the triple again. The lookups:
//   GetChildGameObject / GetChildComponent<T> / GetOrAddChildComponent<T>(wndId, nodeId, name,
//   level): for an id of no live window the exception entry "WndManipulator.<lookup>: WndBase is
//   null. wndId: <id>" is written (Common::LogException, not thrown) and the result is null;
//   otherwise WndBase's lookup of the same name, which reports a missing child or component at
//   `level` (WndBase.h).
// - Each row below names its level (None, Log, Warning) and target: G the object, C a component
//   looked up, A a component added when missing. A missing target does nothing, a getter returns
//   its default, a TryGet returns false with its outputs 0.
//
// Failures raised to the caller (std::runtime_error, a Lua error once it crosses): ShowWindow,
// HideWindow, CreateNode, CreateNodeFromPrefab's window and DestroyNode on a dead window id
// ("WndManipulator.<op>: WndBase is null. wndId: <id>"); the sibling rows when the node has no
// object ("WndManipulator.<op>: no object at node <nodeId> of window <wndId>"); SetChildAlpha on an
// object without a canvas group (engine::NullReferenceError).
//
// Arguments: a non-finite float among the colour, fill, alpha and slider values logs "参数错误"
// and changes nothing. Colour bytes clamp to 0..255; float colours become bytes by
// engine::Color32::FromColor (clamp to 0..1, x 255, rounded half away from zero).
//
// Rows (the triple first unless shown):
// - Windows: ShowWindow(wndId), HideWindow(wndId), Destroy(wndId) (Lua "__Destroy": frees the
//   window, no callback; a dead id does nothing), GetSubWnd -> node id (-1 when missing; Log).
// - Nodes: CreateNode(newNodeName) -> node id (-1 on failure); CreateNodeFromPrefab(newNodeName,
//   prefabRootId, prefabListName, prefabName) -> node id: the PrefabList at (wndId, prefabRootId,
//   prefabListName) at Warning, -1 when there is none; a missing template writes the engine warning
//   "PrefabList: <list> not found prefab: <prefab>" and gives -1. DestroyNode(): the node, its ids
//   and its object. HasChild / IsChildExist (None). AddComponent(typeName) (G, Warning): by a
//   name of the table: "Image", "CanvasShifter", "HorizontalLayoutGroup", "RectTransform" (a plain
//   transform becomes a rect transform), "VerticalLayoutGroup", "GridLayoutGroup",
//   "ContentSizeFitter", "LayoutElement", "Mask", "RawImage", "Text"; another name warns "Type
//   Name: <name> not found" and gives false. False when the object has that kind already or the
//   engine refuses the add (its error is the message); true when added.
//   SetComponentEnable(typeName, enable): enables or disables that component
//   when it is a behaviour. SendMessage(message) / SendMessageWithParam(message, param): the
//   engine's GameObject::SendMessage (Warning). PropertyObject_GetValue(key) -> value or "" (None).
// - Children: ShowChild / HideChild (A UIWnd, Log): the show or hide steps always run.
//   GetChildShowState (G, Log): false when missing, true without UIWnd, else its flag.
//   SetChildAlpha(alpha) (A UIWnd). SetSiblingIndex / SetLayerInSibling(wndId, nodeId, index):
//   sibling index := count - index, computed in 64 bits and clamped to 0 .. count - 1 (1 is the
//   last place, drawn on top; 0 or less the last, above count the first), then a resort.
//   GetSiblingCount / GetSiblingIndex(wndId, nodeId): count of the parent's children / count - the
//   index (the last sibling is 1). CanvasShifter_SetOffset(offset) (C). RaycastBlocker_SetBlock
//   (G; UIWnd added): UIWnd::SetBlock.
// - Pointer: SetClickListener(action, raycastTargetAction) (G, Log): a graphic is made sure of (an
//   invisible RaycastTarget coloured (0, 0, 0, 0)); raycastTargetAction 1 turns its raycast target
//   on, 2 off, others leave it; `action` becomes OnClick of the object's EventListener (added when
//   missing), which the event system's pointer click calls. A second call replaces the action.
//   GlobalMouseEvent_SetOnDown(onDown) (G, Log): the GlobalMouseEventListener (added) gets onDown
//   and is enabled exactly while one is set.
// - Graphics (C graphic, Log): Graphic_SetRaycastTarget, Graphic_SetColorFloat, Graphic_SetColor32,
//   Graphic_TryGetColorFloat, Graphic_TryGetColor32. Images (C image, Log): Image_SetFillAmount,
//   Image_SetShader(shaderName): "" resets the material to the default; otherwise the one material
//   kept per shader name (made from engine::Shader::Find on first use); an unknown shader warns
//   "WndManipulator.Image_SetShader: shader not found: <name>" and changes nothing.
//   Images_SetShader (G): the same for every active image of the subtree, the object's own
//   included. Mask_SetShowMaskGraphic (A mask). Image_SetImage(path, onComplete): the image's
//   ImageLoader (added when missing) loads the sprite at `path` and calls onComplete (see
//   ImageLoader: a failed load shows the transparent sprite and still calls it); "" shows the
//   transparent sprite.
// - Layout (G unless said): LayoutElement_IgnoreLayout (element added when missing),
//   LayoutElement_RestoreLayout, ForceRebuildLayoutImmediate (the object's rect transform),
//   LayoutGroup() (C horizontal-or-vertical group: looked up, reported when missing, nothing else).
// - Controls (C, Log): ScrollRect_SetScroll(horizontal, vertical), ScrollRect_SetInertia,
//   Button_SetInteractable, Slider_SetOnValueChanged(action) (every listener removed, then one
//   calling action(value)), Slider_SetValue, Slider_TryGetValue.
// - Text labels (G, Log; the engine Text, else the RichText): Text_SetTextAndGetSize(str) -> true,
//   width, height (the preferred size after setting the text); Text_GetPreferredSize(str) -> the
//   same, with the label's previous text put back. False and zeros without a label.
// - Widget texts (Log): SetText(text) (G): the first the object has of UIText, UIEdit, UIGlyphane
//   (their text) and UIButton (its label's text). Text_SetText (C UIText), Glyphane_SetText
//   (C UIGlyphane). Text_SetColor(r, g, b, a) (G): bytes clamped to 0..255, to the UIText's colour,
//   else to the UIGlyphane's face colour. Text_GetColor() -> the UIText's colour as 4 bytes
//   r, g, b, a (Color32::FromColor); without a UIText std::runtime_error "UIText组件不存在".
// - Widgets (C, Log): Button_Init(onClick) (UIButton.listener), Button_SetText(text) (its label;
//   nothing without one). Check_AddListener(listener), Check_SetCheck(isOn, suppressCallback).
//   CheckGroup_AddListener(check, listener), CheckGroup_SetCheck(check, isOn, suppressCallback):
//   the group's check whose object is named `check`. Edit_GetText() -> text ("" when missing),
//   Edit_GetNum() -> the text as a 32-bit decimal integer: surrounding spaces trimmed, an optional
//   sign and digits only; anything else, or a value out of range, gives 0. Edit_SetText(text,
//   suppressCallback), Edit_SetListener(listener) (called with the new text),
//   Edit_TryGetCharactorLimit(out limit), Edit_SetCharactorLimit(limit),
//   Edit_SetOnCharactorLimit(listener) (raised once per character refused at the limit).
// - Clip animation (UIAnimation.h; the target is GetUIAnimation at Log, which adds a UIAnimation,
//   and an empty engine::Animation before it, when missing): Animation_Contains(animName) (C
//   engine::Animation, Log) whether it has that clip; Animation_Play(animName, action, time) plays
//   it alone on its layer, action() once at `time`; Animation_PlayAndCallbackEnd(animName, action)
//   the same at the clip's end; Animation_State_Play(animName, action, time) leaves the other
//   clips playing, time exactly -1 means the clip's end (any other time is used as given);
//   Animation_State_Stop(animName), Animation_State_SetSpeed(animName, speed), Animation_Stop(),
//   Animation_SetSpeed(speed), Animation_Sample() (the current states, now),
//   Animation_SampleAt(animName, time) (that clip's pose; a missing clip throws
//   std::invalid_argument), Animation_TryGetPlaybackTime(out time) (the first playing clip's time
//   in name order).
#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QZUIFramework/windows/WndBase.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/core/Delegate.h"
#include "engine/core/Math.h"

namespace QZ::Framework {

class UIAnimation;

class WndManipulator {
 public:
  using Action = engine::Delegate<void()>;
  using BoolAction = engine::Delegate<void(bool)>;
  using FloatAction = engine::Delegate<void(float)>;
  using Id = int32_t;
  using Name = std::string_view;

  // Lookups.
  static engine::GameObject* GetChildGameObject(Id wndId, Id rootId, Name name,
                                                WndLogLevel logLevel);
  template <class T>
  static T* GetChildComponent(Id wndId, Id rootId, Name name, WndLogLevel logLevel) {
    WndBase* wnd = WndPool::Get(wndId);
    if (!wnd) return ReportDeadWindow("GetChildComponent", wndId), nullptr;
    return wnd->GetChildComponent<T>(rootId, name, logLevel);
  }
  template <class T>
  static T* GetOrAddChildComponent(Id wndId, Id rootId, Name name, WndLogLevel logLevel) {
    WndBase* wnd = WndPool::Get(wndId);
    if (!wnd) return ReportDeadWindow("GetOrAddChildComponent", wndId), nullptr;
    return wnd->GetOrAddChildComponent<T>(rootId, name, logLevel);
  }
  // Writes "WndManipulator.<lookup>: WndBase is null. wndId: <id>" as an exception entry.
  static void ReportDeadWindow(std::string_view lookup, Id wndId);

  // Windows and nodes.
  static void ShowWindow(Id wndId);
  static void HideWindow(Id wndId);
  static void Destroy(Id wndId);
  static Id GetSubWnd(Id wndId, Id nodeId, Name name);
  static Id CreateNode(Id wndId, Id nodeId, Name name, Name newNodeName);
  static Id CreateNodeFromPrefab(Id wndId, Id nodeId, Name name, Name newNodeName, Id prefabRootId,
                                 Name prefabListName, Name prefabName);
  static void DestroyNode(Id wndId, Id nodeId, Name name);
  static bool HasChild(Id wndId, Id nodeId, Name name);
  static bool IsChildExist(Id wndId, Id nodeId, Name name) { return HasChild(wndId, nodeId, name); }
  static bool AddComponent(Id wndId, Id nodeId, Name name, Name typeName);
  static void SetComponentEnable(Id wndId, Id nodeId, Name name, Name typeName, bool enable);
  static void SendMessage(Id wndId, Id nodeId, Name name, Name message);
  static void SendMessageWithParam(Id wndId, Id nodeId, Name name, Name message,
                                   const std::any& param);
  static std::string PropertyObject_GetValue(Id wndId, Id nodeId, Name name,
                                             const std::string& key);

  // Showing, hiding and order of children.
  static void ShowChild(Id wndId, Id nodeId, Name name);
  static void HideChild(Id wndId, Id nodeId, Name name);
  static bool GetChildShowState(Id wndId, Id nodeId, Name name);
  static void SetChildAlpha(Id wndId, Id nodeId, Name name, float alpha);
  static void SetSiblingIndex(Id wndId, Id nodeId, int64_t index);
  static void SetLayerInSibling(Id wndId, Id nodeId, int64_t index) {
    SetSiblingIndex(wndId, nodeId, index);
  }
  static int32_t GetSiblingCount(Id wndId, Id nodeId);
  static int32_t GetSiblingIndex(Id wndId, Id nodeId);
  static void CanvasShifter_SetOffset(Id wndId, Id nodeId, Name name, int32_t offset);
  static void RaycastBlocker_SetBlock(Id wndId, Id nodeId, Name name, bool isBlock);

  // Pointer input.
  static void SetClickListener(Id wndId, Id nodeId, Name name, Action action,
                               int32_t raycastTargetAction);
  static void GlobalMouseEvent_SetOnDown(Id wndId, Id nodeId, Name name, BoolAction onDown);

  // Graphics and images.
  static void Graphic_SetRaycastTarget(Id wndId, Id nodeId, Name name, bool raycastTarget);
  static void Graphic_SetColorFloat(Id wndId, Id nodeId, Name name, float r, float g, float b,
                                    float a);
  static void Graphic_SetColor32(Id wndId, Id nodeId, Name name, int32_t r, int32_t g, int32_t b,
                                 int32_t a);
  static bool Graphic_TryGetColorFloat(Id wndId, Id nodeId, Name name, float& r, float& g, float& b,
                                       float& a);
  static bool Graphic_TryGetColor32(Id wndId, Id nodeId, Name name, int32_t& r, int32_t& g,
                                    int32_t& b, int32_t& a);
  static void Image_SetFillAmount(Id wndId, Id nodeId, Name name, float fillAmount);
  static void Image_SetShader(Id wndId, Id nodeId, Name name, const std::string& shaderName);
  static void Images_SetShader(Id wndId, Id nodeId, Name name, const std::string& shaderName);
  static void Image_SetImage(Id wndId, Id nodeId, Name name, const std::string& path,
                             Action onComplete);
  static void Mask_SetShowMaskGraphic(Id wndId, Id nodeId, Name name, bool show);

  // Layout and scrolling.
  static void LayoutElement_IgnoreLayout(Id wndId, Id nodeId, Name name);
  static void LayoutElement_RestoreLayout(Id wndId, Id nodeId, Name name);
  static void ForceRebuildLayoutImmediate(Id wndId, Id nodeId, Name name);
  static void LayoutGroup(Id wndId, Id nodeId, Name name);
  static void ScrollRect_SetScroll(Id wndId, Id nodeId, Name name, bool horizontal, bool vertical);
  static void ScrollRect_SetInertia(Id wndId, Id nodeId, Name name, bool inertia);

  // Engine controls.
  static void Button_SetInteractable(Id wndId, Id nodeId, Name name, bool interactable);
  static void Slider_SetOnValueChanged(Id wndId, Id nodeId, Name name, FloatAction action);
  static void Slider_SetValue(Id wndId, Id nodeId, Name name, float value);
  static bool Slider_TryGetValue(Id wndId, Id nodeId, Name name, float& value);

  // Widgets.
  using StringAction = engine::Delegate<void(std::string)>;
  static void Button_Init(Id wndId, Id nodeId, Name name, Action onClick);
  static void Button_SetText(Id wndId, Id nodeId, Name name, const std::string& text);
  static void Check_AddListener(Id wndId, Id nodeId, Name name, BoolAction listener);
  static void Check_SetCheck(Id wndId, Id nodeId, Name name, bool isOn, bool suppressCallback);
  static void CheckGroup_AddListener(Id wndId, Id nodeId, Name name, const std::string& check,
                                     BoolAction listener);
  static void CheckGroup_SetCheck(Id wndId, Id nodeId, Name name, const std::string& check,
                                  bool isOn, bool suppressCallback);
  static std::string Edit_GetText(Id wndId, Id nodeId, Name name);
  static int32_t Edit_GetNum(Id wndId, Id nodeId, Name name);
  static void Edit_SetText(Id wndId, Id nodeId, Name name, const std::string& text,
                           bool suppressCallback);
  static void Edit_SetListener(Id wndId, Id nodeId, Name name, StringAction listener);
  static bool Edit_TryGetCharactorLimit(Id wndId, Id nodeId, Name name, int32_t& limit);
  static void Edit_SetCharactorLimit(Id wndId, Id nodeId, Name name, int32_t limit);
  static void Edit_SetOnCharactorLimit(Id wndId, Id nodeId, Name name, Action listener);
  // The integer rule of Edit_GetNum.
  static int32_t ParseNum(std::string_view text);

  // Widget texts.
  static void SetText(Id wndId, Id nodeId, Name name, const std::string& text);
  static void Text_SetText(Id wndId, Id nodeId, Name name, const std::string& text);
  static void Glyphane_SetText(Id wndId, Id nodeId, Name name, const std::string& text);
  static void Text_SetColor(Id wndId, Id nodeId, Name name, int32_t r, int32_t g, int32_t b,
                            int32_t a);
  static std::string Text_GetColor(Id wndId, Id nodeId, Name name);

  // Engine text labels.
  static bool Text_SetTextAndGetSize(Id wndId, Id nodeId, Name name, const std::string& str,
                                     float& width, float& height);
  static bool Text_GetPreferredSize(Id wndId, Id nodeId, Name name, const std::string& str,
                                    float& width, float& height);

  // Clip animation.
  static UIAnimation* GetUIAnimation(Id wndId, Id nodeId, Name name);
  static bool Animation_Contains(Id wndId, Id nodeId, Name name, const std::string& animName);
  static void Animation_Play(Id wndId, Id nodeId, Name name, const std::string& animName,
                             Action action, float time);
  static void Animation_PlayAndCallbackEnd(Id wndId, Id nodeId, Name name,
                                           const std::string& animName, Action action);
  static void Animation_State_Play(Id wndId, Id nodeId, Name name, const std::string& animName,
                                   Action action, float time);
  static void Animation_State_Stop(Id wndId, Id nodeId, Name name, const std::string& animName);
  static void Animation_State_SetSpeed(Id wndId, Id nodeId, Name name, const std::string& animName,
                                       float speed);
  static void Animation_Stop(Id wndId, Id nodeId, Name name);
  static void Animation_SetSpeed(Id wndId, Id nodeId, Name name, float speed);
  static void Animation_Sample(Id wndId, Id nodeId, Name name);
  static void Animation_SampleAt(Id wndId, Id nodeId, Name name, const std::string& animName,
                                 float time);
  static bool Animation_TryGetPlaybackTime(Id wndId, Id nodeId, Name name, float& time);
  // Gives the scroll list's grid its appearance animation through the rows above
  // (lists/GridAnimation.h); called once at start-up.
  static void InstallGridAnimationRows();
};

}  // namespace QZ::Framework
