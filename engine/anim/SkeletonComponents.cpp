/*
 * Plays skeletons on scene objects and hands their triangles to the world renderer or to the UI.
 * Both players delegate to a rig, which builds a skeleton with its animation state and, on each
 * Update, advances the state, applies it and refreshes the world matrices, in that order. The
 * world side pulls: the renderer asks the player on its object for the skeleton and rebuilds its
 * cached mesh when the pose version has moved. The UI side pushes: it marks its vertices dirty
 * after an advance or a rebuild and fills the mesh when asked to populate it.
 */
#include "engine/anim/SkeletonComponents.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine::anim {

// ---------------------------------------------------------------------------------------------
// [SECTION] SkeletonRig
// ---------------------------------------------------------------------------------------------
void SkeletonRig::Build(SkeletonDataAsset* asset, const std::string& animation, bool loop,
                        float timeScale) {
  dataAsset_ = asset;
  skeleton_.reset();
  state_.reset();
  // Counted even when no asset follows. A new skeleton may be allocated at the old one's address,
  // so the renderer's cache can't rely on the pointer alone to notice a rebuild.
  ++poseVersion_;
  if (!asset) return;
  skeleton_ = std::make_shared<Skeleton>(asset->data());
  state_ = std::make_shared<AnimationState>(asset->data());
  state_->set_timeScale(timeScale);
  // Applying the animation here, before the first Advance, makes a mesh built straight after Build
  // show its pose. With an empty name the skeleton stays in the setup pose its constructor gave
  // it.
  if (!animation.empty()) {
    state_->SetAnimation(0, animation, loop);
    state_->Apply(*skeleton_);
    skeleton_->UpdateWorldTransform();
  }
}

bool SkeletonRig::Advance(float delta) {
  // Handlers run inside Update may rebuild the rig: keep this frame's pair alive.
  const std::shared_ptr<Skeleton> skeleton = skeleton_;
  const std::shared_ptr<AnimationState> state = state_;
  if (!skeleton || !state) return false;
  state->Update(delta);
  // An event handler rebuilt the rig during Update. Build has already posed the new skeleton and
  // raised the version, so the old one is not posed; true still tells the caller to redraw.
  if (skeleton != skeleton_) return true;
  state->Apply(*skeleton);
  skeleton->UpdateWorldTransform();
  ++poseVersion_;
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] SkeletonPlayer, SkeletonMeshRenderer
// ---------------------------------------------------------------------------------------------
void SkeletonPlayer::set_skeletonData(Ref<SkeletonDataAsset> data) {
  m_SkeletonData = std::move(data);
  // Before Awake the data is only stored, and Awake does the one build. Afterwards each call
  // rebuilds, even with the same asset, and playback starts over.
  if (awake_) Initialize();
}

void SkeletonPlayer::Initialize() {
  rig_.Build(m_SkeletonData.get(), m_AnimationName, m_Loop, m_TimeScale);
  // A new skeleton starts white, so the colour must be set after each Build. A later write to
  // m_Color takes effect at the next Initialize.
  if (Skeleton* s = rig_.skeleton()) s->set_color(m_Color);
}

void SkeletonPlayer::Awake() {
  if (!gameObject()->GetComponent<SkeletonMeshRenderer>())
    gameObject()->AddComponent<SkeletonMeshRenderer>();
  awake_ = true;
  Initialize();
}

void SkeletonPlayer::Update() { rig_.Advance(Time::deltaTime()); }

SkeletonPlayer* SkeletonMeshRenderer::player() const {
  return gameObject()->GetComponent<SkeletonPlayer>();
}

// The cache is keyed by skeleton pointer and pose version, so repeated calls within a frame, such
// as one from bounds() and one from drawing, build the mesh once per pose. The returned reference
// is to the cache itself, and its contents change with the next rebuild.
const SkeletonMesh& SkeletonMeshRenderer::mesh() const {
  const SkeletonPlayer* p = player();
  const Skeleton* s = p ? p->skeleton() : nullptr;
  if (!s) {
    mesh_.Clear();
    meshSkeleton_ = nullptr;
    return mesh_;
  }
  if (s != meshSkeleton_ || p->rig().poseVersion() != meshVersion_) {
    mesh_.Clear();
    // Vertices shrink from pixels to units: a point at 50 pixels ends up at 0.5.
    s->BuildMesh(mesh_, 1 / kPixelsPerUnit);
    meshSkeleton_ = s;
    meshVersion_ = p->rig().poseVersion();
  }
  return mesh_;
}

