#pragma once
// UIScrollList: the framework's virtualised scroll view. It moves a content rect inside a viewport
// by dragging, inertia, elastic bounds and scripted scrolls; its content controller decides which
// items have windows and where (AContentController.h, GridContainer.h); windows come from its
// UIScrollListAllocator; scripts drive it through its UIScrollListProxy.
//
// Set-up (Awake), in order: the settings record UIScrollListAdditionalData on the same object
// (else "UIScrollListAdditionalData not found on <name>" through Common::LogError, and the list
// stays inert); an engine ScrollRect on the object is disabled; no template gives the engine log
// line "UIList.itemTemplate is null" and set-up goes on (creating an item window then fails,
// logged once); viewport: m_Viewport, else the child "QZUI_Viewport", "Viewport" or the first
// child; content the same inside the viewport ("QZUI_Content", "Content"). A missing viewport or
// content logs "UIList.viewport is null" / "UIList.content is null" and stops the set-up (inert).
// Then the pool, the controller (dynamic when sizes are not fixed, static when m_IsStatic, else
// the grid) and the proxy.
//
// Each frame: Update forwards to the controller; LateUpdate runs the controller's late update,
// the movement (unscaled frame time), the reverse content size control, the backgrounds and the
// pool's end-of-frame pass.
//
// Coordinates: positions are the content's anchored positions; logic = anchored x (-anchor) per
// axis, so the viewport spans [0, size] from the anchor corner inwards.
//
// Movement:
// - Moves: the drag (from its begin until the first frame after its end) and every running
//   ScrollTo add their deltas to a base position. The base is re-read from the content only when
//   no move is active; in the frame the last ScrollTo finishes it keeps the folded target and the
//   velocity is cleared (unless dragging), so a scripted scroll lands on its target.
// - Bounded by the content size (centred when smaller than the viewport and the axis's centring
//   flag is set), or by the area SetBoundsByIndex names (mode 1; centred when shorter than the
//   viewport), or, with m_EnsureBoundedMovement, only by that area widened by m_BoundBounce per
//   side (mode 2). With no items there are no index bounds.
// - Elastic: past a bound a move trails it by the rubber amount; free motion springs back
//   (SmoothDamp, smoothing time = elasticity x 0.3). Inertia: velocity follows observed motion
//   while a move is active and decays by decelerationRate per second after; speeds below 1 stop.
// - A frame time <= 0 changes no velocity (no NaN).
// Dragging: one pointer owns a drag from its begin to its end; other pointers' drag events are
// ignored meanwhile. A vertical list whose content is narrower than the viewport ignores
// horizontal motion (and the other way round).
// Scripted scrolls: ScrollTo(index, easing, viewportPivot, gridPivot, onComplete) eases (sine out)
// the point gridPivot of item `index` to the point viewportPivot of the viewport; easing 0 arrives
// on the next frame. Completions of one frame run newest first, after all states were advanced.
// Destruction: the proxy's OnDestroy (the Lua callback unless quitting), then every window the
// controller holds goes back to the pool, then the pool frees its windows.
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "QZUIFramework/lists/AContentController.h"
#include "QZUIFramework/lists/UIScrollListAllocator.h"
#include "QZUIFramework/lists/UIScrollListProxy.h"
#include "engine/core/Delegate.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "support/UIScrollListAdditionalData.h"

namespace QZ::Framework {

class UIScrollList : public engine::UIBehaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
 public:
  using Action = engine::Delegate<void()>;
  using MovementType = UIScrollListAdditionalData::MovementType;

  struct MoveInfo {
    int startFrame = -1;
    engine::Vector2 start, end;
  };
  struct ScrollState {
    int startFrame = 0;
    float time = 0, duration = 0;
    engine::Vector2 start, current, end;
    Action onComplete;
    void Update(float deltaTime);
    bool isFinished() const { return time >= duration; }
    engine::Vector2 GetCurrent() const { return isFinished() ? end : current; }
    void Reset();
    void Complete();
  };

  UIScrollList();
  ~UIScrollList() override;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // False when set-up stopped (no record, viewport or content).
  bool ready() const { return m_Controller != nullptr; }

