/*
 * Holds a label's text and style and turns them into cached layouts, preferred sizes and a quad
 * mesh. Setters report a real change through Changed, or for alignment by dirtying the vertices
 * only, and the results are computed when asked for. Display, width and height each build their
 * settings from GetGenerationSettings and use their own TextGenerator, so their differing settings
 * do not push out each other's cached result.
 */
#include "engine/ui/Text.h"

#include <utility>

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Properties
// ---------------------------------------------------------------------------------------------
void Text::Changed() {
  // The new revision makes preferredWidth miss its cache, so any setter that can affect the width
  // must come through here.
  ++revision_;
  SetVerticesDirty();
  SetLayoutDirty();
}

namespace {
template <class T>
bool Assign(T& field, T value) {
  // An equal value stops here, so setting the same text every frame dirties nothing.
  if (field == value) return false;
  field = std::move(value);
  return true;
}
}  // namespace

void Text::set_text(std::string value) {
  if (Assign(m_Text, std::move(value))) Changed();
}
Font* Text::font() const {
  if (Font* f = m_Font.get()) return f;
  return Font::GetDefault();
}
void Text::set_font(Ref<Font> value) {
  if (m_Font == value) return;
  m_Font = value;
  Changed();
}
void Text::set_fontSize(int value) {
  if (Assign(m_FontSize, value)) Changed();
}
void Text::set_fontStyle(FontStyle value) {
  if (Assign(m_FontStyle, value)) Changed();
}
void Text::set_alignment(TextAnchor value) {
  // Alignment moves glyphs but changes no size: both preferred measurements force UpperLeft, so
  // the layout system need not run.
  if (Assign(m_Alignment, value)) SetVerticesDirty();
}
void Text::set_lineSpacing(float value) {
  if (Assign(m_LineSpacing, value)) Changed();
}
void Text::set_supportRichText(bool value) {
  if (Assign(m_RichText, value)) Changed();
}
void Text::set_horizontalOverflow(HorizontalWrapMode value) {
  if (Assign(m_HorizontalOverflow, value)) Changed();
}
void Text::set_verticalOverflow(VerticalWrapMode value) {
  if (Assign(m_VerticalOverflow, value)) Changed();
}
void Text::set_resizeTextForBestFit(bool value) {
  if (Assign(m_BestFit, value)) Changed();
}
void Text::set_resizeTextMinSize(int value) {
  if (Assign(m_MinSize, value)) Changed();
}
void Text::set_resizeTextMaxSize(int value) {
  if (Assign(m_MaxSize, value)) Changed();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Layout
// ---------------------------------------------------------------------------------------------
Vector2 Text::extents() const {
  const RectTransform* rt = rectTransform();
  // With a zero size, Wrap breaks only at explicit line ends and Truncate hides every line of real
  // height.
  if (!rt) return {};
  const Rect r = rt->rect();
  return {r.width, r.height};
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 size) const {
  TextGenerationSettings s;
  s.font = font();
  s.fontSize = m_FontSize;
  s.style = ToFlags(m_FontStyle);
  s.color = color();
  s.lineSpacing = m_LineSpacing;
  s.richText = m_RichText;
  s.alignment = m_Alignment;
  s.horizontalOverflow = m_HorizontalOverflow;
  s.verticalOverflow = m_VerticalOverflow;
  s.resizeTextForBestFit = m_BestFit;
  s.resizeTextMinSize = m_MinSize;
  s.resizeTextMaxSize = m_MaxSize;
  s.generationExtents = size;
  if (const RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
  return s;
}

const TextLayoutResult& Text::layout() const {
  return display_.Populate(m_Text, GetGenerationSettings(extents()));
}

float Text::preferredWidth() const {
  const Font* f = font();
  WidthCache& c = widthCache_;
  // The cached revision starts at the largest uint64_t while revision_ starts at 0, so the first
  // call always measures.
  if (c.revision == revision_ && c.font == f && c.textSize == m_Text.size() &&
      c.fontSize == m_FontSize)
    return c.value;
  // The rect size is left empty and the fields that cannot change an unwrapped width are pinned,
  // so resizing the label causes no new layout.
  TextGenerationSettings s = GetGenerationSettings({});
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.resizeTextForBestFit = false;
  s.alignment = TextAnchor::UpperLeft;
  s.pivot = {};
  s.color = Color::white();  // the colour changes no size: keep the cache
  c = {revision_, f, m_Text.size(), m_FontSize, preferredWidth_.Populate(m_Text, s).size.x};
  return c.value;
}

float Text::preferredHeight() const {
  // Only the rect's width matters, as it decides where lines wrap. The height can be 0 because
  // Overflow counts every line.
  TextGenerationSettings s = GetGenerationSettings({extents().x, 0});
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.resizeTextForBestFit = false;
  s.alignment = TextAnchor::UpperLeft;
  s.pivot = {};
  s.color = Color::white();
  // Without wrapping the width has no effect either, and clearing it keeps a resized label on its
  // cached result.
  if (s.horizontalOverflow == HorizontalWrapMode::Overflow) s.generationExtents = {};
  return preferredHeight_.Populate(m_Text, s).size.y;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Mesh
// ---------------------------------------------------------------------------------------------
void AppendTextMesh(const TextLayoutResult& layout, Color tint, UIMesh& mesh) {
  auto times = [](Color a, Color b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; };
  for (const TextGlyph& g : layout.glyphs) {
    if (g.character == ' ' || g.character == '\t' || g.character == 0x3000 || g.character == 0xA0)
      continue;
    mesh.AddRect(g.box, {}, times(g.color, tint));
  }
  // from and to lie on the middle of the stroke, so the quad starts half a thickness lower: y 10
  // with thickness 2 covers 9 to 11.
  for (const TextDecoration& d : layout.decorations)
    mesh.AddRect({d.from.x, d.from.y - d.thickness / 2, d.to.x - d.from.x, d.thickness}, {},
                 times(d.color, tint));
}

void Text::OnPopulateMesh(UIMesh& mesh) {
  mesh.Clear();
  // Glyphs already carry the label's colour (markup colours replace it).
  AppendTextMesh(layout(), Color::white(), mesh);
}

}  // namespace engine
