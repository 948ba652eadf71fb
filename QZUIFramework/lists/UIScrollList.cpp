/*
 * Turns drag, fling and scripted-scroll input into one anchored position for the content rect,
 * once per frame. Input handlers and ScrollTo just record moves; LateUpdate sums them onto a base
 * position, bounds the result, writes it to the content and derives the velocity for free motion.
 * Layout and item spans come from the controller that Awake creates, and its existence is what
 * ready() tests. Bounding works in logic coordinates, where an item at s appears in the viewport
 * at L + s, with L the content's logic position. Backgrounds follow the movement step because they
 * read the position it writes.
 */
#include "QZUIFramework/lists/UIScrollList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "QZFramework/core/Game.h"
#include "QZUIFramework/lists/DynamicSizeContentController.h"
#include "QZUIFramework/lists/FixedSizeContentController.h"
#include "QZUIFramework/lists/GridContainer.h"
#include "QZUIFramework/lists/ListMath.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"

namespace QZ::Framework {

using engine::Vector2;
using ScrollList::At;
using ScrollList::Mul;
using ScrollList::SqrMagnitude;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPi = 3.14159265358979f;

// Maps the distance past a bound to the distance shown, which grows ever more slowly and stays
// below viewSize. With a view of 100, a pull of 100 gives (1 - 1 / 1.55) * 100, about 35.5. The
// sign of the input is kept, and an empty view gives 0 rather than a division by zero.
float RubberDelta(float overStretching, float viewSize) {
  if (!(viewSize > 0) || overStretching == 0) return 0;
  const float sign = overStretching > 0 ? 1.0f : -1.0f;
  return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize * sign;
}

// Searches all children for the first name before trying the second, so the preferred name wins
// whatever the sibling order. Falls back to the first child, and returns null only when there is
// no parent or no child.
engine::RectTransform* FindChildRect(engine::Transform* parent, const char* first,
                                     const char* second) {
  if (!parent) return nullptr;
  for (const char* name : {first, second})
    for (int i = 0; i < parent->childCount(); ++i)
      if (engine::Transform* child = parent->GetChild(i); child->gameObject()->name() == name)
        return engine::RectTransform::Of(child);
  return parent->childCount() > 0 ? engine::RectTransform::Of(parent->GetChild(0)) : nullptr;
}
}  // namespace

// ---- scroll states ----------------------------------------------------------------------------

void UIScrollList::ScrollState::Update(float deltaTime) {
  time += deltaTime;
  // Tested before the division below, so a zero duration jumps straight to the end instead of
  // dividing by zero.
  if (duration <= time) {
    current = end;
  } else {
    // Sine ease-out: fast at first, slow near the end. Halfway through the time, k is sin(pi / 4),
    // about 0.71, so 71% of the distance is already covered.
    const float k = std::clamp(std::sin(time / duration * kPi / 2), 0.0f, 1.0f);
    current = start + (end - start) * k;
  }
}

void UIScrollList::ScrollState::Reset() {
  time = duration = 0;
  start = current = end = {};
  onComplete = nullptr;
}

void UIScrollList::ScrollState::Complete() {
  // Moved out before Reset, which clears the callback. The state is already blank when the action
  // runs, so the action may fill it again.
  Action action = std::move(onComplete);
  Reset();
  if (IsCallbackSet(action)) action();
}

// ---- set-up and destruction -------------------------------------------------------------------

UIScrollList::UIScrollList() = default;
UIScrollList::~UIScrollList() {
  // The proxy is shared and can outlive the list, while it was built from raw pointers to the
  // controller and the pool. It is detached here, before those members are destroyed.
  if (m_Proxy) m_Proxy->Detach();
}

engine::RectTransform* UIScrollList::viewport() const { return m_Viewport.get(); }
engine::RectTransform* UIScrollList::content() const { return m_Content.get(); }

