/*
 * Draws a texture, or the part its uv rect selects, as one coloured rectangle and offers that
 * part's pixel size to layout.
 */
#include "engine/ui/RawImage.h"

namespace engine {

void RawImage::set_texture(Ref<Texture2D> t) {
  if (t == m_Texture) return;
  m_Texture = t;
  SetAllDirty();
}

void RawImage::set_uvRect(Rect r) {
  if (r == m_UVRect) return;
  m_UVRect = r;
  SetAllDirty();
}

float RawImage::preferredWidth() const {
  const Texture2D* t = texture();
  // A 256 pixel wide texture with a uv width of 0.5 prefers 128.
  return t ? static_cast<float>(t->width()) * m_UVRect.width : 0;
}

float RawImage::preferredHeight() const {
  const Texture2D* t = texture();
  return t ? static_cast<float>(t->height()) * m_UVRect.height : 0;
}

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !texture()) return;
  // Joined anchors leave an anchor box of zero size, so sizeDelta alone becomes the full size.
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta({preferredWidth(), preferredHeight()});
  SetAllDirty();
}

void RawImage::OnPopulateMesh(UIMesh& mesh) {
  const RectTransform* rt = rectTransform();
  if (!rt) return;
  mesh.AddRect(rt->rect(), m_UVRect, m_Color);
}

}  // namespace engine
