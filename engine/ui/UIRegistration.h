#pragma once
// Registers ui-core's component types with the template reader (RectTransform as a transform
// kind, Canvas, CanvasScaler, CanvasGroup, Image, RawImage, EmptyGraphic, Mask, RectMask2D,
// GraphicRaycaster, the layout groups, LayoutElement, ContentSizeFitter) and installs the
// per-frame canvas update hook. Safe to call more than once.
namespace engine {

void RegisterUICoreComponents();

}  // namespace engine
