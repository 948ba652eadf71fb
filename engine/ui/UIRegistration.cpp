/*
 * Binds the names used in authored templates to the accessors or members of the UI components, and
 * hooks the canvas update into the frame. A Property goes through a getter and setter, while a
 * Field binds the member itself, so no setter runs for it. The quoted names are the contract with
 * existing templates: renaming one cuts its data off from the component. Two helper templates hold
 * the bindings that several components share, and a FieldTraits specialization teaches the reader
 * the padding type.
 */
#include "engine/ui/UIRegistration.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Padding as [left, right, top, bottom].
template <>
struct FieldTraits<RectOffset> {
  // Accepts only an array of exactly four integers and leaves the target untouched on failure,
  // because every check comes before the assignment. The specialization has to stay above the
  // templates that bind m_Padding, since C++ requires it to be declared before the first use that
  // would instantiate it.
  static bool Read(const Json& j, RectOffset& v, TemplateReadContext&) {
    if (!j.is_array() || j.size() != 4) return false;
    // One bad element rejects the whole padding: [4, 8, 2.5, 6] fails at the third value rather
    // than being rounded.
    for (const Json& e : j)
      if (!e.is_number_integer()) return false;
    // The array order is horizontal pair first, then vertical: [4, 8, 2, 6] gives left 4, right 8,
    // top 2 and bottom 6.
    v = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
    return true;
  }
  // Must emit the same order that Read expects, or a written template would come back with its
  // sides swapped.
  static Json Write(const RectOffset& v, TemplateWriteContext&) {
    return Json::array({v.left, v.right, v.top, v.bottom});
  }
};

namespace {
// A template because the builder's type depends on the component. It takes the builder by
// reference, so the caller can go on adding its own fields to the same registration.
template <class T>
void RegisterGraphicFields(ComponentTypeBuilder<T>& b) {
  b.Property("m_Color", &T::color, &T::set_color)
      .Property("m_RaycastTarget", &T::raycastTarget, &T::set_raycastTarget)
      .Property("m_Material", &T::material, &T::set_material);
}

// Works for any layout group that has these accessors, and both instantiations below therefore
// share one set of authored names. A property added here appears in the horizontal and the
// vertical group alike.
template <class T>
void RegisterHorizontalOrVertical(const char* name) {
  ComponentRegistry::Register<T>(name)
      .Property("m_Padding", &T::padding, &T::set_padding)
      .Property("m_ChildAlignment", &T::childAlignment, &T::set_childAlignment)
      .Property("m_Spacing", &T::spacing, &T::set_spacing)
      .Property("m_ChildForceExpandWidth", &T::childForceExpandWidth, &T::set_childForceExpandWidth)
      .Property("m_ChildForceExpandHeight", &T::childForceExpandHeight,
                &T::set_childForceExpandHeight)
      .Property("m_ChildControlWidth", &T::childControlWidth, &T::set_childControlWidth)
      .Property("m_ChildControlHeight", &T::childControlHeight, &T::set_childControlHeight);
}
}  // namespace