  engine::RectTransform* viewport() const;
  engine::RectTransform* content() const;
  UIScrollListAdditionalData* data() const { return m_Data.get(); }
  bool isVertical() const { return m_Data->m_IsVertical; }
  bool isLayoutByViewportSize() const { return m_Data->m_IsLayoutByViewportSize; }
  engine::Vector2 interval() const { return m_Data->m_Interval; }
  const engine::Template* prefab() const { return m_Data->m_Prefab.get(); }
  const std::vector<engine::Ref<engine::Template>>& prefabs() const { return m_Data->m_Prefabs; }
  Vector2Int gridLimit() const { return m_Data->m_GridLimit; }
  engine::Vector2 paddingStart() const { return m_Data->m_PaddingStart; }
  engine::Vector2 paddingEnd() const { return m_Data->m_PaddingEnd; }
  engine::Vector2 anchor() const { return m_Data->m_Anchor; }
  engine::Vector2 layoutDir() const { return {-anchor().x, -anchor().y}; }
  bool enableOnShowAnim() const { return m_Data->m_EnableOnShowAnim; }
  void set_enableOnShowAnim(bool v) { m_Data->m_EnableOnShowAnim = v; }
  const std::string& onShowAnimPath() const { return m_Data->m_OnShowAnimPath; }
  const std::string& onShowAnimName() const { return m_Data->m_OnShowAnimName; }
  float onShowAnimInterval() const { return m_Data->m_OnShowAnimInterval; }
  bool inertia() const { return m_Data->m_Inertia; }
  void set_inertia(bool v) { m_Data->m_Inertia = v; }
  float decelerationRate() const { return m_Data->m_DecelerationRate; }
  void set_decelerationRate(float v) { m_Data->m_DecelerationRate = v; }
  float elasticity() const { return m_Data->m_Elasticity; }
  void set_elasticity(float v) { m_Data->m_Elasticity = v; }
  UIScrollListProxy* proxy() const { return m_Proxy.get(); }
  const std::shared_ptr<UIScrollListProxy>& sharedProxy() const { return m_Proxy; }
  UIScrollListAllocator* wndAllocator() const { return m_WndAllocator.get(); }
  ScrollList::AContentController* controller() const { return m_Controller.get(); }
  engine::Vector2 velocity() const { return m_Velocity; }
  // A fling from code (the velocity a released drag would leave).
  void set_velocity(engine::Vector2 v) { m_Velocity = v; }
  bool dragging() const { return m_Dragging; }
  int scrollStateCount() const { return static_cast<int>(m_ScrollStates.size()); }

  UIScrollListProxy* GetProxy() const { return m_Proxy.get(); }
  void ScrollTo(int32_t index, float easingTime, engine::Vector2 viewportTargetPivot,
                engine::Vector2 gridTargetPivot, Action onComplete);
  void SetBoundsByIndex(int32_t start, int32_t end);
  int32_t GetFocusIndex(engine::Vector2 viewportPivot);
  int32_t GetWndBase(int32_t index) const;
  void SetDirty();

  // The bounded position of a content position (as the movement bounds it).
  engine::Vector2 GetBoundedPosition(engine::Vector2 position) const;

  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;

 private:
  bool FindParts();
  engine::Vector2 UpdateMoves(float deltaTime, bool& anyMove);
  void UpdateMovement(float deltaTime);
  void UpdateReverseContentSize();
  void UpdateBackgrounds();
  void UpdateBackground(engine::RectTransform* background,
                        const UIScrollListAdditionalData::Padding& padding);
  float BoundAxis(int axis, float logic, float viewSize, float contentSize, float areaStart,
                  float areaEnd) const;
  bool LocalCursor(const engine::PointerEventData& eventData, engine::Vector2& local) const;
  bool AnyMoveActive() const;

  engine::Vector2 m_Velocity;
  bool m_IsConstrainedMoving = false;
  engine::Vector2 m_PrevBoundedContentPosition;
  engine::Vector2 m_ContentBasicPosition;
  std::unique_ptr<ScrollList::AContentController> m_Controller;
  std::shared_ptr<UIScrollListProxy> m_Proxy;
  std::unique_ptr<UIScrollListAllocator> m_WndAllocator;
  engine::Vector2 m_StartLocalCursor, m_LocalCursor;
  bool m_Dragging = false;
  int m_DragPointerId = 0;
  MoveInfo m_DragInfo;
  std::pair<int32_t, int32_t> m_VisibleContentSpan{INT_MIN, INT_MAX};
  std::vector<std::unique_ptr<ScrollState>> m_ScrollStates;
  engine::Ref<UIScrollListAdditionalData> m_Data;
  engine::Ref<engine::RectTransform> m_Viewport, m_Content;
  // Scratch of the move accumulation, kept so steady frames allocate nothing.
  std::vector<MoveInfo> m_Moves;
  std::vector<Action> m_Completions;
  bool m_Destroyed = false;
};

}  // namespace QZ::Framework
