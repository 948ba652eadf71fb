/*
 * Lays out every active graphic on screen and keeps its mesh current. EnsureCache compares a key
 * of version counters, screen size and cameras with the last one and, when they differ,
 * CacheBuilder walks each active root canvas's subtree again, writing one entry per graphic and
 * stamping graphics, canvases and raycasters with the build's generation. Depth, culling, raycasts
 * and the per-canvas lists read those entries, and a stale stamp means "not in the cache". Meshes
 * take a separate path: a setter marks the graphic dirty and queues it once, and
 * RebuildDirtyGraphics later refills its mesh. A setter that changes something copied into an
 * entry must call BumpVersion, or the cache keeps the old value.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/input/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/SortingLayer.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// UIMesh
// ---------------------------------------------------------------------------------------------
void UIMesh::AddQuad(const UIVertex (&corners)[4]) {
  // Taken before the corners are appended, so the indices point at this quad. With 8 vertices
  // already in the mesh the triangles are 8-9-10 and 10-11-8, sharing the diagonal from corner 0
  // to corner 2.
  const auto start = static_cast<uint32_t>(vertices.size());
  for (const UIVertex& v : corners) vertices.push_back(v);
  for (uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) indices.push_back(start + i);
}

void UIMesh::AddRect(Rect r, Rect uv, Color color) {
  // Corners run around the edge: bottom left, top left, top right, bottom right. AddQuad needs
  // that order, since a zigzag order would make its two triangles overlap.
  const UIVertex q[4] = {
      {{r.xMin(), r.yMin(), 0}, color, {uv.xMin(), uv.yMin()}},
      {{r.xMin(), r.yMax(), 0}, color, {uv.xMin(), uv.yMax()}},
      {{r.xMax(), r.yMax(), 0}, color, {uv.xMax(), uv.yMax()}},
      {{r.xMax(), r.yMin(), 0}, color, {uv.xMax(), uv.yMin()}},
  };
  AddQuad(q);
}

// ---------------------------------------------------------------------------------------------
// The cache: one walk over every root canvas's subtree gives each enabled graphic its canvas,
// depth, clippers, group blocking and screen quad.
// ---------------------------------------------------------------------------------------------
namespace ui_detail {
namespace {
// Starts at 1 while a default CacheKey holds 0, so the first EnsureCache cannot match the empty
// key and builds.
uint64_t g_uiVersion = 1;

float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// x, y and z are the images of the unit axes, with rotation and scale folded in; t is the
// translation. Vec leaves out t, for directions; Point adds it.
struct Affine {
  Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, t{};
  Vector3 Vec(Vector3 v) const { return x * v.x + y * v.y + z * v.z; }
  Vector3 Point(Vector3 p) const { return Vec(p) + t; }
  // Applies `local` first, then this one. A parent scaled by 2 at x = 10 with a child at x = 3
  // puts the child at 2 * 3 + 10 = 16.
  Affine Then(const Affine& local) const {
    return {Vec(local.x), Vec(local.y), Vec(local.z), Point(local.t)};
  }
};

Affine LocalOf(const Transform* t) {
  const Quaternion r = t->localRotation();
  const Vector3 s = t->localScale();
  return {r * Vector3{s.x, 0, 0}, r * Vector3{0, s.y, 0}, r * Vector3{0, 0, s.z},
          t->localPosition()};
}

Affine WorldOf(const Transform* t) { return t ? WorldOf(t->parent()).Then(LocalOf(t)) : Affine{}; }

// Orthographic projection of one canvas (identity for overlays).
struct Projector {
  bool camera = false;
  Vector3 pos, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  float pixelsPerUnit = 1, halfW = 0, halfH = 0;
  // Without a camera, world x and y are taken as pixels directly. With one, the offset from the
  // camera is measured along its right and up axes, and the camera's own position lands at the
  // centre of its pixel area.
  Vector2 ToScreen(Vector3 w) const {
    if (!camera) return {w.x, w.y};
    const Vector3 d = w - pos;
    return {Dot(d, right) * pixelsPerUnit + halfW, Dot(d, up) * pixelsPerUnit + halfH};
  }
  float Depth(Vector3 w) const { return camera ? Dot(w - pos, forward) : 0; }
};

Projector ProjectorOf(const Camera* cam) {
  Projector p;
  if (!cam) return p;
  p.camera = true;
  p.pos = cam->transform()->position();
  const Quaternion r = cam->transform()->rotation();
  p.right = r * Vector3{1, 0, 0};
  p.up = r * Vector3{0, 1, 0};
  p.forward = r * Vector3{0, 0, 1};
  p.halfW = static_cast<float>(cam->pixelWidth()) / 2;
  p.halfH = static_cast<float>(cam->pixelHeight()) / 2;
  // A view 1080 pixels high with orthographic size 5 gives 540 / 5 = 108 pixels per unit. Size 0
  // yields 0 instead of dividing by zero; each quad then shrinks to a point and fails the
  // determinant test in QuadOf.
  p.pixelsPerUnit = cam->orthographicSize() == 0 ? 0 : p.halfH / cam->orthographicSize();
  return p;
}

// Projects three corners and derives the fourth, which is exact because an affine map with an
// orthographic projection keeps a rectangle a parallelogram.
ScreenQuad QuadOf(const Affine& m, Rect r, const Projector& proj) {
  ScreenQuad q;
  const Vector2 bl = proj.ToScreen(m.Point({r.xMin(), r.yMin(), 0}));
  const Vector2 br = proj.ToScreen(m.Point({r.xMax(), r.yMin(), 0}));
  const Vector2 tl = proj.ToScreen(m.Point({r.xMin(), r.yMax(), 0}));
  const Vector2 e1 = br - bl, e2 = tl - bl;
  const float det = e1.x * e2.y - e1.y * e2.x;
  q.origin = bl;
  q.e1 = e1;
  q.e2 = e2;
  const Vector2 tr = bl + e1 + e2;
  // All four corners count, because after a rotation any of them can be the extreme one.
  q.min = {std::min({bl.x, br.x, tl.x, tr.x}), std::min({bl.y, br.y, tl.y, tr.y})};
  q.max = {std::max({bl.x, br.x, tl.x, tr.x}), std::max({bl.y, br.y, tl.y, tr.y})};
  // A quad seen edge on or scaled to zero has no inverse. It returns with origin, edges and bounds
  // filled in but without reaching `valid = true`. The isfinite test is needed because NaN passes
  // the first comparison.
  if (std::fabs(det) < 1e-12f || !std::isfinite(det)) return q;
  // The inverse of the matrix whose columns are e1 and e2, turning a pixel offset from origin into
  // fractions along the two edges. For e1 = (200, 0) and e2 = (0, 50), det is 10000, ia 0.005 and
  // id 0.02, so an offset of (100, 25) maps to (0.5, 0.5).
  q.ia = e2.y / det;
  q.ib = -e2.x / det;
  q.ic = -e1.y / det;
  q.id = e1.x / det;
  q.valid = true;
  return q;
}

struct CacheKey {
  uint64_t hierarchy = 0, ui = 0, change = 0;
  int screenW = 0, screenH = 0;
  std::vector<std::pair<const Camera*, float>> cameras;
  bool operator==(const CacheKey&) const = default;
};

Cache g_cache;
CacheKey g_key;
// Kept between calls so that its camera vector reuses its storage when EnsureCache fills it.
CacheKey g_probe;
}  // namespace

void BumpVersion() { ++g_uiVersion; }

struct CacheBuilder {
  // What a node hands down to its children. Visit takes it by value, so a change made for one
  // subtree does not leak into its siblings.
  struct State {
    Affine m;
    Quaternion rot;
    Canvas* canvas = nullptr;
    Canvas* sortingRoot = nullptr;
    const GraphicRaycaster* raycaster = nullptr;
    const Projector* proj = nullptr;
    // Index into Cache::clips of the innermost clipper, -1 for none. Each clip stores the index of
    // the one around it, which forms a chain.
    int clip = -1;
    bool blocked = false;
    bool hasRectClip = false;
    Vector2 rectClipMin, rectClipMax;
    int layerValue = 0, layerId = 0, order = 0, rootVisit = 0;
    bool overlay = true;
  };

  Cache& c;
  std::vector<Projector> projectors;
  int canvasSlots = 0, raycasterSlots = 0, rootVisits = 0;

  // Opens a new sorting scope: graphics below take their layer and order from `cv`, and depth
  // counts from 0 again.
  void SortingFrom(Canvas* cv, State& st) {
    st.sortingRoot = cv;
    st.layerId = cv->sortingLayerID();
    st.layerValue = SortingLayer::GetLayerValueFromID(st.layerId);
    st.order = cv->m_SortingOrder;
    st.rootVisit = rootVisits++;
    cv->nextDepth_ = 0;
  }

  void Visit(RectTransform* rt, State st) {
    GameObject* go = rt->gameObject();
    // Skips the whole subtree. Its graphics keep the stamp of an older generation, which is how
    // EntryOf knows they have no entry.
    if (!go->activeInHierarchy()) return;
    if (Canvas* cv = rt->canvas_) {
      // Build has already set a root canvas as st.canvas, so its sorting is not started twice. A
      // nested canvas without override sorting gets its own list but goes on with the depth
      // counter of the enclosing scope.
      if (cv != st.canvas) {
        st.canvas = cv;
        if (cv->m_OverrideSorting) SortingFrom(cv, st);
      }
      cv->cacheGeneration_ = c.generation;
      cv->cacheSlot_ = canvasSlots++;
      if (c.byCanvas.size() < static_cast<std::size_t>(canvasSlots))
        c.byCanvas.resize(static_cast<std::size_t>(canvasSlots));
    }
    if (GraphicRaycaster* r = rt->raycaster_) {
      st.raycaster = r;
      r->cacheGeneration_ = c.generation;
      r->cacheSlot_ = raycasterSlots++;
      if (c.byRaycaster.size() < static_cast<std::size_t>(raycasterSlots))
        c.byRaycaster.resize(static_cast<std::size_t>(raycasterSlots));
    }
    // Blocking adds up down the tree unless a group ignores its parents. Under a parent that does
    // not block raycasts, a group that does stays blocked, but with m_IgnoreParentGroups set it
    // becomes unblocked.
    if (const CanvasGroup* g = rt->canvasGroup_)
      st.blocked =
          g->m_IgnoreParentGroups ? !g->m_BlocksRaycasts : (st.blocked || !g->m_BlocksRaycasts);
    st.m = st.m.Then(LocalOf(rt));
    // Tracked apart from the matrix, whose axes also carry scale: a negative scale must not count
    // as facing away in `reversed`.
    st.rot = st.rot * rt->localRotation();
    const Projector& proj = *st.proj;

    if (Graphic* g = rt->graphic_) {
      GraphicEntry e;
      e.graphic = g;
      e.canvas = st.canvas;
      e.sortingRoot = st.sortingRoot;
      e.raycaster = st.raycaster;
      e.quad = QuadOf(st.m, rt->rect(), proj);
      e.distance = proj.Depth(st.m.t);
      // Parents are numbered before their children and siblings in order, so a higher depth comes
      // later in the hierarchy walk.
      e.depth = st.sortingRoot->nextDepth_++;
      e.clip = st.clip;
      e.sortingLayerValue = st.layerValue;
      e.sortingLayerId = st.layerId;
      e.sortingOrder = st.order;
      e.rootVisit = st.rootVisit;
      e.overlay = st.overlay;
      e.raycastTarget = g->m_RaycastTarget;
      e.blocked = st.blocked;
      e.behind = proj.camera && e.distance < 0;
      e.reversed = Dot(st.rot * Vector3{0, 0, 1}, proj.forward) < 0;
      // Compares bounding boxes only, and strictly, so a quad that just touches the clip edge is
      // not culled. Only RectMask2D feeds these bounds; a Mask clips without culling.
      e.culled = e.behind || (st.hasRectClip &&
                              (e.quad.max.x < st.rectClipMin.x || e.quad.min.x > st.rectClipMax.x ||
                               e.quad.max.y < st.rectClipMin.y || e.quad.min.y > st.rectClipMax.y));
      e.hiddenMaskGraphic = rt->mask_ && !rt->mask_->m_ShowMaskGraphic;
      const int index = static_cast<int>(c.graphics.size());
      g->cacheGeneration_ = c.generation;
      g->cacheIndex_ = index;
      c.graphics.push_back(e);
      c.byCanvas[static_cast<std::size_t>(st.canvas->cacheSlot_)].push_back(g);
      if (st.raycaster && st.raycaster->cacheGeneration_ == c.generation)
        c.byRaycaster[static_cast<std::size_t>(st.raycaster->cacheSlot_)].push_back(index);
    }
    // Clippers act on what lies below them, not on their own object's graphic.
    if (rt->mask_ && rt->graphic_) {
      // Stores the enclosing clip's index before making this clip the current one, which keeps the
      // chain intact.
      c.clips.push_back({QuadOf(st.m, rt->rect(), proj), st.clip});
      st.clip = static_cast<int>(c.clips.size()) - 1;
    }
    if (const RectMask2D* rm = rt->rectMask_) {
      const ScreenQuad q = QuadOf(st.m, rm->clipRect(), proj);
      c.clips.push_back({q, st.clip});
      st.clip = static_cast<int>(c.clips.size()) - 1;
      if (st.hasRectClip) {
        // Nested rect masks intersect: x ranges 0..100 and 60..200 leave 60..100.
        st.rectClipMin = {std::max(st.rectClipMin.x, q.min.x), std::max(st.rectClipMin.y, q.min.y)};
        st.rectClipMax = {std::min(st.rectClipMax.x, q.max.x), std::min(st.rectClipMax.y, q.max.y)};
      } else {
        st.rectClipMin = q.min;
        st.rectClipMax = q.max;
        st.hasRectClip = true;
      }
    }
    const auto& children = go->children();
    // The state passed down already includes this node's transform, clips and groups.
    for (std::size_t i = 0; i < children.size(); ++i)
      if (RectTransform* child = RectTransform::Of(children[i]->transform())) Visit(child, st);
  }

  void Build() {
    // Makes every stamp from the previous build stale at once, without touching the objects that
    // hold them.
    ++c.generation;
    c.graphics.clear();
    c.clips.clear();
    // Empties the inner lists but keeps them, so their storage is reused by the next build.
    for (auto& v : c.byRaycaster) v.clear();
    for (auto& v : c.byCanvas) v.clear();
    const auto& canvases = Canvas::all();
    // At most one projector is added per canvas, so the vector does not reallocate while states
    // point into it.
    projectors.reserve(canvases.size());
    for (Canvas* cv : canvases) {
      // Nested canvases are reached by Visit from their root; starting from them too would enter
      // their graphics twice.
      if (!cv->isRootCanvas()) continue;
      RectTransform* rt = cv->rectTransform();
      if (!rt || !rt->gameObject()->activeInHierarchy()) continue;
      projectors.push_back(ProjectorOf(cv->eventCamera()));
      State st;
      // Starts from the parent's world transform because Visit applies the canvas's own local one.
      st.m = WorldOf(rt->parent());
      st.rot = rt->parent() ? rt->parent()->rotation() : Quaternion::identity();
      st.proj = &projectors.back();
      st.overlay = !st.proj->camera;
      SortingFrom(cv, st);
      st.canvas = cv;  // entering as its own canvas, not as a nested one
      Visit(rt, st);
    }
  }
};

// Cheap when nothing changed: it fills the probe key and compares. The returned reference stays
// the same object, but a later call may rebuild its contents, so don't keep entry pointers or
// indices across changes.
const Cache& EnsureCache() {
  CacheKey& k = g_probe;
  k.hierarchy = Transform::hierarchyVersion();
  k.ui = g_uiVersion;
  k.change = Transform::changeVersion();
  k.screenW = Screen::width();
  k.screenH = Screen::height();
  // Which camera a canvas maps through follows from these and the hierarchy (versioned above).
  k.cameras.clear();
  for (const Canvas* cv : Canvas::all()) {
    const Camera* cam = cv->m_Camera.get();
    // Without a camera the float slot holds the render mode, so a mode change still alters the
    // key.
    k.cameras.emplace_back(cam,
                           cam ? cam->orthographicSize() : static_cast<float>(cv->m_RenderMode));
  }
  const Camera* mainCam = Camera::main();
  k.cameras.emplace_back(mainCam, mainCam ? mainCam->orthographicSize() : 0.0f);
  if (k == g_key) return g_cache;
  // Swapping rather than copying lets both keys keep their vector storage; the old list left in
  // the probe is cleared on the next call.
  std::swap(g_key.cameras, k.cameras);
  g_key.hierarchy = k.hierarchy;
  g_key.ui = k.ui;
  g_key.change = k.change;
  g_key.screenW = k.screenW;
  g_key.screenH = k.screenH;
  CacheBuilder b{g_cache, {}};
  b.Build();
  return g_cache;
}

const GraphicEntry* EntryOf(const Graphic* g) {
  const Cache& c = EnsureCache();
  // The generation is checked first because cacheIndex_ from an earlier build may point at another
  // graphic or past the end.
  if (!g || g->cacheGeneration_ != c.generation || g->cacheIndex_ < 0) return nullptr;
  return &c.graphics[static_cast<std::size_t>(g->cacheIndex_)];
}

namespace {
// Holds Refs, so a graphic destroyed while queued reads as null and is skipped.
std::vector<Ref<Graphic>>& dirtyGraphics() {
  static std::vector<Ref<Graphic>> list;
  return list;
}
}  // namespace

void RebuildDirtyGraphics() {
  auto& list = dirtyGraphics();
  // Index loop: a rebuild may dirty another graphic.
  for (std::size_t i = 0; i < list.size(); ++i) {
    Graphic* g = list[i].get();
    if (!g) continue;
    // Cleared before Rebuild, so a graphic dirtied during the pass can queue again and is handled
    // in the same pass. A graphic that dirties itself on every rebuild would therefore keep this
    // loop from ending.
    g->queued_ = false;
    if (g->isActiveAndEnabled()) g->Rebuild();
  }
  list.clear();
}

void QueueGraphic(Graphic* g) { dirtyGraphics().emplace_back(g); }
}  // namespace ui_detail

// ---------------------------------------------------------------------------------------------
// Graphic
// ---------------------------------------------------------------------------------------------
void Graphic::set_color(Color c) {
  if (c == m_Color) return;
  m_Color = c;
  SetVerticesDirty();
}

void Graphic::set_raycastTarget(bool v) {
  if (v == m_RaycastTarget) return;
  m_RaycastTarget = v;
  // The flag is copied into the cache entry, so the cache must be rebuilt; the mesh does not
  // depend on it.
  ui_detail::BumpVersion();
}

void Graphic::set_material(std::string name) {
  if (name == m_Material) return;
  m_Material = std::move(name);
  SetMaterialDirty();
}

void Graphic::set_sharedMaterial(Material* material) {
  if (sharedMaterial_ == material) return;
  sharedMaterial_ = material;
  SetMaterialDirty();
}

// A walk rather than the cache: layout code asks this while rects move, which would rebuild it.
Canvas* Graphic::canvas() const {
  for (const RectTransform* rt = rectTransform(); rt; rt = rt->parentRectTransform())
    if (Canvas* c = rt->canvasComponent()) return c;
  return nullptr;
}

// Gives -1 for a graphic without a cache entry, such as an inactive one. Asking may trigger a
// cache rebuild.
int Graphic::depth() const {
  const ui_detail::GraphicEntry* e = ui_detail::EntryOf(this);
  return e ? e->depth : -1;
}

float Graphic::inheritedAlpha() const { return m_Color.a * CanvasGroup::Alpha(gameObject()); }

void Graphic::SetVerticesDirty() {
  // Set even while disabled, when nothing is queued; OnEnable queues the graphic later. queued_
  // keeps repeated changes to a single queue entry.
  verticesDirty_ = true;
  if (!queued_ && isActiveAndEnabled()) {
    queued_ = true;
    ui_detail::QueueGraphic(this);
  }
}

void Graphic::SetLayoutDirty() {
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// There is no separate material flag: a material change goes through the same queue and refills
// the mesh.
void Graphic::SetMaterialDirty() { SetVerticesDirty(); }

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

// Tests geometry and clippers only; the entry's `blocked` and `raycastTarget` are not looked at
// here.
bool Graphic::Raycast(Vector2 screen, const Camera* eventCamera) const {
  // EntryOf has just brought the cache up to date: a second EnsureCache would redo its key check per hit.
  if (const ui_detail::GraphicEntry* e = ui_detail::EntryOf(this))
    return !e->behind && e->quad.Contains(screen) && ui_detail::g_cache.ClipAllows(e->clip, screen);
  // Without a cache entry only the rectangle is tested, with no clipping.
  const RectTransform* rt = rectTransform();
  return rt && RectangleContainsScreenPoint(*rt, screen, eventCamera);
}

bool Graphic::culled() const {
  const ui_detail::GraphicEntry* e = ui_detail::EntryOf(this);
  // A graphic without an entry counts as culled.
  return e ? e->culled : true;
}

void Graphic::Rebuild() {
  if (!verticesDirty_) return;
  // Cleared before the mesh is filled, so a change made during OnPopulateMesh marks it dirty again
  // instead of being lost.
  verticesDirty_ = false;
  mesh_.Clear();
  OnPopulateMesh(mesh_);
}

void Graphic::OnPopulateMesh(UIMesh& mesh) {
  const RectTransform* rt = rectTransform();
  if (!rt) return;
  mesh.AddRect(rt->rect(), {0, 0, 1, 1}, m_Color);
}

void Graphic::OnEnable() {
  UIBehaviour::OnEnable();
  queued_ = false;  // a queue entry from before a disable may be gone with the old engine
  SetAllDirty();
}

void Graphic::OnDisable() {
  UIBehaviour::OnDisable();
  // The surrounding layout has to be computed again now that this graphic is off.
  SetLayoutDirty();
}

void Graphic::OnRectTransformDimensionsChange() { SetVerticesDirty(); }

void Graphic::OnTransformParentChanged() { SetAllDirty(); }

const std::vector<Graphic*>& GraphicRegistry::GetGraphicsForCanvas(const Canvas* canvas) {
  static const std::vector<Graphic*> none;
  const ui_detail::Cache& c = ui_detail::EnsureCache();
  // A null canvas, or one the last build did not visit, gets the shared empty list. Otherwise the
  // result is the cache's own list, which the next rebuild clears and refills.
  if (!canvas || canvas->cacheGeneration_ != c.generation || canvas->cacheSlot_ < 0) return none;
  return c.byCanvas[static_cast<std::size_t>(canvas->cacheSlot_)];
}

}  // namespace engine
