#pragma once
// Text layout shared by Text and RichText: markup, line breaking, alignment, best fit, preferred
// sizes. Pure computation over Font metrics; no scene objects involved.
//
// - Coordinates: pixels, y up, relative to the pivot of a rect of size `generationExtents` (the
//   label's RectTransform rect), so a glyph box can be drawn in the label's local space as is.
// - Markup (when `richText`): <b> </b>, <i> </i>, <u> </u>, <s> </s>, <color=#rrggbb> or
//   <color=#rrggbbaa> or a colour name (red, green, blue, white, black, yellow, cyan, magenta, grey,
//   gray, orange, purple) ... </color>, <size=n> ... </size>. A tag counts only when it is well
//   formed and closed later (nesting as usual); anything else is literal text. Tags never take
//   width. With `richText` off every character is literal.
// - Line breaks: "\n" always breaks ("\r" is ignored). With HorizontalWrapMode::Wrap and a rect
//   width > 0, lines wrap at spaces, between CJK characters, and inside a word only when the word
//   alone is wider than the rect. Spaces at a wrap point take no width.
// - A line is as high as its tallest character's line height (font size × the font's line height
//   per em) times `lineSpacing`; an empty line uses the base font size. The text's height is the
//   sum of its lines.
// - VerticalWrapMode::Truncate keeps only the lines that fit entirely in the rect height (none if
//   the first does not fit); Overflow keeps them all. Preferred sizes never truncate.
// - Best fit picks the largest base size in [resizeTextMinSize, resizeTextMaxSize] whose text fits
//   the rect (sizes written in <size=n> stay as written).
// - A null font measures every text as zero, with zero lines of glyphs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Font.h"
#include "engine/ui/Layout.h"  // TextAnchor

namespace engine {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// Style bits of a run of text (the rich text label's style flags are this set).
enum class FontStyleFlags : uint32_t {
  Normal = 0,
  Bold = 1,
  Italic = 2,
  Underline = 4,
  Strikethrough = 8
};
constexpr FontStyleFlags operator|(FontStyleFlags a, FontStyleFlags b) {
  return static_cast<FontStyleFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr FontStyleFlags operator&(FontStyleFlags a, FontStyleFlags b) {
  return static_cast<FontStyleFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr FontStyleFlags operator~(FontStyleFlags a) {
  return static_cast<FontStyleFlags>(~static_cast<uint32_t>(a) & 15u);
}
constexpr FontStyleFlags& operator|=(FontStyleFlags& a, FontStyleFlags b) { return a = a | b; }
constexpr bool HasFlag(FontStyleFlags set, FontStyleFlags flag) {
  return (set & flag) == flag && flag != FontStyleFlags::Normal;
}
constexpr FontStyleFlags ToFlags(FontStyle s) {
  return (IsBold(s) ? FontStyleFlags::Bold : FontStyleFlags::Normal) |
         (IsItalic(s) ? FontStyleFlags::Italic : FontStyleFlags::Normal);
}
constexpr FontStyle ToFontStyle(FontStyleFlags f) {
  return MakeFontStyle(HasFlag(f, FontStyleFlags::Bold), HasFlag(f, FontStyleFlags::Italic));
}

struct TextGenerationSettings {
  Font* font = nullptr;
  int fontSize = 14;
  FontStyleFlags style = FontStyleFlags::Normal;  // applies to the whole text; markup adds to it
  Color color = Color::white();
  float lineSpacing = 1.0f;
  bool richText = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  Vector2 generationExtents;  // the rect's size
  Vector2 pivot{0.5f, 0.5f};  // where (0, 0) is inside the rect

  bool operator==(const TextGenerationSettings&) const = default;
};

// One visible character. `box` spans the pen advance horizontally and descender..ascender of the
// character's size vertically.
struct TextGlyph {
  char32_t character = 0;
  int sourceIndex = 0;  // byte offset in the UTF-8 text
  int line = 0;
  int fontSize = 0;
  FontStyleFlags style = FontStyleFlags::Normal;
  Color color;
  Rect box;
  float baseline = 0;
};

struct TextLine {
  int firstGlyph = 0;
  int glyphCount = 0;
  int firstSourceIndex = 0;  // byte offset where the line starts
  float width = 0;           // trailing spaces excluded
  float height = 0;          // line height × line spacing
  float ascender = 0;
  float top = 0;  // y of the line's top edge
  float baseline = 0;
};

// An underline or strike-through segment, centred on `from`..`to`.
struct TextDecoration {
  Vector2 from, to;
  float thickness = 0;
  Color color;
  bool strikethrough = false;
};

struct TextLayoutResult {
  std::vector<TextGlyph> glyphs;  // visible (not truncated) glyphs, spaces included
  std::vector<TextLine> lines;    // visible lines
  std::vector<TextDecoration> decorations;
  Vector2 size;            // widest visible line, summed height of visible lines
  int totalLineCount = 0;  // before truncation
  int fontSizeUsed = 0;    // the base size after best fit
  bool truncated = false;
  void Clear();
};

class TextLayout {
 public:
  // Lays `text` out in the settings' rect. `out` is reused (no allocation once it has grown).
  static void Generate(std::string_view text, const TextGenerationSettings& settings,
                       TextLayoutResult& out);
  // The widest line with no wrapping (explicit line breaks only), markup excluded.
  static float PreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  // Lines × their heights; with Wrap the lines are those wrapped at the rect's width.
  static float PreferredHeight(std::string_view text, const TextGenerationSettings& settings);
  // The text without its markup (what a reader sees), as the layout would parse it.
  static std::string StripMarkup(std::string_view text);
};

// Keeps the last layout until the text or a setting changes (the rect size and font included).
// - Populate returns the cached result when nothing changed; generationCount() says how many real
//   layouts were made (it lets callers and tests see that the cache works).
// - A destroyed font counts as a change even if a new one took its address.
class TextGenerator {
 public:
  const TextLayoutResult& Populate(std::string_view text, const TextGenerationSettings& settings);
  void Invalidate() { valid_ = false; }
  const TextLayoutResult& result() const { return result_; }
  int generationCount() const { return generations_; }

 private:
  std::string text_;
  TextGenerationSettings settings_;
  int32_t fontId_ = 0;
  bool valid_ = false;
  int generations_ = 0;
  TextLayoutResult result_;
};

}  // namespace engine