void UIScrollList::Awake() {
  auto* data = gameObject()->GetComponent<UIScrollListAdditionalData>();
  if (!data) {
    Common::LogError("UIScrollListAdditionalData not found on " + gameObject()->name());
    return;
  }
  m_Data = data;
  if (auto* scrollRect = gameObject()->GetComponent<engine::ScrollRect>())
    scrollRect->set_enabled(false);
  // A single template becomes a list of one, so the pool works from m_Prefabs alone. This has to
  // happen before the pool is built.
  if (data->m_Prefabs.empty()) {
    if (!data->m_Prefab) engine::Debug::Log("UIList.itemTemplate is null", gameObject());
    data->m_Prefabs = {data->m_Prefab};
  }
  // Returning here leaves m_Controller null, which keeps ready() false and turns the later entry
  // points into no-ops or default results.
  if (!FindParts()) return;
  m_WndAllocator = std::make_unique<UIScrollListAllocator>(data->m_Prefabs, m_Content.get());
  if (!data->m_IsLayoutElementSizeFixed)
    m_Controller = std::make_unique<ScrollList::DynamicSizeContentController>();
  else if (data->m_IsStatic) m_Controller = std::make_unique<ScrollList::FixedSize_Static>();
  else m_Controller = std::make_unique<ScrollList::GridContainer>();
  m_Proxy = std::make_shared<UIScrollListProxy>(m_Controller.get(), m_WndAllocator.get());
  m_Controller->Bind(this);
  // Both start at the content's authored position: the first frame then neither moves the content
  // nor measures a false velocity from the origin.
  m_ContentBasicPosition = m_PrevBoundedContentPosition = m_Content->anchoredPosition();
}

// Parts found by name are written back to the settings record and then cached. The content search
// depends on the viewport, so the viewport is resolved first.
bool UIScrollList::FindParts() {
  if (!m_Data->m_Viewport)
    m_Data->m_Viewport = FindChildRect(transform(), "QZUI_Viewport", "Viewport");
  if (!m_Data->m_Viewport) {
    engine::Debug::LogError("UIList.viewport is null", gameObject());
    return false;
  }
  if (!m_Data->m_Content)
    m_Data->m_Content = FindChildRect(m_Data->m_Viewport.get(), "QZUI_Content", "Content");
  if (!m_Data->m_Content) {
    engine::Debug::LogError("UIList.content is null", gameObject());
    return false;
  }
  m_Viewport = m_Data->m_Viewport;
  m_Content = m_Data->m_Content;
  return true;
}

void UIScrollList::OnDestroy() {
  if (m_Destroyed || !ready()) return;
  // Set before the proxy's callback runs, so a nested OnDestroy returns at once and later frame
  // updates do nothing.
  m_Destroyed = true;
  m_Proxy->OnDestroy();
  // Windows the controller still holds go back first, so the pool frees each exactly once.
  m_Controller->ReleaseAllWnds();
  m_WndAllocator->FreeAll();
}

// ---- per frame ----------------------------------------------------------------------------------

void UIScrollList::Update() {
  if (ready() && !m_Destroyed) m_Controller->Update();
}

void UIScrollList::LateUpdate() {
  if (!ready() || m_Destroyed || !m_Content || !m_Viewport) return;
  // Runs before the movement, so the bounds use the content size and item spans this pass leaves
  // behind.
  m_Controller->LateUpdate();
  UpdateMovement(engine::Time::unscaledDeltaTime());
  UpdateReverseContentSize();
  UpdateBackgrounds();
  m_WndAllocator->PostLateUpdate();
}

// A released drag still counts as active while startFrame is not -1, because UpdateMoves has not
// yet added its distance to the base.
bool UIScrollList::AnyMoveActive() const {
  return m_Dragging || m_DragInfo.startFrame != -1 || !m_ScrollStates.empty();
}

