/*
 * Lays out rich text and turns it into a mesh, and converts byte colours to and from floats and
 * JSON. Setters ignore equal values; those that can alter the measured size go through Changed,
 * while face colour and alignment only dirty the vertices. GetGenerationSettings is the common
 * source of settings: layout() uses them for the current rect, and the preferred sizes neutralise
 * what must not affect measuring.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ui/Text.h"  // AppendTextMesh

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Color32
// ---------------------------------------------------------------------------------------------
namespace {
uint8_t ToByte(float v) {
  // Rounds to nearest, so 0.5 becomes 128. Without the clamp, 1.2 would give 306 and wrap to 50.
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Color32 Color32::FromColor(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color Color32::ToColor() const {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
          static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f};
}

bool FieldTraits<Color32>::Read(const Json& j, Color32& v, TemplateReadContext&) {
  if (!j.is_array() || j.size() != 4) return false;
  // Channels are gathered here first, so a failed read leaves v untouched.
  uint8_t ch[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!j[i].is_number_integer() && !j[i].is_number_unsigned()) return false;
    const int64_t n = j[i].get<int64_t>();
    // Checked before narrowing, since 256 would otherwise turn into 0.
    if (n < 0 || n > 255) return false;
    ch[i] = static_cast<uint8_t>(n);
  }
  v = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

Json FieldTraits<Color32>::Write(const Color32& v, TemplateWriteContext&) {
  return Json::array({v.r, v.g, v.b, v.a});
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Properties
// ---------------------------------------------------------------------------------------------
void RichText::Changed() {
  SetVerticesDirty();
  SetLayoutDirty();
}

void RichText::set_text(std::string value) {
  if (m_Text == value) return;
  m_Text = std::move(value);
  Changed();
}
void RichText::set_faceColor(Color32 value) {
  if (m_FaceColor == value) return;
  m_FaceColor = value;
  // Preferred sizes are measured in white, so a colour change cannot affect layout.
  SetVerticesDirty();
}
void RichText::set_fontStyle(FontStyleFlags value) {
  if (m_FontStyle == value) return;
  m_FontStyle = value;
  Changed();
}
void RichText::set_fontSize(int value) {
  if (m_FontSize == value) return;
  m_FontSize = value;
  Changed();
}
void RichText::set_alignment(TextAnchor value) {
  if (m_Alignment == value) return;
  m_Alignment = value;
  // Measuring uses a fixed upper-left alignment, so only the glyph positions change.
  SetVerticesDirty();
}
void RichText::set_enableWordWrapping(bool value) {
  if (m_EnableWordWrapping == value) return;
  m_EnableWordWrapping = value;
  Changed();
}
void RichText::set_lineSpacing(float value) {
  if (m_LineSpacing == value) return;
  m_LineSpacing = value;
  Changed();
}
Font* RichText::font() const {
  if (Font* f = m_Font.get()) return f;
  return Font::GetDefault();
}
void RichText::set_font(Ref<Font> value) {
  // Compares the stored font, not the fallback from font(), so explicitly setting the default font
  // over an unset one counts as a change.
  if (m_Font == value) return;
  m_Font = value;
  Changed();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Layout and mesh
// ---------------------------------------------------------------------------------------------
Vector2 RichText::extents() const {
  const RectTransform* rt = rectTransform();
  if (!rt) return {};
  const Rect r = rt->rect();
  return {r.width, r.height};
}

TextGenerationSettings RichText::GetGenerationSettings(Vector2 size) const {
  TextGenerationSettings s;
  s.font = font();
  s.fontSize = m_FontSize;
  s.style = m_FontStyle;
  s.color = m_FaceColor.ToColor();
  s.lineSpacing = m_LineSpacing;
  s.richText = true;
  s.alignment = m_Alignment;
  s.horizontalOverflow =
      m_EnableWordWrapping ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.generationExtents = size;
  if (const RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
  return s;
}

const TextLayoutResult& RichText::layout() const {
  return display_.Populate(m_Text, GetGenerationSettings(extents()));
}

float RichText::preferredWidth() const {
  TextGenerationSettings s = GetGenerationSettings({});
  // Wrapping is switched off because the width wanted is that of the unbroken lines, whatever the
  // rect's current width.
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.alignment = TextAnchor::UpperLeft;
  s.pivot = {};
  s.color = Color::white();
  return preferredWidth_.Populate(m_Text, s).size.x;
}

float RichText::preferredHeight() const {
  // With wrapping on, the height depends on the rect's present width, so the width has to be
  // settled first. Without wrapping 0 is passed, and resizing the rect does not alter the
  // settings.
  TextGenerationSettings s = GetGenerationSettings({m_EnableWordWrapping ? extents().x : 0.0f, 0});
  s.alignment = TextAnchor::UpperLeft;
  s.pivot = {};
  s.color = Color::white();
  return preferredHeight_.Populate(m_Text, s).size.y;
}

void RichText::OnPopulateMesh(UIMesh& mesh) {
  // The text is appended, so old geometry must be removed first.
  mesh.Clear();
  AppendTextMesh(layout(), color(), mesh);
}

}  // namespace engine
