/*
 * Places rectangles relative to their parent's rectangle and indexes the enabled UI components of
 * each object by interface. Setters store anchors, pivot, size or position and end in Recalculate,
 * which derives the rect and local position from the parent's rect and recurses into the children
 * when the rect changed. In the other direction, a direct move of the transform reaches
 * OnTransformChanged and becomes an anchored position; settingPosition_ keeps the two directions
 * from feeding each other. Enabling and disabling components fills and empties the cached lists
 * and slots. The free functions at the end map screen points onto a rect's plane.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/input/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// UIBehaviour
// ---------------------------------------------------------------------------------------------
void UIBehaviour::OnEnable() {
  // On a plain transform the component is registered nowhere; Upgrade picks it up later if it is
  // still enabled then.
  if (RectTransform* rt = rectTransform()) rt->Register(this);
  ui_detail::BumpVersion();
}

void UIBehaviour::OnDisable() {
  // The rect transform holds plain pointers, so this has to run before the component goes away, or
  // the lists would dangle.
  if (RectTransform* rt = rectTransform()) rt->Unregister(this);
  ui_detail::BumpVersion();
}

RectTransform* UIBehaviour::rectTransform() const {
  GameObject* go = gameObject();
  return go ? RectTransform::Of(go) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// RectTransform
// ---------------------------------------------------------------------------------------------
GameObject* RectTransform::CreateUIObject(std::string name, Transform* parent) {
  return GameObject::CreateWith<RectTransform>(std::move(name), parent);
}

// Layout and raycast walks ask this of every child; an exact type check costs far less than a cast.
RectTransform* RectTransform::Of(Transform* t) {
  return t && typeid(*t) == typeid(RectTransform) ? static_cast<RectTransform*>(t) : nullptr;
}
RectTransform* RectTransform::Of(GameObject* go) { return go ? Of(go->transform()) : nullptr; }

RectTransform* RectTransform::Upgrade(GameObject* go) {
  if (!go || go->destroyed()) return nullptr;
  if (RectTransform* rt = Of(go)) return rt;
  const Vector3 local = go->transform()->localPosition();
  auto* rt = static_cast<RectTransform*>(go->ReplaceTransform(std::make_unique<RectTransform>()));
  if (!rt) return nullptr;
  // UI components enabled before had no rect transform to register with.
  for (auto& c : go->components())
    if (auto* b = dynamic_cast<UIBehaviour*>(c.get()); b && b->isActiveAndEnabled())
      rt->Register(b);
  rt->set_localPosition(local);  // placed against the parent: the anchored position takes it up
  return rt;
}

void RectTransform::set_anchorMin(Vector2 v) {
  if (v == anchorMin_) return;
  anchorMin_ = v;
  Recalculate();
}

void RectTransform::set_anchorMax(Vector2 v) {
  if (v == anchorMax_) return;
  anchorMax_ = v;
  Recalculate();
}

void RectTransform::set_pivot(Vector2 v) {
  if (v == pivot_) return;
  // With coinciding anchors the local position stays and only the rect shifts: at width 100, going
  // from pivot 0.5 to 0 changes rect.x from -50 to 0.
  pivot_ = v;
  Recalculate();
}

void RectTransform::set_sizeDelta(Vector2 v) {
  if (v == sizeDelta_) return;
  sizeDelta_ = v;
  Recalculate();
}

void RectTransform::set_anchoredPosition(Vector2 v) {
  if (v == anchoredPosition_) return;
  anchoredPosition_ = v;
  Recalculate();
}

void RectTransform::set_anchoredPosition3D(Vector3 v) {
  const Vector3 lp = localPosition();
  // Anchors have no depth, so z goes straight into the local position. The flag makes
  // OnTransformChanged ignore this write, and x and y then take the normal anchored route.
  if (lp.z != v.z) {
    settingPosition_ = true;
    set_localPosition({lp.x, lp.y, v.z});
    settingPosition_ = false;
  }
  set_anchoredPosition({v.x, v.y});
}

// offsetMin = own min corner - anchor box min. With size = box + sizeDelta and
// min = box.min + box.size * pivot + anchoredPosition - size * pivot, this reduces to
// anchoredPosition - sizeDelta * pivot (no parent rect involved).
Vector2 RectTransform::offsetMin() const {
  // With anchored position 10, size delta 100 and pivot 0.5 this gives -40, and offsetMax gives
  // 60.
  return {anchoredPosition_.x - sizeDelta_.x * pivot_.x,
          anchoredPosition_.y - sizeDelta_.y * pivot_.y};
}

Vector2 RectTransform::offsetMax() const {
  return {anchoredPosition_.x + sizeDelta_.x * (1 - pivot_.x),
          anchoredPosition_.y + sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::set_offsetMin(Vector2 v) {
  // Moves the min corner and leaves the max corner in place. With pivot 0.5, position 0 and size
  // delta 100, going from -50 to -30 gives d = 20, size delta 80 and position 10, so offsetMax is
  // still 50.
  const Vector2 d = v - offsetMin();
  sizeDelta_ = sizeDelta_ - d;
  anchoredPosition_ = {anchoredPosition_.x + d.x * (1 - pivot_.x),
                       anchoredPosition_.y + d.y * (1 - pivot_.y)};
  Recalculate();
}

void RectTransform::set_offsetMax(Vector2 v) {
  // The mirror case keeps the min corner: from the same start, going from 50 to 70 gives size
  // delta 120 and position 10, so offsetMin stays -50.
  const Vector2 d = v - offsetMax();
  sizeDelta_ = sizeDelta_ + d;
  anchoredPosition_ = {anchoredPosition_.x + d.x * pivot_.x, anchoredPosition_.y + d.y * pivot_.y};
  Recalculate();
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
  const Rect r = rect_;
  out[0] = {r.xMin(), r.yMin(), 0};
  out[1] = {r.xMin(), r.yMax(), 0};
  out[2] = {r.xMax(), r.yMax(), 0};
  out[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  GetLocalCorners(out);
  for (int i = 0; i < 4; ++i) out[i] = TransformPoint(out[i]);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  // Solves size = parent size * anchor span + sizeDelta for sizeDelta. With a parent 400 wide and
  // anchors at 0.25 and 0.75, a size of 300 needs a delta of 100. Stretched anchors stay
  // stretched, so a later parent resize changes the size again.
  const Rect p = parentRect();
  const float parentSize = i == 0 ? p.width : p.height;
  const float anchorSpan = i == 0 ? anchorMax_.x - anchorMin_.x : anchorMax_.y - anchorMin_.y;
  Vector2 sd = sizeDelta_;
  (i == 0 ? sd.x : sd.y) = size - parentSize * anchorSpan;
  set_sizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool end = edge == Edge::Top || edge == Edge::Right;
  const float anchorValue = end ? 1.0f : 0.0f;
  // Both anchors land on the same edge, so the size delta is the whole size. For the right edge
  // with inset 10, size 100 and pivot 0.5 the position is -10 - 50 = -60; for the left edge it is
  // 10 + 50 = 60.
  Vector2 amin = anchorMin_, amax = anchorMax_, sd = sizeDelta_, ap = anchoredPosition_;
  (axis == 0 ? amin.x : amin.y) = anchorValue;
  (axis == 0 ? amax.x : amax.y) = anchorValue;
  (axis == 0 ? sd.x : sd.y) = size;
  const float pv = axis == 0 ? pivot_.x : pivot_.y;
  (axis == 0 ? ap.x : ap.y) = end ? -inset - size * (1 - pv) : inset + size * pv;
  // The four fields are stored together before the single Recalculate, so children and callbacks
  // do not see a half-applied placement.
  anchorMin_ = amin;
  anchorMax_ = amax;
  sizeDelta_ = sd;
  anchoredPosition_ = ap;
  Recalculate();
}

void RectTransform::SetLayoutAlongAxis(int axis, float pos, float size) {
  Vector2 amin = anchorMin_, amax = anchorMax_, sd = sizeDelta_, ap = anchoredPosition_;
  // Layout positions count from the parent's top-left corner, so anchor there.
  if (axis == 0) {
    amin.x = amax.x = 0;
    // A negative size keeps the stored size delta. Since the anchors now coincide, that delta
    // becomes the full size, even if the anchors were stretched before.
    if (size >= 0) sd.x = size;
    ap.x = pos + sd.x * pivot_.x;
  } else {
    amin.y = amax.y = 1;
    if (size >= 0) sd.y = size;
    // Layout positions grow downwards while y grows upwards, hence the signs: pos 20, size 30 and
    // pivot 0.5 give -20 - 15 = -35.
    ap.y = -pos - sd.y * (1 - pivot_.y);
  }
  // A layout pass that arrives at the same placement stops here and triggers no recalculation.
  if (amin == anchorMin_ && amax == anchorMax_ && sd == sizeDelta_ && ap == anchoredPosition_)
    return;
  anchorMin_ = amin;
  anchorMax_ = amax;
  sizeDelta_ = sd;
  anchoredPosition_ = ap;
  Recalculate();
}

namespace {
// The anchors' box in the parent rect.
struct AnchorBox {
  Vector2 min, max;
  // A parent rect of {-100, -50, 200, 100} with anchors (0, 0) and (1, 0.5) gives a box from
  // (-100, -50) to (100, 0).
  AnchorBox(Rect p, Vector2 anchorMin, Vector2 anchorMax)
      : min{p.x + p.width * anchorMin.x, p.y + p.height * anchorMin.y},
        max{p.x + p.width * anchorMax.x, p.y + p.height * anchorMax.y} {}
  Vector2 size() const { return {max.x - min.x, max.y - min.y}; }
  // Where the anchored position counts from.
  Vector2 PointAt(Vector2 pivot) const {
    // When both anchors coincide the box has no size and the pivot drops out of the result.
    return {min.x + (max.x - min.x) * pivot.x, min.y + (max.y - min.y) * pivot.y};
  }
};
}  // namespace

// Uses the cached parent, which is still the old one during a reparent until OnParentChanged runs.
Rect RectTransform::parentRect() const { return parentRT_ ? parentRT_->rect_ : Rect{}; }

bool RectTransform::ignoresLayout() const {
  for (const ILayoutIgnorer* i : layoutIgnorers_)
    if (i->ignoreLayout()) return true;
  return false;
}

void RectTransform::Recalculate() {
  if (!gameObject() || destroyed()) return;
  const AnchorBox box(parentRect(), anchorMin_, anchorMax_);
  const Vector2 size = box.size() + sizeDelta_;
  // The rect is relative to the pivot: size 100 by 40 with pivot (0, 1) gives {0, -40, 100, 40}.
  const Rect r{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  // Must come before the early return below. A pure move changes the local position but not the
  // pivot-relative rect, and the children then need no new local placement.
  SetDrivenLocalPosition(box.PointAt(pivot_) + anchoredPosition_);
  if (r == rect_) return;
  // A pivot change can move the rect's corners without resizing it. Children are still placed anew
  // in that case, but the size callbacks are skipped.
  const bool resized = r.width != rect_.width || r.height != rect_.height;
  // Stored before the recursion, because the children read it through parentRect().
  rect_ = r;
  MarkChanged();
  // Meshes are relative to the pivot: a pivot move changes them even at the same size.
  if (graphic_) graphic_->SetVerticesDirty();
  // Children hang off this rect's corners and size, so they follow at once.
  for (auto& child : gameObject()->children())
    if (RectTransform* c = Of(child.get())) c->Recalculate();
  // The recursion has finished here, so components are notified from the deepest resized child
  // upwards and find the rects below them up to date.
  if (resized) {
    // Index loop: a callback may enable or disable components.
    for (std::size_t i = 0; i < uiComponents_.size(); ++i)
      uiComponents_[i]->OnRectTransformDimensionsChange();
    if (parentRT_ && parentRT_->hasLayoutGroup()) LayoutRebuilder::MarkLayoutForRebuild(this);
  }
}

void RectTransform::SetDrivenLocalPosition(Vector2 xy) {
  const Vector3 lp = localPosition();
  // An unchanged position is not written again, which spares the transform a needless change.
  if (lp.x == xy.x && lp.y == xy.y) return;
  // Without the flag OnTransformChanged would take this write for an outside move and derive the
  // anchored position back from the sum, letting rounding errors creep in.
  settingPosition_ = true;
  set_localPosition({xy.x, xy.y, lp.z});
  settingPosition_ = false;
}

Vector2 RectTransform::AnchorReference() const {
  return AnchorBox(parentRect(), anchorMin_, anchorMax_).PointAt(pivot_);
}

void RectTransform::OnTransformChanged() {
  // An outside move only has to update the anchored position. Recalculate is not needed, since
  // neither the size nor the pivot-relative rect depends on it.
  if (settingPosition_) return;
  const Vector3 lp = localPosition();
  const Vector2 ref = AnchorReference();
  // Mid-reparent (the parent changed, parentRT_ not yet): a local position left as it was means
  // "keep the local values" (SetParent without world position), so the anchored position stays;
  // a recomputed one keeps the world position and is measured against the new parent next.
  if (gameObject() && Of(parent()) != parentRT_) {
    // Exact comparison works because Recalculate wrote this same sum. With reference 0 and
    // anchored position 10, an x still at 10 means the local values were kept, while 60 means a
    // new position was computed.
    measureAfterReparent_ =
        !(lp.x == ref.x + anchoredPosition_.x && lp.y == ref.y + anchoredPosition_.y);
    return;
  }
  // Someone moved the transform directly: the anchored position follows the local position.
  anchoredPosition_ = {lp.x - ref.x, lp.y - ref.y};
}

void RectTransform::OnParentChanged() {
  // Switched first, so that AnchorReference and Recalculate below measure against the new parent.
  parentRT_ = Of(parent());
  if (measureAfterReparent_) {
    measureAfterReparent_ = false;
    const Vector3 lp = localPosition();
    const Vector2 ref = AnchorReference();
    // A local position of (30, -20) with the new reference at (50, 0) becomes an anchored position
    // of (-20, -20).
    anchoredPosition_ = {lp.x - ref.x, lp.y - ref.y};
  }
  // Needed in both cases: stretched anchors take their size from the new parent, and kept anchored
  // values need a new local position.
  Recalculate();
  for (std::size_t i = 0; i < uiComponents_.size(); ++i)
    uiComponents_[i]->OnTransformParentChanged();
}

void RectTransform::OnChildrenChanged() {
  for (std::size_t i = 0; i < uiComponents_.size(); ++i)
    uiComponents_[i]->OnTransformChildrenChanged();
}

void RectTransform::Register(UIBehaviour* b) {
  // Registering twice is harmless; a second entry would bring double notifications and a wrong
  // layout group count.
  if (std::find(uiComponents_.begin(), uiComponents_.end(), b) != uiComponents_.end()) return;
  uiComponents_.push_back(b);
  // One cast per enable, so per-frame code never casts.
  if (auto* e = dynamic_cast<ILayoutElement*>(b)) layoutElements_.push_back(e);
  // Each self-controller goes to the front, so several of them end up in reverse order of
  // enabling, while the others keep that order.
  if (auto* c = dynamic_cast<ILayoutController*>(b)) {
    // Self-controllers run before groups on the same object.
    if (dynamic_cast<ILayoutSelfController*>(b))
      layoutControllers_.insert(layoutControllers_.begin(), c);
    else layoutControllers_.push_back(c);
    if (dynamic_cast<ILayoutGroup*>(b)) ++layoutGroups_;
  }
  if (auto* i = dynamic_cast<ILayoutIgnorer*>(b)) layoutIgnorers_.push_back(i);
  // The slots below keep the first component of their kind; later ones remain reachable through
  // uiComponents_ for Unregister.
  if (auto* g = dynamic_cast<Graphic*>(b); g && !graphic_) graphic_ = g;
  if (auto* c = dynamic_cast<Canvas*>(b); c && !canvas_) canvas_ = c;
  if (auto* g = dynamic_cast<CanvasGroup*>(b); g && !canvasGroup_) canvasGroup_ = g;
  if (auto* m = dynamic_cast<Mask*>(b); m && !mask_) mask_ = m;
  if (auto* m = dynamic_cast<RectMask2D*>(b); m && !rectMask_) rectMask_ = m;
  if (auto* r = dynamic_cast<GraphicRaycaster*>(b); r && !raycaster_) raycaster_ = r;
}

void RectTransform::Unregister(UIBehaviour* b) {
  auto it = std::find(uiComponents_.begin(), uiComponents_.end(), b);
  // Leaving early for an unknown component also protects layoutGroups_ from being decremented
  // without a matching increment.
  if (it == uiComponents_.end()) return;
  // Erased before the refind calls, which search this list and would otherwise choose the
  // departing component again.
  uiComponents_.erase(it);
  // These casts need the component still intact as its full type; from a base class destructor
  // they would no longer find the derived interfaces.
  if (auto* e = dynamic_cast<ILayoutElement*>(b)) std::erase(layoutElements_, e);
  if (auto* c = dynamic_cast<ILayoutController*>(b)) {
    std::erase(layoutControllers_, c);
    if (dynamic_cast<ILayoutGroup*>(b)) --layoutGroups_;
  }
  if (auto* i = dynamic_cast<ILayoutIgnorer*>(b)) std::erase(layoutIgnorers_, i);
  // A second component of a kind (rare) takes over when the first goes.
  auto refind = [this]<class T>(T*& slot, UIBehaviour* gone) {
    // Only the component that holds the slot vacates it. The successor is the earliest enabled one
    // left, as uiComponents_ keeps its order.
    if (!slot || dynamic_cast<T*>(gone) != slot) return;
    slot = nullptr;
    for (UIBehaviour* u : uiComponents_)
      if (auto* t = dynamic_cast<T*>(u)) {
        slot = t;
        break;
      }
  };
  refind(graphic_, b);
  refind(canvas_, b);
  refind(canvasGroup_, b);
  refind(mask_, b);
  refind(rectMask_, b);
  refind(raycaster_, b);
}

// ---------------------------------------------------------------------------------------------
// Screen conversions
// ---------------------------------------------------------------------------------------------
namespace {
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

bool ScreenPointToWorldPointInRectangle(const RectTransform& rt, Vector2 screen, const Camera* cam,
                                        Vector3& world) {
  // Orthographic views: every screen point is a ray along the view direction.
  Vector3 origin{screen.x, screen.y, 0};
  Vector3 dir{0, 0, 1};
  if (cam) {
    origin = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    dir = cam->transform()->rotation() * Vector3{0, 0, 1};
  }
  const Vector3 normal = rt.rotation() * Vector3{0, 0, 1};
  const float denom = Dot(dir, normal);
  // The view runs almost parallel to the plane, so there is no usable intersection and the
  // division below would blow up.
  if (std::fabs(denom) < 1e-6f) return false;
  // A negative t is accepted, so a plane behind the origin also counts. Without a camera, screen
  // point (300, 200) and an unrotated rect at z = 5 give t = 5 and world (300, 200, 5).
  const float t = Dot(rt.position() - origin, normal) / denom;
  world = origin + dir * t;
  return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vector2 screen, const Camera* cam,
                                        Vector2& local) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rt, screen, cam, world)) return false;
  // The point lies on the rect's plane, so its local z is zero apart from rounding and can be
  // dropped.
  const Vector3 l = rt.InverseTransformPoint(world);
  local = {l.x, l.y};
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rt, Vector2 screen, const Camera* cam) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rt, screen, cam, local)) return false;
  const Rect r = rt.rect();
  // All four edges are inclusive, so a point on the shared edge of two touching rects is inside
  // both.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Vector2 WorldToScreenPoint(const Camera* cam, Vector3 world) {
  if (!cam) return {world.x, world.y};
  const Vector3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

}  // namespace engine
