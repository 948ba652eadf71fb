/*
 * Answers size queries from an object's layout elements and rebuilds layouts over a hierarchy.
 * MarkLayoutForRebuild queues the root that a change affects, and RebuildQueued later takes the
 * whole queue and rebuilds it from the outermost roots inwards; ForceRebuildLayoutImmediate skips
 * the queue. A rebuild collects its participants once, then measures and places widths before it
 * measures and places heights. The queue, the rebuilding flag and layoutQueued_ on each rect are
 * the shared state that keeps requests from piling up.
 */
#include "engine/ui/Layout.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// LayoutUtility
// ---------------------------------------------------------------------------------------------
namespace {
enum class Property { Min, Preferred, Flexible };

float Read(const ILayoutElement& e, Property p, int axis) {
  switch (p) {
    case Property::Min: return axis == 0 ? e.minWidth() : e.minHeight();
    case Property::Preferred: return axis == 0 ? e.preferredWidth() : e.preferredHeight();
    case Property::Flexible: return axis == 0 ? e.flexibleWidth() : e.flexibleHeight();
  }
  return -1;
}

// Negative values mean no opinion and are skipped. The highest priority wins and a tie takes the
// larger value: 50 and 80 at priority 0 give 80, but adding 30 at priority 1 gives 30.
float LayoutProperty(const RectTransform& rt, Property p, int axis) {
  float value = 0;  // what an object without a say gets
  int priority = -1;
  for (const ILayoutElement* e : rt.layoutElements()) {
    const float v = Read(*e, p, axis);
    if (v < 0) continue;
    const int pr = e->layoutPriority();
    if (pr > priority) {
      priority = pr;
      value = v;
    } else if (pr == priority && v > value) {
      value = v;
    }
  }
  return value;
}
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform& rt, RectTransform::Axis axis) {
  return LayoutProperty(rt, Property::Min, static_cast<int>(axis));
}

float LayoutUtility::GetPreferredSize(const RectTransform& rt, RectTransform::Axis axis) {
  const int a = static_cast<int>(axis);
  // The preferred size is not allowed below the minimum: min 60 with preferred 40 gives 60.
  return std::max(LayoutProperty(rt, Property::Min, a), LayoutProperty(rt, Property::Preferred, a));
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rt, RectTransform::Axis axis) {
  return LayoutProperty(rt, Property::Flexible, static_cast<int>(axis));
}

// ---------------------------------------------------------------------------------------------
// LayoutRebuilder
// ---------------------------------------------------------------------------------------------
namespace {
// While this is set, MarkLayoutForRebuild ignores requests, so rects moved by the passes do not
// queue another rebuild.
bool g_rebuilding = false;

std::vector<Ref<RectTransform>>& queue() {
  static std::vector<Ref<RectTransform>> q;
  return q;
}

bool Active(const RectTransform* rt) {
  return rt && !rt->destroyed() && rt->gameObject()->activeInHierarchy();
}

// One walk finds who takes part; the four passes then run over those lists (the passes move
// rects, not the hierarchy). Measuring descends only through objects with layout elements or a
// group (nothing else reads children's sizes); placing only through objects with controllers.
struct Participants {
  std::vector<RectTransform*> measured;  // children before parents
  std::vector<RectTransform*> placed;    // parents before children