Rect SkeletonMeshRenderer::bounds() const {
  const SkeletonMesh& m = mesh();
  if (m.vertices.empty()) return Renderer::bounds();
  const Rect local = m.Bounds();
  const Vector3 scale = transform()->lossyScale();
  const Vector3 at = transform()->position();
  float x0 = local.x * scale.x, x1 = local.xMax() * scale.x;
  float y0 = local.y * scale.y, y1 = local.yMax() * scale.y;
  // A negative scale mirrors the box and swaps its edges. Local x from 1 to 3 at scale -1 gives -1
  // and -3; swapping them keeps the width at 2 instead of -2.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  return {at.x + x0, at.y + y0, x1 - x0, y1 - y0};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] SkeletonUIRenderer
// ---------------------------------------------------------------------------------------------
void SkeletonUIRenderer::set_skeletonData(Ref<SkeletonDataAsset> data) {
  m_SkeletonData = std::move(data);
  if (awake_) Initialize();
}

void SkeletonUIRenderer::Initialize() {
  rig_.Build(m_SkeletonData.get(), m_AnimationName, m_Loop, m_TimeScale);
  // Needed without data too, so that the previous skeleton's triangles are replaced by an empty
  // mesh.
  SetVerticesDirty();
}

void SkeletonUIRenderer::Awake() {
  awake_ = true;
  Initialize();
}

void SkeletonUIRenderer::Update() {
  if (rig_.Advance(Time::deltaTime())) SetVerticesDirty();
}

void SkeletonUIRenderer::OnPopulateMesh(UIMesh& mesh) {
  mesh.Clear();
  const Skeleton* s = rig_.skeleton();
  if (!s) return;
  scratch_.Clear();
  // Built at the default scale of 1, so pixels become rect units. The scratch mesh is a member so
  // that its memory is reused from one populate to the next.
  s->BuildMesh(scratch_);
  const Color tint = color();
  mesh.vertices.reserve(scratch_.vertices.size());
  for (const SkeletonVertex& v : scratch_.vertices)
    mesh.vertices.push_back(
        {{v.position.x, v.position.y, 0},
         {v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a},
         v.uv});
  // The indices can be copied unshifted because both meshes were cleared first, so vertex numbers
  // match one to one.
  mesh.indices = scratch_.indices;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Registration
// ---------------------------------------------------------------------------------------------
void RegisterSkeletonComponents() {
  // The data goes through its setter, so writing it on an awake component rebuilds the skeleton.
  // The plain fields are written directly and are read at the next Initialize.
  ComponentRegistry::Register<SkeletonPlayer>("SkeletonPlayer")
      .Property("m_SkeletonData", &SkeletonPlayer::skeletonData, &SkeletonPlayer::set_skeletonData)
      .Field("m_AnimationName", &SkeletonPlayer::m_AnimationName)
      .Field("m_Loop", &SkeletonPlayer::m_Loop)
      .Field("m_TimeScale", &SkeletonPlayer::m_TimeScale)
      .Field("m_Color", &SkeletonPlayer::m_Color);
  auto renderer = ComponentRegistry::Register<SkeletonMeshRenderer>("SkeletonMeshRenderer");
  RendererFields(renderer);
  ComponentRegistry::Register<SkeletonUIRenderer>("SkeletonUIRenderer")
      .Property("m_Color", &SkeletonUIRenderer::color, &SkeletonUIRenderer::set_color)
      .Property("m_RaycastTarget", &SkeletonUIRenderer::raycastTarget,
                &SkeletonUIRenderer::set_raycastTarget)
      .Property("m_Material", &SkeletonUIRenderer::material, &SkeletonUIRenderer::set_material)
      .Property("m_SkeletonData", &SkeletonUIRenderer::skeletonData,
                &SkeletonUIRenderer::set_skeletonData)
      .Field("m_AnimationName", &SkeletonUIRenderer::m_AnimationName)
      .Field("m_Loop", &SkeletonUIRenderer::m_Loop)
      .Field("m_TimeScale", &SkeletonUIRenderer::m_TimeScale);
}

}  // namespace engine::anim