// Returns the summed distance of the running moves and folds ended ones into the base. For a
// scroll from 0 to 300, the base stays 0 while the delta grows; at the end the base becomes 300
// and the delta drops to 0, so nothing jumps.
Vector2 UIScrollList::UpdateMoves(float deltaTime, bool& anyMove) {
  m_Moves.clear();
  if (m_Dragging) {
    m_Moves.push_back(m_DragInfo);
  } else if (m_DragInfo.startFrame != -1) {
    m_ContentBasicPosition = m_ContentBasicPosition + (m_DragInfo.end - m_DragInfo.start);
    m_DragInfo = MoveInfo{};
  }
  bool folded = false;
  const float threshold = m_Data->m_ScrollEndingThreshold;
  // Walks backwards so that erasing an entry does not disturb the indices still to be visited.
  for (int i = static_cast<int>(m_ScrollStates.size()) - 1; i >= 0; --i) {
    ScrollState& state = *m_ScrollStates[i];
    state.Update(deltaTime);
    bool finished = state.isFinished();
    if (!finished) {
      // Compares bounded positions, so a scroll whose remaining travel lies wholly beyond a bound
      // ends early instead of holding the list until its time runs out. A threshold of 0 disables
      // this shortcut, as the comparison is strict.
      const Vector2 d = GetBoundedPosition(state.end) - GetBoundedPosition(state.current);
      finished = SqrMagnitude(d) < threshold * threshold;
    }
    if (finished) {
      m_ContentBasicPosition = m_ContentBasicPosition + (state.end - state.start);
      m_Completions.push_back(std::move(state.onComplete));
      m_ScrollStates.erase(m_ScrollStates.begin() + i);
      folded = true;
    } else {
      m_Moves.push_back(MoveInfo{state.startFrame, state.start, state.current});
    }
  }
  Vector2 delta;
  for (const MoveInfo& move : m_Moves) delta = delta + (move.end - move.start);
  anyMove = !m_Moves.empty();
  if (m_IsConstrainedMoving && !anyMove) {
    m_IsConstrainedMoving = false;
    if (folded) {
      // The folded distance is the target: keep it, and no inertia carries past it.
      if (!m_Dragging) m_Velocity = {};
    } else {
      // After a drag the base restarts from what is on screen, not from the raw pull. If a pull of
      // 100 was shown as 35.5 past the bound, the spring back begins at 35.5.
      m_ContentBasicPosition = m_Content->anchoredPosition();
    }
  } else if (!m_IsConstrainedMoving && anyMove) {
    m_IsConstrainedMoving = true;
  }
  // Callbacks run before UpdateMovement writes this frame's position, so one that reads the
  // content sees last frame's. The delta is already summed, so a scroll started here first
  // contributes on the next frame.
  if (!m_Completions.empty()) {
    // Taken out first: a completion may start another scroll.
    std::vector<Action> completions;
    completions.swap(m_Completions);
    for (Action& action : completions)
      if (IsCallbackSet(action)) action();
  }
  return delta;
}

