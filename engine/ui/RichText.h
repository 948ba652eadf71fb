#pragma once
// RichText: the rich text label (the framework's "Glyphane" stands on it). A simpler label than
// Text over the same layout code (engine/ui/TextLayout.h):
// - markup is always read; the style flags (bold, italic, underline, strike-through) apply to the
//   whole text and markup adds to them;
// - the face colour keeps 8-bit channels (Color32): setting (1, 0.5, 0, 1) reads back as
//   (1, 128/255, 0, 1). Glyphs draw in face colour × the graphic's colour;
// - with word wrapping on (the default) lines wrap at the rect width; nothing is ever truncated;
// - preferred size: the widest unwrapped line, and the summed line heights wrapped at the rect
//   width (unwrapped when word wrapping is off). Layouts are cached like Text's.
// - Font: m_Font when set and alive, else the default font; none at all measures zero.
#include <cstdint>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextLayout.h"

namespace engine {

// A colour of four 8-bit channels.
struct Color32 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  friend constexpr bool operator==(Color32, Color32) = default;
  // Channels are clamped to 0..1 and rounded to the nearest step of 1/255.
  static Color32 FromColor(Color c);
  Color ToColor() const;
};

// Templates write a Color32 as [r, g, b, a] with channels 0..255.
template <>
struct FieldTraits<Color32> {
  static bool Read(const Json& j, Color32& v, TemplateReadContext&);
  static Json Write(const Color32& v, TemplateWriteContext&);
};

class RichText : public Graphic, public ILayoutElement {
 public:
  const std::string& text() const { return m_Text; }
  void set_text(std::string value);
  Color32 faceColor() const { return m_FaceColor; }
  void set_faceColor(Color32 value);
  FontStyleFlags fontStyle() const { return m_FontStyle; }
  void set_fontStyle(FontStyleFlags value);
  int fontSize() const { return m_FontSize; }
  void set_fontSize(int value);
  TextAnchor alignment() const { return m_Alignment; }
  void set_alignment(TextAnchor value);
  bool enableWordWrapping() const { return m_EnableWordWrapping; }
  void set_enableWordWrapping(bool value);
  float lineSpacing() const { return m_LineSpacing; }
  void set_lineSpacing(float value);

  Font* font() const;
  Ref<Font> fontAsset() const { return m_Font; }
  void set_font(Ref<Font> value);

  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  const TextLayoutResult& layout() const;
  // (preferredWidth, preferredHeight) in one call.
  Vector2 GetPreferredValues() const { return {preferredWidth(), preferredHeight()}; }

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
  Color32 m_FaceColor;
  FontStyleFlags m_FontStyle = FontStyleFlags::Normal;
  int m_FontSize = 36;
  TextAnchor m_Alignment = TextAnchor::UpperLeft;
  bool m_EnableWordWrapping = true;
  float m_LineSpacing = 1.0f;

 protected:
  void OnPopulateMesh(UIMesh& mesh) override;

 private:
  void Changed();
  Vector2 extents() const;

  mutable TextGenerator display_;
  mutable TextGenerator preferredWidth_;
  mutable TextGenerator preferredHeight_;
};

}  // namespace engine
