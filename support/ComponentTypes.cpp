/*
 * Ties component type names and field names, as strings, to C++ classes and their data members in
 * the engine's component registry. Each registration names a type and then chains one entry per
 * field, pairing a string with a member pointer. Nothing is kept here; the result lives in the
 * registry.
 */
#include "support/ComponentTypes.h"

#include "engine/assets/ComponentRegistry.h"
#include "support/TmxMapObject.h"

namespace QZ::Framework {

void RegisterSupportComponentTypes() {
  // The compiler checks the member pointer but not the string beside it, so renaming the member
  // alone breaks the build, while a mistyped string still compiles and registers a different field
  // name.
  engine::ComponentRegistry::Register<PrefabList>("PrefabList")
      .Field("m_PrefabList", &PrefabList::m_PrefabList);
  using D = UIScrollListAdditionalData;
  // D only shortens the member pointers; the registered name is the string. A member added to the
  // struct stays unknown to the registry until it gets its own entry in this chain.
  engine::ComponentRegistry::Register<D>("UIScrollListAdditionalData")
      .Field("m_IsVertical", &D::m_IsVertical)
      .Field("m_IsLayoutByViewportSize", &D::m_IsLayoutByViewportSize)
      .Field("m_IsLayoutElementSizeFixed", &D::m_IsLayoutElementSizeFixed)
      .Field("m_IsStatic", &D::m_IsStatic)
      .Field("m_Interval", &D::m_Interval)
      .Field("m_Prefab", &D::m_Prefab)
      .Field("m_Prefabs", &D::m_Prefabs)
      .Field("m_GridLimit", &D::m_GridLimit)
      .Field("m_PaddingStart", &D::m_PaddingStart)
      .Field("m_PaddingEnd", &D::m_PaddingEnd)
      .Field("m_Anchor", &D::m_Anchor)
      .Field("m_ContentBackground", &D::m_ContentBackground)
      .Field("m_EnableOnShowAnim", &D::m_EnableOnShowAnim)
      .Field("m_OnShowAnimPath", &D::m_OnShowAnimPath)
      .Field("m_OnShowAnimName", &D::m_OnShowAnimName)
      .Field("m_OnShowAnimInterval", &D::m_OnShowAnimInterval)
      .Field("m_Inertia", &D::m_Inertia)
      .Field("m_DecelerationRate", &D::m_DecelerationRate)
      .Field("m_MovementType", &D::m_MovementType)
      .Field("m_Elasticity", &D::m_Elasticity)
      .Field("m_ScrollEndingThreshold", &D::m_ScrollEndingThreshold)
      .Field("m_CenterizeSmallContentX", &D::m_CenterizeSmallContentX)
      .Field("m_CenterizeSmallContentY", &D::m_CenterizeSmallContentY)
      .Field("m_Viewport", &D::m_Viewport)
      .Field("m_Content", &D::m_Content)
      .Field("m_ReverseContentSizeControllX", &D::m_ReverseContentSizeControllX)
      .Field("m_ReverseContentSizeControllY", &D::m_ReverseContentSizeControllY)
      .Field("m_MaxSize", &D::m_MaxSize)
      .Field("m_MinSize", &D::m_MinSize)
      .Field("m_EnsureBoundedMovement", &D::m_EnsureBoundedMovement)
      .Field("m_BoundBounce", &D::m_BoundBounce)
      .Field("m_CustomBackgroundOffsetScale", &D::m_CustomBackgroundOffsetScale)
      .Field("m_BackgroundOffsetScale", &D::m_BackgroundOffsetScale)
      .Field("m_BackgroundInfos", &D::m_BackgroundInfos);
  // This type's registration is kept in its own function and called here, so callers need just the
  // one entry point.
  RegisterTmxMapObjectType();
}

}  // namespace QZ::Framework