// Computes raw (base plus moves), then the offset that brings it back in bounds, and treats the
// two phases differently. While a move is active the offset is softened or applied whole and the
// base stays untouched; in free motion the spring or inertia advances the position and stores it
// as the new base.
void UIScrollList::UpdateMovement(float deltaTime) {
  bool anyMove = false;
  const Vector2 delta = UpdateMoves(deltaTime, anyMove);
  const MovementType type = m_Data->m_MovementType;
  const Vector2 raw = m_ContentBasicPosition + delta;
  const Vector2 bounded = type == MovementType::Unrestricted ? raw : GetBoundedPosition(raw);
  Vector2 offset = bounded - raw;
  if (SqrMagnitude(offset) < 1.401298e-45f) offset = {};
  const Vector2 viewSize = ScrollList::RectSize(m_Viewport.get());
  // Gives back part of the correction, leaving the content past the bound by the rubber amount.
  // With raw 100 too far in a view of 100, the offset shrinks from -100 to about -64.5, so 35.5
  // remains visible.
  if (m_IsConstrainedMoving && type == MovementType::Elastic) {
    offset.x -= RubberDelta(offset.x, viewSize.x);
    offset.y -= RubberDelta(offset.y, viewSize.y);
  }
  Vector2 position = raw + offset;
  if (!m_IsConstrainedMoving && deltaTime > 0 &&
      (SqrMagnitude(offset) >= 1e-10f || SqrMagnitude(m_Velocity) >= 1e-10f)) {
    for (int axis = 0; axis < 2; ++axis) {
      float& v = At(m_Velocity, axis);
      // Each axis is handled alone: one can spring back while the other still glides. Here
      // position holds the bounded target and raw the starting point of the spring.
      if (type == MovementType::Elastic && At(offset, axis) != 0) {
        float speed = v;
        At(position, axis) = engine::SmoothDamp(At(raw, axis), At(position, axis), speed,
                                                m_Data->m_Elasticity * 0.3f, kInf, deltaTime);
        if (std::abs(speed) < 1) speed = 0;
        v = speed;
      } else if (m_Data->m_Inertia) {
        // Raising the rate to the frame time makes the decay independent of frame rate: at a rate
        // of 0.25, half a second halves the speed, whether taken in one step or several.
        v *= std::pow(m_Data->m_DecelerationRate, deltaTime);
        if (std::abs(v) < 1) v = 0;
        At(position, axis) += v * deltaTime;
      } else {
        v = 0;
      }
    }
    // Inertia was added after the first bounding, so the clamped type has to be bounded again.
    if (type == MovementType::Clamped) position = GetBoundedPosition(position);
    m_ContentBasicPosition = position;
  }
  m_Content->set_anchoredPosition(position);
  if (m_IsConstrainedMoving && m_Data->m_Inertia && deltaTime > 0) {
    const Vector2 observed = (position - m_PrevBoundedContentPosition) * (1 / deltaTime);
    // Smooths out jitter by blending towards the observed speed. Moving 10 units in 0.02 s is 500
    // per second, and a velocity of 0 takes 20% of that, giving 100; frames of 0.1 s or longer
    // adopt the observed speed outright.
    m_Velocity = m_Velocity + (observed - m_Velocity) * std::clamp(deltaTime * 10, 0.0f, 1.0f);
  }
  // Updated on idle frames too, so the first frame of a new move measures only its own motion.
  m_PrevBoundedContentPosition = position;
}

// ---- bounds -------------------------------------------------------------------------------------

float UIScrollList::BoundAxis(int axis, float L, float V, float C, float A0, float A1) const {
  if (!m_Data->m_EnsureBoundedMovement) {
    if (C < V) {
      const bool centre =
          axis == 0 ? m_Data->m_CenterizeSmallContentX : m_Data->m_CenterizeSmallContentY;
      // A content of 60 in a viewport of 100 sits at 20 when centred, otherwise at 0; the index
      // area is not consulted.
      return centre ? (V - C) / 2 : 0;
    }
    // An area from 200 to 260 in a viewport of 100 gives L = -180, which shows it from 20 to 80.
    if (A1 - A0 < V) L = (V - (A0 + A1)) / 2;
    else if (L + A0 > 0) L = -A0;
    else if (L + A1 < V) L = V - A1;
    // Applied after the area, so the content edges win. A content of 1000 in a viewport of 100
    // keeps L between -900 and 0, even if centring the area asked for more.
    if (L > 0) L = 0;
    else if (L + C < V) L = V - C;
    return L;
  }
  const float B = m_Data->m_BoundBounce;
  const float S = (A0 < -10000 || A1 > 10000) ? kInf : A1 - A0;
  // An area shorter than the viewport plus both bounces is extended by the shortfall at each end.
  // With V = 100, B = 20 and an area from 200 to 260, d is 80, the area becomes 120 to 340, and L
  // may range from -240 to -120. Content size plays no part in this mode.
  if (S < V + 2 * B) {
    const float d = V + 2 * B - S;
    A0 -= d;
    A1 += d;
  }
  if (L + A0 > 0) L = -A0;
  else if (L + A1 < V) L = V - A1;
  return L;
}