void RegisterUICoreComponents() {
  // Canvases are updated in the WillRender phase of the frame, so this one call covers all of them
  // and no canvas needs a hook of its own.
  Engine::RegisterFrameHook(Engine::FramePhase::WillRender, &Canvas::ForceUpdateCanvases);

  // The transform's own values first: the anchored position read after them wins.
  ComponentRegistry::Register<RectTransform>("RectTransform")
      .Property("localPosition", &RectTransform::localPosition, &RectTransform::set_localPosition)
      .Property("localRotation", &RectTransform::localRotation, &RectTransform::set_localRotation)
      .Property("localScale", &RectTransform::localScale, &RectTransform::set_localScale)
      .Property("m_AnchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin)
      .Property("m_AnchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax)
      .Property("m_Pivot", &RectTransform::pivot, &RectTransform::set_pivot)
      .Property("m_SizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta)
      .Property("m_AnchoredPosition", &RectTransform::anchoredPosition,
                &RectTransform::set_anchoredPosition);

  // The sorting layer name and order are read from their members through small lambdas but written
  // through setters, so loading a template takes the same path as a change made in code. The
  // camera and the reference pixels per unit are bound as plain members.
  ComponentRegistry::Register<Canvas>("Canvas")
      .Property("m_RenderMode", &Canvas::renderMode, &Canvas::set_renderMode)
      .Field("m_Camera", &Canvas::m_Camera)
      .Property("m_PlaneDistance", &Canvas::planeDistance, &Canvas::set_planeDistance)
      .Property(
          "m_SortingLayerName", [](const Canvas& c) { return c.m_SortingLayerName; },
          [](Canvas& c, const std::string& n) { c.set_sortingLayerName(n); })
      .Property(
          "m_SortingOrder", [](const Canvas& c) { return c.m_SortingOrder; },
          &Canvas::set_sortingOrder)
      .Property("m_OverrideSorting", &Canvas::overrideSorting, &Canvas::set_overrideSorting)
      .Field("m_ReferencePixelsPerUnit", &Canvas::m_ReferencePixelsPerUnit);

  // Every scaler value is set through its setter. The settings for all scale modes are registered
  // together, so a template can carry values whatever mode it selects.
  ComponentRegistry::Register<CanvasScaler>("CanvasScaler")
      .Property("m_UiScaleMode", &CanvasScaler::uiScaleMode, &CanvasScaler::set_uiScaleMode)
      .Property("m_ScaleFactor", &CanvasScaler::scaleFactor, &CanvasScaler::set_scaleFactor)
      .Property("m_ReferenceResolution", &CanvasScaler::referenceResolution,
                &CanvasScaler::set_referenceResolution)
      .Property("m_ScreenMatchMode", &CanvasScaler::screenMatchMode,
                &CanvasScaler::set_screenMatchMode)
      .Property("m_MatchWidthOrHeight", &CanvasScaler::matchWidthOrHeight,
                &CanvasScaler::set_matchWidthOrHeight)
      .Property("m_ReferencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit,
                &CanvasScaler::set_referencePixelsPerUnit);

  // All four values go through setters, so a loaded group is configured just as it would be from
  // code.
  ComponentRegistry::Register<CanvasGroup>("CanvasGroup")
      .Property("m_Alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha)
      .Property("m_Interactable", &CanvasGroup::interactable, &CanvasGroup::set_interactable)
      .Property("m_BlocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::set_blocksRaycasts)
      .Property("m_IgnoreParentGroups", &CanvasGroup::ignoreParentGroups,
                &CanvasGroup::set_ignoreParentGroups);

  // These three are bound directly to members; a setter added later for one of them would not run
  // on load unless its binding became a Property.
  ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster")
      .Field("m_IgnoreReversedGraphics", &GraphicRaycaster::m_IgnoreReversedGraphics)
      .Field("m_BlockingObjects", &GraphicRaycaster::m_BlockingObjects)
      .Field("m_BlockingMask", &GraphicRaycaster::m_BlockingMask);

  {
    // The builder is kept in a named variable because the helper takes a non-const reference,
    // which a temporary could not bind to. The enclosing braces let each graphic type reuse the
    // name b.
    auto b = ComponentRegistry::Register<Image>("Image");
    RegisterGraphicFields(b);
    // The sprite's getter is spriteRef, unlike the other pairs here, whose getter and setter share
    // a name. The border, fade and transparent sprite entries at the end of the chain are plain
    // members.
    b.Property("m_Sprite", &Image::spriteRef, &Image::set_sprite)
        .Property("m_Type", &Image::type, &Image::set_type)
        .Property("m_PreserveAspect", &Image::preserveAspect, &Image::set_preserveAspect)
        .Property("m_FillCenter", &Image::fillCenter, &Image::set_fillCenter)
        .Property("m_FillMethod", &Image::fillMethod, &Image::set_fillMethod)
        .Property("m_FillAmount", &Image::fillAmount, &Image::set_fillAmount)
        .Property("m_FillClockwise", &Image::fillClockwise, &Image::set_fillClockwise)
        .Property("m_FillOrigin", &Image::fillOrigin, &Image::set_fillOrigin)
        .Field("m_BorderMin", &Image::m_BorderMin)
        .Field("m_BorderMax", &Image::m_BorderMax)
        .Field("m_IgnoreFade", &Image::m_IgnoreFade)
        .Field("m_AutoUseTransparentSprite", &Image::m_AutoUseTransparentSprite);
  }
  {
    auto b = ComponentRegistry::Register<RawImage>("RawImage");
    RegisterGraphicFields(b);
    // The texture is written straight into its member, while the UV rectangle goes through its
    // setter.
    b.Field("m_Texture", &RawImage::m_Texture)
        .Property("m_UVRect", &RawImage::uvRect, &RawImage::set_uvRect);
  }
  {
    // Has no authored fields beyond the shared graphic ones.
    auto b = ComponentRegistry::Register<EmptyGraphic>("EmptyGraphic");
    RegisterGraphicFields(b);
  }
  ComponentRegistry::Register<Mask>("Mask").Property("m_ShowMaskGraphic", &Mask::showMaskGraphic,
                                                     &Mask::set_showMaskGraphic);
  // Padding is split into a minimum and a maximum member here, unlike the single m_Padding array
  // of the layout groups.
  ComponentRegistry::Register<RectMask2D>("RectMask2D")
      .Field("m_PaddingMin", &RectMask2D::m_PaddingMin)
      .Field("m_PaddingMax", &RectMask2D::m_PaddingMax);

  RegisterHorizontalOrVertical<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  RegisterHorizontalOrVertical<VerticalLayoutGroup>("VerticalLayoutGroup");
  // Registered separately from the other two groups: it binds a cell size, start corner, start
  // axis and constraint, and none of the child control or force-expand settings that the shared
  // helper requires.
  ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup")
      .Property("m_Padding", &GridLayoutGroup::padding, &GridLayoutGroup::set_padding)
      .Property("m_ChildAlignment", &GridLayoutGroup::childAlignment,
                &GridLayoutGroup::set_childAlignment)
      .Property("m_StartCorner", &GridLayoutGroup::startCorner, &GridLayoutGroup::set_startCorner)
      .Property("m_StartAxis", &GridLayoutGroup::startAxis, &GridLayoutGroup::set_startAxis)
      .Property("m_CellSize", &GridLayoutGroup::cellSize, &GridLayoutGroup::set_cellSize)
      .Property("m_Spacing", &GridLayoutGroup::spacing, &GridLayoutGroup::set_spacing)
      .Property("m_Constraint", &GridLayoutGroup::constraint, &GridLayoutGroup::set_constraint)
      .Property("m_ConstraintCount", &GridLayoutGroup::constraintCount,
                &GridLayoutGroup::set_constraintCount);
  ComponentRegistry::Register<LayoutElement>("LayoutElement")
      .Property("m_IgnoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::set_ignoreLayout)
      .Property("m_MinWidth", &LayoutElement::minWidth, &LayoutElement::set_minWidth)
      .Property("m_MinHeight", &LayoutElement::minHeight, &LayoutElement::set_minHeight)
      .Property("m_PreferredWidth", &LayoutElement::preferredWidth,
                &LayoutElement::set_preferredWidth)
      .Property("m_PreferredHeight", &LayoutElement::preferredHeight,
                &LayoutElement::set_preferredHeight)
      .Property("m_FlexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::set_flexibleWidth)
      .Property("m_FlexibleHeight", &LayoutElement::flexibleHeight,
                &LayoutElement::set_flexibleHeight)
      .Property("m_LayoutPriority", &LayoutElement::layoutPriority,
                &LayoutElement::set_layoutPriority);
  // The two axes are separate entries, so a template can fit the height and leave the width
  // setting out.
  ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter")
      .Property("m_HorizontalFit", &ContentSizeFitter::horizontalFit,
                &ContentSizeFitter::set_horizontalFit)
      .Property("m_VerticalFit", &ContentSizeFitter::verticalFit,
                &ContentSizeFitter::set_verticalFit);
}

}  // namespace engine
