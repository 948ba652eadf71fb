// Fuzzes the text layout's markup reader with the bytes as a label's text: stripping the markup and
// laying the text out (with and without markup, unwrapped, then wrapped narrow with best fit) must
// never crash, hang or trip a sanitizer, and these must hold (a broken one aborts):
// - text without '<' strips to itself, each malformed UTF-8 byte read as U+FFFD;
// - unwrapped, every character of the stripped text but '\n' and '\r' is one glyph (markup off:
//   of the text itself), '\n' breaks lines, and each glyph points into the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"
#include "fuzz/FuzzEngine.h"

using engine::TextGenerationSettings;
using engine::TextLayout;
using engine::TextLayoutResult;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

engine::Font* TheFont() {
  static engine::Font* font = [] {
    qzfuzz::TheEngine();
    engine::Font* f = engine::Font::GetDefault();
    if (!f) {
      std::fprintf(stderr, "rich_text_fuzz: no default font (%s)\n",
                   engine::Font::defaultFontPath().c_str());
      std::abort();
    }
    return f;
  }();
  return font;
}

// What the decoder makes of the text, written back as UTF-8.
std::string Decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = engine::Utf8::SequenceLength(text, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

// Characters the layout shows as glyphs when nothing wraps or truncates.
std::size_t GlyphCount(std::string_view utf8) {
  std::size_t n = engine::Utf8::CodePointCount(utf8);
  for (const char c : utf8)
    if (c == '\n' || c == '\r') --n;
  return n;
}

void CheckUnwrapped(std::string_view text, std::string_view shown, bool richText,
                    TextLayoutResult& out) {
  TextGenerationSettings st;
  st.font = TheFont();
  st.richText = richText;
  st.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  st.verticalOverflow = engine::VerticalWrapMode::Overflow;
  st.generationExtents = {200, 100};
  TextLayout::Generate(text, st, out);
  Require(out.glyphs.size() == GlyphCount(shown));
  std::size_t breaks = 0;
  for (const char c : shown) breaks += c == '\n';
  Require(out.totalLineCount == static_cast<int>(breaks) + 1);
  for (const engine::TextGlyph& g : out.glyphs)
    Require(g.sourceIndex >= 0 && static_cast<std::size_t>(g.sourceIndex) < text.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheFont();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;  // keep one input cheap (best fit lays the text out several times)
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string stripped = TextLayout::StripMarkup(text);
  if (text.find('<') == std::string_view::npos) Require(stripped == Decoded(text));

  static TextLayoutResult out;
  CheckUnwrapped(text, stripped, true, out);
  CheckUnwrapped(text, Decoded(text), false, out);

  TextGenerationSettings st;
  st.font = TheFont();
  st.generationExtents = {60, 80};
  st.resizeTextForBestFit = true;
  st.style = engine::FontStyleFlags::Underline;
  TextLayout::Generate(text, st, out);
  for (const engine::TextGlyph& g : out.glyphs)
    Require(g.sourceIndex >= 0 && static_cast<std::size_t>(g.sourceIndex) < text.size());
  TextLayout::PreferredWidth(text, st);
  TextLayout::PreferredHeight(text, st);
  return 0;
}