Vector2 UIScrollList::GetBoundedPosition(Vector2 position) const {
  if (!ready() || !m_Content || !m_Viewport) return position;
  const Vector2 a = anchor();
  const Vector2 negA{-a.x, -a.y};
  // With an anchor of 1, an anchored position of 300 is logic -300. The same multiplication
  // converts back at the end, which restores the value for anchor components of 1 or -1.
  Vector2 L = Mul(position, negA);
  const Vector2 V = ScrollList::RectSize(m_Viewport.get());
  const Vector2 C = m_Content->sizeDelta();
  Vector2 A0{-kInf, -kInf}, A1{kInf, kInf};
  const int32_t n = m_Controller->count();
  if (n > 0) {
    // Evaluated anew at every bounding, so the area follows layout changes.
    if (m_VisibleContentSpan.first != INT_MIN)
      A0 = m_Controller->GetWndLogicStart(std::clamp(m_VisibleContentSpan.first, 0, n - 1));
    if (m_VisibleContentSpan.second != INT_MAX)
      A1 = m_Controller->GetWndLogicEnd(std::clamp(m_VisibleContentSpan.second, 0, n - 1));
  }
  for (int axis = 0; axis < 2; ++axis)
    At(L, axis) =
        BoundAxis(axis, At(L, axis), At(V, axis), At(C, axis), At(A0, axis), At(A1, axis));
  return Mul(L, negA);
}

void UIScrollList::SetBoundsByIndex(int32_t start, int32_t end) {
  // The log counts from 1. Widening to 64 bits first keeps INT_MAX + 1 from overflowing.
  engine::Debug::Log("SetBoundsByIndex(" + std::to_string(static_cast<int64_t>(start) + 1) + ", " +
                         std::to_string(static_cast<int64_t>(end) + 1) + ")",
                     gameObject());
  m_VisibleContentSpan = {start, end};
}

// ---- scripted scrolls and queries -------------------------------------------------------------

void UIScrollList::ScrollTo(int32_t index, float easingTime, Vector2 viewportTargetPivot,
                            Vector2 gridTargetPivot, Action onComplete) {
  char easing[32];
  std::snprintf(easing, sizeof easing, "%g", static_cast<double>(easingTime));
  engine::Debug::Log("ScrollTo(" + std::to_string(index) + ", " + easing + ")", gameObject());
  if (!ready()) return;
  const Vector2 V = ScrollList::RectSize(m_Viewport.get());
  const Vector2 a = anchor();
  const Vector2 s = m_Controller->GetWndLogicStart(index);
  const Vector2 e = m_Controller->GetWndLogicEnd(index);
  // Turns a pivot into a fraction measured from the anchor corner: p becomes 1 - p for an anchor
  // of 1 and stays p for -1, while 0.5 is the middle either way.
  const Vector2 fv = (Vector2::one() - Mul(viewportTargetPivot * 2 - Vector2::one(), a)) * 0.5f;
  const Vector2 fg = (Vector2::one() - Mul(gridTargetPivot * 2 - Vector2::one(), a)) * 0.5f;
  // Logic position that puts the item's point on the viewport's point. With a viewport of 100, an
  // item from 400 to 440 and both pivots 0.5, it is 50 - 420 = -370, or anchored 370 for an anchor
  // of 1. The target is not bounded here; the movement step does that each frame.
  const Vector2 targetLogic = Mul(fv, V) - (s + Mul(e - s, fg));
  auto state = std::make_unique<ScrollState>();
  state->startFrame = engine::Time::frameCount();
  state->duration = easingTime;
  state->start = state->current = m_Content->anchoredPosition();
  state->end = Mul(targetLogic, a) * -1;
  state->onComplete = std::move(onComplete);
  // Only a free list re-reads its base: an active move's delta is not in it yet.
  if (!AnyMoveActive()) m_ContentBasicPosition = m_Content->anchoredPosition();
  m_ScrollStates.push_back(std::move(state));
}

