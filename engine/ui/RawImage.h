#pragma once
// RawImage: a graphic that shows a texture (or part of it, by uvRect in 0..1 texture space).
// Preferred size: the texture's size times the uv rect's size; no texture: 0.
#include "engine/assets/Asset.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace engine {

class RawImage : public Graphic, public ILayoutElement {
 public:
  Texture2D* texture() const { return m_Texture.get(); }
  void set_texture(Ref<Texture2D> t);
  Rect uvRect() const { return m_UVRect; }
  void set_uvRect(Rect r);
  void SetNativeSize();

  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float minHeight() const override { return 0; }
  float preferredHeight() const override;

  // Authored fields.
  Ref<Texture2D> m_Texture;
  Rect m_UVRect{0, 0, 1, 1};

 protected:
  void OnPopulateMesh(UIMesh& mesh) override;
};

}  // namespace engine