  void Walk(RectTransform* rt, bool measure, bool place) {
    if (!Active(rt)) return;
    // Both flags can only turn from true to false on the way down, so an object without layout
    // elements or a group ends measuring for its whole subtree, and likewise for placing without
    // controllers.
    measure = measure && (!rt->layoutElements().empty() || rt->hasLayoutGroup());
    place = place && !rt->layoutControllers().empty();
    if (!measure && !place) return;
    // Added before the children, while `measured` is filled after them: parents set their
    // children's rects from the top down, and sizes are summed from the bottom up.
    if (place) placed.push_back(rt);
    for (const auto& child : rt->gameObject()->children())
      if (RectTransform* c = RectTransform::Of(child->transform())) Walk(c, measure, place);
    if (measure) measured.push_back(rt);
  }
};

template <class F>
void Measure(const Participants& p, F action) {
  // The loops test the object and the list size again at each step, because an action may
  // deactivate the object or change its list.
  for (RectTransform* rt : p.measured)
    for (std::size_t i = 0; Active(rt) && i < rt->layoutElements().size(); ++i)
      action(rt->layoutElements()[i]);
}

template <class F>
void Place(const Participants& p, F action) {
  // Each object's list keeps self-controllers first.
  for (RectTransform* rt : p.placed)
    for (std::size_t i = 0; Active(rt) && i < rt->layoutControllers().size(); ++i)
      action(rt->layoutControllers()[i]);
}

void Rebuild(RectTransform* root) {
  // A rebuild started from inside another one leaves the flag set, so that only the outermost call
  // clears it.
  const bool outer = !g_rebuilding;
  g_rebuilding = true;
  Participants p;
  p.Walk(root, true, true);
  // The order of the four passes matters: widths are final before heights are measured, so a
  // height that depends on width, such as wrapped text, is measured against the new width.
  Measure(p, [](ILayoutElement* e) { e->CalculateLayoutInputHorizontal(); });
  Place(p, [](ILayoutController* c) { c->SetLayoutHorizontal(); });
  Measure(p, [](ILayoutElement* e) { e->CalculateLayoutInputVertical(); });
  Place(p, [](ILayoutController* c) { c->SetLayoutVertical(); });
  if (outer) g_rebuilding = false;
}

int ParentCount(const Transform* t) {
  int n = 0;
  for (t = t->parent(); t; t = t->parent()) ++n;
  return n;
}
}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rt) {
  if (!rt || g_rebuilding || rt->destroyed()) return;
  RectTransform* root = rt;
  // Climbs only through an unbroken run of parents with layout groups. For a row in a list in a
  // panel, the panel is queued if both have groups; if the panel has none, the list is queued.
  for (RectTransform* p = rt->parentRectTransform(); p && p->hasLayoutGroup();
       p = p->parentRectTransform())
    root = p;
  // The flag on the root keeps it in the queue once, however many of its descendants are marked.
  if (root->layoutQueued_) return;
  root->layoutQueued_ = true;
  queue().emplace_back(root);
  // Registration is static and outlives engines: once per process is enough.
  static const bool hooked =
      (Engine::RegisterFrameHook(Engine::FramePhase::WillRender, &Canvas::ForceUpdateCanvases),
       true);
  (void)hooked;
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rt) {
  if (!Active(rt)) return;
  Rebuild(rt);
}

void LayoutRebuilder::RebuildQueued() {
  auto& q = queue();
  if (q.empty()) return;
  std::vector<Ref<RectTransform>> work;
  work.swap(q);
  // Flags are cleared for inactive roots too, although the next step drops them; otherwise a later
  // mark would take them for queued and return early.
  for (auto& r : work)
    if (RectTransform* rt = r.get()) rt->layoutQueued_ = false;
  std::erase_if(work, [](const Ref<RectTransform>& r) { return !Active(r.get()); });
  // Outer roots first: an inner root's size may come from the outer layout.
  std::stable_sort(work.begin(), work.end(),
                   [](const Ref<RectTransform>& a, const Ref<RectTransform>& b) {
                     // Fewer parents means further out. Roots at equal depth keep the order in
                     // which they were queued.
                     return ParentCount(a.get()) < ParentCount(b.get());
                   });
  // Tested again because an earlier rebuild in this loop may have deactivated or destroyed a later
  // root.
  for (auto& r : work)
    if (Active(r.get())) Rebuild(r.get());
}

bool LayoutRebuilder::isRebuilding() { return g_rebuilding; }

bool LayoutRebuilder::IsQueued(const RectTransform* rt) { return rt && rt->layoutQueued_; }

}  // namespace engine