int32_t UIScrollList::GetFocusIndex(Vector2 viewportPivot) {
  if (!ready()) return 0;
  const Vector2 V = ScrollList::RectSize(m_Viewport.get());
  const Vector2 a = anchor();
  const Vector2 fv = (Vector2::one() - Mul(viewportPivot * 2 - Vector2::one(), a)) * 0.5f;
  // Inverse of the mapping in ScrollTo: for a viewport of 100 at anchored 370 with anchor 1, the
  // middle is 50 + 370 = 420 in content logic, inside an item spanning 400 to 440.
  return m_Controller->GetFocusIndex(Mul(fv, V) + Mul(a, m_Content->anchoredPosition()));
}

int32_t UIScrollList::GetWndBase(int32_t index) const {
  return ready() ? static_cast<int32_t>(m_Controller->GetWndBase(index)) : -1;
}

void UIScrollList::SetDirty() {
  if (ready()) m_Controller->SetDirty();
}

// ---- dragging -----------------------------------------------------------------------------------

bool UIScrollList::LocalCursor(const engine::PointerEventData& eventData, Vector2& local) const {
  return engine::ScreenPointToLocalPointInRectangle(*m_Viewport, eventData.position,
                                                    eventData.pressEventCamera(), local);
}

void UIScrollList::OnBeginDrag(engine::PointerEventData& eventData) {
  if (!ready() || m_Dragging) return;  // one pointer owns the drag
  Vector2 local;
  // Checked before any state changes, so a cursor that cannot be projected leaves no half-started
  // drag.
  if (!LocalCursor(eventData, local)) return;
  m_Dragging = true;
  m_DragPointerId = eventData.pointerId;
  if (m_DragInfo.startFrame != -1) {
    // A drag that ended this frame is not folded yet: fold it before the new one starts.
    m_ContentBasicPosition = m_ContentBasicPosition + (m_DragInfo.end - m_DragInfo.start);
  }
  m_StartLocalCursor = m_LocalCursor = local;
  const Vector2 p = m_Content->anchoredPosition();
  m_DragInfo = MoveInfo{engine::Time::frameCount(), p, p};
}

void UIScrollList::OnDrag(engine::PointerEventData& eventData) {
  if (!m_Dragging || eventData.pointerId != m_DragPointerId) return;
  Vector2 local;
  if (!LocalCursor(eventData, local)) return;
  const Vector2 V = ScrollList::RectSize(m_Viewport.get());
  const Vector2 C = ScrollList::RectSize(m_Content.get());
  // Shifts the drag origin along with the cursor on the cross axis, so their difference, and with
  // it the drag's distance on that axis, does not change.
  if (isVertical() && C.x < V.x) m_StartLocalCursor.x += local.x - m_LocalCursor.x;
  if (!isVertical() && C.y < V.y) m_StartLocalCursor.y += local.y - m_LocalCursor.y;
  // Measured from the start of the drag rather than added up per event, so a skipped event loses
  // no distance.
  m_DragInfo.end = m_DragInfo.start + local - m_StartLocalCursor;
  m_LocalCursor = local;
}

void UIScrollList::OnEndDrag(engine::PointerEventData& eventData) {
  if (!m_Dragging || eventData.pointerId != m_DragPointerId) return;
  // m_DragInfo is kept on purpose: the next UpdateMoves, or a new drag beginning before it, still
  // has to fold its distance into the base.
  m_Dragging = false;
  m_StartLocalCursor = {};
}

// ---- size and backgrounds -----------------------------------------------------------------------

