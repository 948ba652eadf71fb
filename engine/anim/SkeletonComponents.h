#pragma once
// The skeleton on scene objects: SkeletonPlayer (plays it, in the world), SkeletonMeshRenderer (its
// mesh, an engine::Renderer of kind Mesh) and SkeletonUIRenderer (the same state as a UI graphic,
// for skeletons inside windows).
//
// - SkeletonRig is the state both players carry: the data asset, a Skeleton and an AnimationState
//   built from it. Both are null without data. Build happens on Awake and whenever the data is
//   set afterwards; it starts the authored animation on track 0 (when the data has it) with the
//   authored loop flag, and sets the state's time scale.
// - Every frame's Update advances the state by the scaled frame time, poses the skeleton and
//   updates its world transform; the state's events run inside that update (AnimationState.h).
// - state() is shared: whoever drives the animation (the framework's controllers) may keep it, and
//   it outlives a rebuild or the component, posing nothing from then on.
// - Skeleton units are pixels. In the world the mesh is in the object's space at
//   kPixelsPerUnit pixels per unit (as sprites); in the UI one pixel is one rect unit, relative to
//   the rect transform's pivot.
// Main thread only.
#include <memory>
#include <string>

#include "engine/anim/AnimationState.h"
#include "engine/scene/Renderer.h"
#include "engine/ui/Graphic.h"

namespace engine::anim {

class SkeletonRig {
 public:
  SkeletonDataAsset* dataAsset() const { return dataAsset_.get(); }
  Skeleton* skeleton() const { return skeleton_.get(); }
  const std::shared_ptr<AnimationState>& state() const { return state_; }

  // Drops the old skeleton and state and builds new ones from `asset` (none without one).
  void Build(SkeletonDataAsset* asset, const std::string& animation, bool loop, float timeScale);
  // Advances the state by `delta`, then poses the skeleton; false without a skeleton.
  bool Advance(float delta);
  // Changes each time the pose may have changed.
  uint64_t poseVersion() const { return poseVersion_; }

 private:
  Ref<SkeletonDataAsset> dataAsset_;
  std::shared_ptr<Skeleton> skeleton_;
  std::shared_ptr<AnimationState> state_;
  uint64_t poseVersion_ = 0;
};

class SkeletonPlayer : public Behaviour {
 public:
  // The data asset; setting it rebuilds the skeleton once the component is awake.
  Ref<SkeletonDataAsset> skeletonData() const { return m_SkeletonData; }
  void set_skeletonData(Ref<SkeletonDataAsset> data);
  Skeleton* skeleton() const { return rig_.skeleton(); }
  const std::shared_ptr<AnimationState>& state() const { return rig_.state(); }
  const SkeletonRig& rig() const { return rig_; }

  // Rebuilds now from the authored fields.
  void Initialize();

  // Adds a SkeletonMeshRenderer when the object has none, then builds.
  void Awake() override;
  void Update() override;

  // Authored: the animation started on track 0 at build, whether it loops, the state's time
  // scale, the skeleton colour.
  Ref<SkeletonDataAsset> m_SkeletonData;
  std::string m_AnimationName;
  bool m_Loop = true;
  float m_TimeScale = 1;
  Color m_Color = Color::white();

 private:
  SkeletonRig rig_;
  bool awake_ = false;
};

class SkeletonMeshRenderer : public Renderer {
 public:
  static constexpr float kPixelsPerUnit = 100;

  Kind kind() const override { return Kind::Mesh; }
  // The player on the same object, or null.
  SkeletonPlayer* player() const;
  // The skeleton's vertices in the object's space (rebuilt when the pose changed); empty without
  // a player or a skeleton.
  const SkeletonMesh& mesh() const;
  // The mesh's box at the object's position and scale.
  Rect bounds() const override;

 private:
  mutable SkeletonMesh mesh_;
  mutable const Skeleton* meshSkeleton_ = nullptr;
  mutable uint64_t meshVersion_ = 0;
};

class SkeletonUIRenderer : public Graphic {
 public:
  Ref<SkeletonDataAsset> skeletonData() const { return m_SkeletonData; }
  void set_skeletonData(Ref<SkeletonDataAsset> data);
  Skeleton* skeleton() const { return rig_.skeleton(); }
  const std::shared_ptr<AnimationState>& state() const { return rig_.state(); }
  // Whether the authored animation loops when the skeleton is built.
  bool startingLoop() const { return m_Loop; }
  void set_startingLoop(bool value) { m_Loop = value; }

  void Initialize();

  void Awake() override;
  void Update() override;

  Ref<SkeletonDataAsset> m_SkeletonData;
  std::string m_AnimationName;
  bool m_Loop = true;
  float m_TimeScale = 1;

 protected:
  // The skeleton's triangles, tinted by the graphic's colour too.
  void OnPopulateMesh(UIMesh& mesh) override;

 private:
  SkeletonRig rig_;
  SkeletonMesh scratch_;
  bool awake_ = false;
};

// Registers SkeletonPlayer, SkeletonMeshRenderer and SkeletonUIRenderer with their template
// fields.
void RegisterSkeletonComponents();

}  // namespace engine::anim
