/*
 * Ties component type names to C++ classes, and property keys to accessor pairs, through
 * ComponentRegistry. Four types are spelled out here with their properties; the remaining groups
 * are delegated to one registration function each, so a new type in such a group needs no change
 * here.
 */
#include "engine/Registration.h"

#include "engine/anim/SkeletonComponents.h"
#include "engine/animation/Animation.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/animator/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Camera.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/Renderer.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextRegistration.h"
#include "engine/ui/UIRegistration.h"

namespace engine {

void RegisterSceneComponentTypes() {
  // Each Property pairs a string key with a getter and a setter, so values pass through the
  // component's accessors rather than its fields. The key is independent of the C++ name: renaming
  // an accessor must leave the string as it is, or content written with the old key no longer
  // matches.
  ComponentRegistry::Register<Camera>("Camera")
      .Property("m_OrthographicSize", &Camera::orthographicSize, &Camera::set_orthographicSize)
      .Property("m_TaggedMain", &Camera::taggedMain, &Camera::set_taggedMain);
  ComponentRegistry::Register<BoxCollider2D>("BoxCollider2D")
      .Property("m_Size", &BoxCollider2D::size, &BoxCollider2D::set_size)
      .Property("m_Offset", &BoxCollider2D::offset, &BoxCollider2D::set_offset);
  // The m_Offset key recurs from the box collider; each is given on its own type's Register chain,
  // with that type's accessors.
  ComponentRegistry::Register<PolygonCollider2D>("PolygonCollider2D")
      .Property("m_Points", &PolygonCollider2D::points, &PolygonCollider2D::set_points)
      .Property("m_Offset", &PolygonCollider2D::offset, &PolygonCollider2D::set_offset);
  ComponentRegistry::Register<SortingGroup>("SortingGroup")
      .Property("m_SortingLayerID", &SortingGroup::sortingLayerID,
                &SortingGroup::set_sortingLayerID)
      .Property("m_SortingOrder", &SortingGroup::sortingOrder, &SortingGroup::set_sortingOrder);
  RegisterSpriteComponents();
  anim::RegisterSkeletonComponents();
  RegisterParticleComponents();
  RegisterAnimatorComponents();
  RegisterAnimationComponents();
  RegisterAudioComponents();
  RegisterUICoreComponents();
  RegisterUITextComponents();
  RegisterUIEventComponents();
}

}  // namespace engine