void UIScrollList::UpdateReverseContentSize() {
  const bool fx = m_Data->m_ReverseContentSizeControllX;
  const bool fy = m_Data->m_ReverseContentSizeControllY;
  engine::RectTransform* own = rectTransform();
  if ((!fx && !fy) || !own) return;
  const Vector2 C = m_Content->sizeDelta();
  const Vector2 target{
      std::clamp(C.x, m_Data->m_MinSize.x, std::max(m_Data->m_MinSize.x, m_Data->m_MaxSize.x)),
      std::clamp(C.y, m_Data->m_MinSize.y, std::max(m_Data->m_MinSize.y, m_Data->m_MaxSize.y))};
  Vector2 size = own->sizeDelta();
  const bool differs = (fx && !ScrollList::Approximately(size.x, target.x)) ||
                       (fy && !ScrollList::Approximately(size.y, target.y));
  // Leaving here on steady frames avoids requesting a layout rebuild every frame.
  if (!differs) return;
  if (fx) size.x = target.x;
  if (fy) size.y = target.y;
  own->set_sizeDelta(size);
  engine::LayoutRebuilder::MarkLayoutForRebuild(own);
}

void UIScrollList::UpdateBackgrounds() {
  if (m_Data->m_ContentBackground) UpdateBackground(m_Data->m_ContentBackground.get(), {});
  for (const auto& info : m_Data->m_BackgroundInfos)
    if (info.rectTransform) UpdateBackground(info.rectTransform.get(), info.padding);
}

void UIScrollList::UpdateBackground(engine::RectTransform* bg,
                                    const UIScrollListAdditionalData::Padding& padding) {
  bg->set_anchorMin({0.5f, 0.5f});
  bg->set_anchorMax({0.5f, 0.5f});
  // The pivot is placed at the centre of the area inside the padding, so positions below refer to
  // that area. A width of 200 with padding 20 left and 40 right leaves 140, and the pivot is (20 +
  // 70) / 200 = 0.45.
  const Vector2 G = bg->sizeDelta();
  const Vector2 inner{std::max(G.x - (padding.left + padding.right), 0.0f),
                      std::max(G.y - (padding.top + padding.bottom), 0.0f)};
  // A zero-sized background keeps a centred pivot rather than a NaN one.
  bg->set_pivot({G.x != 0 ? (padding.left + inner.x / 2) / G.x : 0.5f,
                 G.y != 0 ? (padding.bottom + inner.y / 2) / G.y : 0.5f});
  const Vector2 V = ScrollList::RectSize(m_Viewport.get());
  const Vector2 C = m_Content->sizeDelta();
  const Vector2 P = m_Content->anchoredPosition();
  const Vector2 a = anchor();
  // Offset of the content's centre from the viewport's centre. For content 1000, viewport 100 and
  // anchor 1, it runs from -450 at position 0 to 450 at position 900.
  Vector2 O = P - Mul(C, a) * 0.5f + Mul(V, a) * 0.5f;
  if (m_Data->m_CustomBackgroundOffsetScale) {
    bg->set_anchoredPosition(Mul(O, m_Data->m_BackgroundOffsetScale));
    return;
  }
  // R is the background's spare half-size and Q the content's. Scaling by R / Q makes both reach
  // their edges together: with an inner height of 300, the -450 above becomes -100, aligning the
  // background's top with the viewport's. The clamp stops it there during elastic overshoot, and
  // an axis whose content fits stays centred at 0.
  const Vector2 R = (inner - V) * 0.5f;
  const Vector2 Q = (C - V) * 0.5f;
  Vector2 out;
  for (int axis = 0; axis < 2; ++axis) {
    const float q = At(Q, axis);
    if (At(C, axis) > At(V, axis) && q > 0)
      At(out, axis) = std::clamp(At(O, axis), -q, q) * At(R, axis) / q;
  }
  bg->set_anchoredPosition(out);
}

}  // namespace QZ::Framework
