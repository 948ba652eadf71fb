#pragma once
// Image: a graphic that shows a sprite (or a plain colour when it has none).
//
// Types:
// - Simple: the sprite stretched over the rect (with preserveAspect: the largest box of the
//   sprite's aspect inside the rect, placed by the rect's pivot: a centre pivot centres it).
// - Sliced: nine patches; the border (sprite pixels, left/bottom/right/top) keeps its size, the
//   middle stretches; fillCenter false leaves the middle out. Borders shrink proportionally when
//   the rect is smaller than the two borders together.
// - Tiled: drawn like Sliced (tiling is a renderer concern; the mesh is the same box).
// - Filled: part of the sprite per fillMethod and fillAmount (0..1): Horizontal (fillOrigin 0 left,
//   1 right), Vertical (0 bottom, 1 top), Radial90/180/360 (the quad is cut by the sweep; fillOrigin
//   names the starting corner/edge, fillClockwise the direction).
// Sprites carry no nine-slice border in this engine, so the border is the image's own
// (m_BorderMin = left/bottom, m_BorderMax = right/top, sprite pixels).
// Layout: preferred size = the sprite's pixel size / pixelsPerUnit (Sliced/Tiled: the borders);
// min 0; flexible not set. pixelsPerUnit = 100 / the canvas's referencePixelsPerUnit (sprites are
// authored at 100 pixels per unit).
#include "engine/assets/Asset.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace engine {

class Image : public Graphic, public ILayoutElement {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod {
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4
  };

  Sprite* sprite() const { return m_Sprite.get(); }
  Ref<Sprite> spriteRef() const { return m_Sprite; }
  void set_sprite(Ref<Sprite> s);
  Type type() const { return m_Type; }
  void set_type(Type t);
  bool preserveAspect() const { return m_PreserveAspect; }
  void set_preserveAspect(bool v);
  bool fillCenter() const { return m_FillCenter; }
  void set_fillCenter(bool v);
  FillMethod fillMethod() const { return m_FillMethod; }
  void set_fillMethod(FillMethod m);
  float fillAmount() const { return m_FillAmount; }
  void set_fillAmount(float v);  // clamped to 0..1
  bool fillClockwise() const { return m_FillClockwise; }
  void set_fillClockwise(bool v);
  int fillOrigin() const { return m_FillOrigin; }
  void set_fillOrigin(int v);
  void set_border(Vector2 leftBottom, Vector2 rightTop);

  float pixelsPerUnit() const;
  // The borders in rect units for a rect of `size`: each pair squeezed, keeping its ratio, when
  // the rect is narrower than both (as the sliced mesh lays them out).
  struct Borders {
    float left, bottom, right, top;
  };
  Borders SqueezedBorders(Vector2 size) const;
  // Sets the rect to the preferred size.
  void SetNativeSize();

  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float minHeight() const override { return 0; }
  float preferredHeight() const override;

  // Authored fields.
  Ref<Sprite> m_Sprite;
  Type m_Type = Type::Simple;
  bool m_PreserveAspect = false;
  bool m_FillCenter = true;
  FillMethod m_FillMethod = FillMethod::Radial360;
  float m_FillAmount = 1;
  bool m_FillClockwise = true;
  int m_FillOrigin = 0;
  Vector2 m_BorderMin{};
  Vector2 m_BorderMax{};
  // Read by the framework's image loading: never fade this image in; show the transparent
  // sprite while a new sprite loads.
  bool m_IgnoreFade = false;
  bool m_AutoUseTransparentSprite = false;

 protected:
  void OnPopulateMesh(UIMesh& mesh) override;

 private:
  Rect DrawingRect() const;
  Rect OuterUV() const;
  void PopulateSliced(UIMesh& mesh, Rect r, Rect uv) const;
  void PopulateFilled(UIMesh& mesh, Rect r, Rect uv) const;
};

}  // namespace engine
