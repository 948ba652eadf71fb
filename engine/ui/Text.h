#pragma once
// Text: the plain text label, a Graphic that lays out UTF-8 text with a Font (engine/ui/Font.h)
// and reports its preferred size to the layout system.
//
// - Font: m_Font when set and alive, else the engine's default font (Font::GetDefault()). With no
//   font at all (the default file missing) the text measures zero and draws nothing.
// - Markup (<b>, <i>, <color=...>, <size=n>, see engine/ui/TextLayout.h) is read when
//   supportRichText is on; off, tags are literal characters with a width like any other.
// - Layout input: minWidth/minHeight 0, flexible sizes unset (-1). preferredWidth is the widest line
//   without wrapping; preferredHeight the summed line heights, wrapped at the rect's current width
//   when horizontalOverflow is Wrap. Best fit does not change the preferred size.
// - Every layout is cached: nothing is measured again until the text, a setting, the font or the
//   rect size changes. Setters that change the outcome mark vertices and layout dirty.
// - The mesh (canvas update) holds one quad per visible non-space glyph over its box and one per
//   underline / strike-through segment, without uv: raycasts and bounds use it, while the renderer
//   draws the layout's glyphs through its glyph atlas (engine/render/GlyphAtlas.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class Text : public Graphic, public ILayoutElement {
 public:
  const std::string& text() const { return m_Text; }
  void set_text(std::string value);

  // The font used: the one set, or the default font; null when neither is available.
  Font* font() const;
  // The font set on this label (null: the default font is used).
  Ref<Font> fontAsset() const { return m_Font; }
  void set_font(Ref<Font> value);

  int fontSize() const { return m_FontSize; }
  void set_fontSize(int value);
  FontStyle fontStyle() const { return m_FontStyle; }
  void set_fontStyle(FontStyle value);
  TextAnchor alignment() const { return m_Alignment; }
  void set_alignment(TextAnchor value);
  float lineSpacing() const { return m_LineSpacing; }
  void set_lineSpacing(float value);
  bool supportRichText() const { return m_RichText; }
  void set_supportRichText(bool value);
  HorizontalWrapMode horizontalOverflow() const { return m_HorizontalOverflow; }
  void set_horizontalOverflow(HorizontalWrapMode value);
  VerticalWrapMode verticalOverflow() const { return m_VerticalOverflow; }
  void set_verticalOverflow(VerticalWrapMode value);
  bool resizeTextForBestFit() const { return m_BestFit; }
  void set_resizeTextForBestFit(bool value);
  int resizeTextMinSize() const { return m_MinSize; }
  void set_resizeTextMinSize(int value);
  int resizeTextMaxSize() const { return m_MaxSize; }
  void set_resizeTextMaxSize(int value);

  // ---- Layout results ---------------------------------------------------------------------
  // The settings this label lays out with in a rect of size `extents`.
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  // The layout in the current rect (cached; truncation and best fit applied).
  const TextLayoutResult& layout() const;
  int lineCount() const { return static_cast<int>(layout().lines.size()); }
  // How many real layouts the display cache has made (for checking that caching works).
  int generationCount() const { return display_.generationCount(); }

  // ILayoutElement
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }

  // Authored fields (templates write them directly; code uses the setters).
  std::string m_Text;
  Ref<Font> m_Font;
  int m_FontSize = 14;
  FontStyle m_FontStyle = FontStyle::Normal;
  TextAnchor m_Alignment = TextAnchor::UpperLeft;
  float m_LineSpacing = 1.0f;
  bool m_RichText = true;
  HorizontalWrapMode m_HorizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode m_VerticalOverflow = VerticalWrapMode::Truncate;
  bool m_BestFit = false;
  int m_MinSize = 10;
  int m_MaxSize = 40;

 protected:
  void OnPopulateMesh(UIMesh& mesh) override;

 private:
  void Changed();
  Vector2 extents() const;

  mutable TextGenerator display_;
  mutable TextGenerator preferredWidth_;
  mutable TextGenerator preferredHeight_;
  // The last preferred width and what it was measured for, so that measuring unchanged text again
  // costs a few compares: revision_ counts the setters' changes; the font, the text's length and
  // the font size also catch direct writes of the authored fields.
  uint64_t revision_ = 0;
  struct WidthCache {
    uint64_t revision = ~uint64_t{0};
    const Font* font = nullptr;
    std::size_t textSize = 0;
    int fontSize = 0;
    float value = 0;
  };
  mutable WidthCache widthCache_;
};

// The mesh of a laid-out text: a quad per visible glyph and per decoration (Text and RichText).
void AppendTextMesh(const TextLayoutResult& layout, Color tint, UIMesh& mesh);

}  // namespace engine
