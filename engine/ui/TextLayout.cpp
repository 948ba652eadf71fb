/*
 * Turns marked-up UTF-8 text into placed glyphs, lines and underline segments, or only measures
 * it. Parse produces styled characters, Measure fills in their advances and kerning at a base
 * size, and BreakLines cuts them into spans; Generate then drops lines that do not fit and places
 * the rest. These steps pass data through per-thread buffers, so their order is fixed and each
 * call overwrites the data of the one before. TextGenerator sits on top and skips the work when
 * text, settings and font are unchanged.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <array>
#include <limits>

namespace engine {

// Sections: [Markup] parsing tags into styled characters; [Lines] measuring and breaking;
// [Generate] placing lines and glyphs; [Generator] the cache.

namespace {

// One character left after markup is removed, with the styles in force at that point. Without
// hasColor, Generate uses the settings' colour. source leads back to the character's place in the
// input text, tags included.
struct StyledChar {
  char32_t c = 0;
  int source = 0;
  int size = 0;  // 0: the base size (so best fit can change it)
  FontStyleFlags style = FontStyleFlags::Normal;
  bool hasColor = false;
  Color color;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Markup
// ---------------------------------------------------------------------------------------------
enum class TagKind { Bold, Italic, Underline, Strike, Color, Size };

struct Tag {
  int begin = 0, end = 0;  // code point range, '<' .. '>' inclusive-exclusive
  TagKind kind = TagKind::Bold;
  bool closing = false;
  // Parse sets this on both halves of a pair. A tag left unmatched is shown as plain text.
  bool matched = false;
  Color color;
  int size = 0;
};

struct NamedColor {
  std::string_view name;
  Color color;
};
constexpr std::array<NamedColor, 12> kNamedColors{{
    {"red", {1, 0, 0, 1}},
    {"green", {0, 0.5f, 0, 1}},
    {"blue", {0, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},
    {"black", {0, 0, 0, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
    {"grey", {0.5f, 0.5f, 0.5f, 1}},
    {"gray", {0.5f, 0.5f, 0.5f, 1}},
    {"orange", {1, 0.647f, 0, 1}},
    {"purple", {0.5f, 0, 0.5f, 1}},
}};

// An exact, case-sensitive compare with an ASCII literal, so a capital B is not the bold tag and
// "Red" is not a colour.
bool Equals(std::u32string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != static_cast<char32_t>(b[i])) return false;
  return true;
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool ParseColor(std::u32string_view v, Color& out) {
  if (!v.empty() && v.front() == '#') {
    // Seven characters give RGB, with alpha left at 1, and nine give RGBA. "#FF8000" becomes 1,
    // 128 / 255 = 0.502 and 0.
    if (v.size() != 7 && v.size() != 9) return false;
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
      const int hi = HexDigit(v[i + 1]), lo = i + 2 < v.size() ? HexDigit(v[i + 2]) : -1;
      if (hi < 0 || lo < 0) return false;
      ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  for (const NamedColor& n : kNamedColors)
    if (Equals(v, n.name)) {
      out = n.color;
      return true;
    }
  return false;
}

bool ParseSize(std::u32string_view v, int& out) {
  // Four digits keep n at 9999 or below, so it cannot overflow. Zero is refused further down
  // because a StyledChar size of 0 means the base size.
  if (v.empty() || v.size() > 4) return false;
  int n = 0;
  for (char32_t c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<int>(c - '0');
  }
  if (n <= 0) return false;
  out = n;
  return true;
}

// The tag starting at text[begin] == '<', if it is one we know.
bool ParseTag(std::u32string_view text, int begin, Tag& tag) {
  // The '>' must come within 32 code points of the '<', so a stray '<' in a long text ends the
  // scan early and stays literal.
  constexpr int kMaxTagLength = 32;
  int close = -1;
  for (int i = begin + 1; i < static_cast<int>(text.size()) && i - begin <= kMaxTagLength; ++i) {
    if (text[i] == '>') {
      close = i;
      break;
    }
    // Another '<' or a line end before the '>' means this was no tag. The later '<' still gets its
    // own try, as Parse moves on by one character.
    if (text[i] == '<' || text[i] == '\n') return false;
  }
  if (close < 0) return false;
  std::u32string_view body = text.substr(begin + 1, close - begin - 1);
  tag = Tag{};
  tag.begin = begin;
  tag.end = close + 1;
  if (!body.empty() && body.front() == '/') {
    tag.closing = true;
    body.remove_prefix(1);
  }
  if (Equals(body, "b")) tag.kind = TagKind::Bold;
  else if (Equals(body, "i")) tag.kind = TagKind::Italic;
  else if (Equals(body, "u")) tag.kind = TagKind::Underline;
  else if (Equals(body, "s")) tag.kind = TagKind::Strike;
  else if (tag.closing && Equals(body, "color")) tag.kind = TagKind::Color;
  else if (tag.closing && Equals(body, "size")) tag.kind = TagKind::Size;
  else if (!tag.closing && body.size() > 6 && Equals(body.substr(0, 6), "color=")) {
    tag.kind = TagKind::Color;
    // A bad value rejects the whole tag, which then stays visible as text.
    if (!ParseColor(body.substr(6), tag.color)) return false;
  } else if (!tag.closing && body.size() > 5 && Equals(body.substr(0, 5), "size=")) {
    tag.kind = TagKind::Size;
    if (!ParseSize(body.substr(5), tag.size)) return false;
  } else {
    return false;
  }
  return true;
}

// Buffers kept between calls to reuse their memory. offsets runs parallel to codes, and advance
// and kern to chars. open holds indices into tags rather than pointers, because tags may grow and
// move.
struct Scratch {
  std::u32string codes;
  std::vector<int> offsets;
  std::vector<Tag> tags;
  std::vector<int> open;
  std::vector<StyledChar> chars;
  std::vector<float> advance;  // per char at the current base size
  std::vector<float> kern;     // kerning with the previous char
  std::vector<Color> colors;
  std::vector<int> sizes;
};

// Threads do not share the buffers, but the next layout on the same thread overwrites them, so
// nothing may keep a reference to their contents.
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

FontStyleFlags KindFlag(TagKind k) {
  switch (k) {
    case TagKind::Bold: return FontStyleFlags::Bold;
    case TagKind::Italic: return FontStyleFlags::Italic;
    case TagKind::Underline: return FontStyleFlags::Underline;
    case TagKind::Strike: return FontStyleFlags::Strikethrough;
    default: return FontStyleFlags::Normal;
  }
}

// Works in two passes. The first finds the tags and pairs each closing one with the nearest open
// tag of its kind. The second drops paired tags and emits everything else with the styles in
// force. One pass would not do: an opening tag without a partner must appear as text, and that is
// not known when it is reached.
void Parse(std::string_view text, bool rich, FontStyleFlags baseStyle, Scratch& s) {
  DecodeUtf8(text, s.codes, &s.offsets);
  s.chars.clear();
  s.tags.clear();
  if (rich) {
    s.open.clear();
    for (int i = 0; i < static_cast<int>(s.codes.size()); ++i) {
      Tag t;
      if (s.codes[i] != '<' || !ParseTag(s.codes, i, t)) continue;
      s.tags.push_back(t);
      const int idx = static_cast<int>(s.tags.size()) - 1;
      if (!t.closing) {
        s.open.push_back(idx);
      } else {
        // Only the partner leaves the open list, so crossed tags work: in the order b, i, /b, /i,
        // the /b passes over i to reach b, and i is still there for /i.
        for (int k = static_cast<int>(s.open.size()) - 1; k >= 0; --k)
          if (s.tags[s.open[k]].kind == t.kind) {
            s.tags[s.open[k]].matched = true;
            s.tags[idx].matched = true;
            s.open.erase(s.open.begin() + k);
            break;
          }
      }
      i = t.end - 1;
    }
  }
  // Indexed by TagKind, so Bold to Strike must stay the first four kinds in this order. Counting
  // rather than flagging keeps nested bold on until the outer tag closes.
  int depth[4] = {0, 0, 0, 0};
  s.colors.clear();
  s.sizes.clear();
  std::size_t nextTag = 0;
  for (int i = 0; i < static_cast<int>(s.codes.size()); ++i) {
    while (nextTag < s.tags.size() && s.tags[nextTag].begin < i) ++nextTag;
    if (nextTag < s.tags.size() && s.tags[nextTag].begin == i && s.tags[nextTag].matched) {
      const Tag& t = s.tags[nextTag];
      const int delta = t.closing ? -1 : 1;
      switch (t.kind) {
        case TagKind::Bold: depth[0] += delta; break;
        case TagKind::Italic: depth[1] += delta; break;
        case TagKind::Underline: depth[2] += delta; break;
        case TagKind::Strike: depth[3] += delta; break;
        case TagKind::Color:
          // The stack cannot be empty here: a matched closing tag has a partner earlier in the
          // text that pushed its colour. The same holds for sizes.
          if (t.closing) s.colors.pop_back();
          else s.colors.push_back(t.color);
          break;
        case TagKind::Size:
          if (t.closing) s.sizes.pop_back();
          else s.sizes.push_back(t.size);
          break;
      }
      i = t.end - 1;
      continue;
    }
    StyledChar c;
    c.c = s.codes[i];
    c.source = s.offsets[i];
    c.style = baseStyle;
    for (int k = 0; k < 4; ++k)
      if (depth[k] > 0) c.style |= KindFlag(static_cast<TagKind>(k));
    if (!s.colors.empty()) {
      c.hasColor = true;
      c.color = s.colors.back();
    }
    if (!s.sizes.empty()) c.size = s.sizes.back();
    s.chars.push_back(c);
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Lines
// ---------------------------------------------------------------------------------------------
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

// Ideographs, kana, hangul and full-width forms: a line may break on either side of them.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that must not start a line, and that must not end one.
bool NoBreakBefore(char32_t c) {
  constexpr std::u32string_view kClosers = U"，。、；：？！）》」』】〕〉”’,.;:?!)]}%…";
  return kClosers.find(c) != std::u32string_view::npos;
}
bool NoBreakAfter(char32_t c) {
  constexpr std::u32string_view kOpeners = U"（《「『【〔〈“‘([{";
  return kOpeners.find(c) != std::u32string_view::npos;
}

struct LineSpan {
  int begin = 0, end = 0;  // chars [begin, end); the break char ('\n' or wrapped spaces) excluded
  float width = 0;
  float height = 0;
  float ascender = 0;
  float descender = 0;
};

int SizeOf(const StyledChar& c, int base) { return c.size > 0 ? c.size : base; }

// Fills advance and kern for one base size, so it must run again when that size or the chars
// change. Line breaks have zero width, and so does everything when there is no font.
void Measure(const Font* font, int baseSize, Scratch& s) {
  const std::size_t n = s.chars.size();
  s.advance.assign(n, 0.0f);
  s.kern.assign(n, 0.0f);
  if (!font) return;
  for (std::size_t i = 0; i < n; ++i) {
    const StyledChar& c = s.chars[i];
    if (c.c == '\n' || c.c == '\r') continue;
    const int size = SizeOf(c, baseSize);
    // A tab is measured as a space and takes four times its advance: 20 when a space is 5 wide.
    const char32_t shown = c.c == '\t' ? U' ' : c.c;
    s.advance[i] =
        font->GetAdvance(shown, size, ToFontStyle(c.style)) * (c.c == '\t' ? 4.0f : 1.0f);
    // Kerning is looked up for one size, so a pair of differing sizes gets none. Code that adds up
    // a line skips the value of its first character, whose neighbour is on the line before.
    if (i > 0 && s.chars[i - 1].c != '\n' && SizeOf(s.chars[i - 1], baseSize) == size)
      s.kern[i] = font->GetKerning(s.chars[i - 1].c, c.c, size);
  }
}

void FinishLine(const Font* font, int baseSize, float lineSpacing, const Scratch& s,
                LineSpan& line) {
  // Trailing spaces are left out of the width, so centred and right-aligned lines align by their
  // visible end. They stay in the span and still count for the height.
  int last = line.end;
  while (last > line.begin && IsSpace(s.chars[last - 1].c)) --last;
  line.width = 0;
  for (int i = line.begin; i < last; ++i)
    line.width += s.advance[i] + (i > line.begin ? s.kern[i] : 0.0f);
  if (!font) {
    line.width = line.height = line.ascender = line.descender = 0;
    return;
  }
  float lh = 0, asc = 0, desc = 0;
  bool any = false;
  // The largest metrics on the line win, so one size 30 character in a size 14 line sets the
  // height of the whole line. descender takes the minimum because it is negative below the
  // baseline.
  for (int i = line.begin; i < line.end; ++i) {
    if (s.chars[i].c == '\r') continue;
    const FontMetrics& m = font->GetMetrics(SizeOf(s.chars[i], baseSize));
    lh = std::max(lh, m.lineHeight);
    asc = std::max(asc, m.ascender);
    desc = std::min(desc, m.descender);
    any = true;
  }
  // A line with nothing to measure, such as the one between two '\n', takes the base size's height
  // so that it still takes up room.
  if (!any) {
    const FontMetrics& m = font->GetMetrics(baseSize);
    lh = m.lineHeight, asc = m.ascender, desc = m.descender;
  }
  line.height = lh * lineSpacing;
  line.ascender = asc;
  line.descender = desc;
}

// Whether a wrapped line may start at chars[k].
bool CanBreakBefore(const std::vector<StyledChar>& chars, int k) {
  // The order of the tests matters: a wrapped line may not start with a space, and a space just
  // before the place allows the break whatever follows. Without a space, one side must be CJK and
  // the punctuation rules must agree.
  if (k <= 0) return false;
  const char32_t prev = chars[k - 1].c, cur = chars[k].c;
  if (IsSpace(cur)) return false;
  if (IsSpace(prev)) return true;
  return (IsCjk(prev) || IsCjk(cur)) && !NoBreakBefore(cur) && !NoBreakAfter(prev);
}

// Breaks the measured chars into lines; `limit` <= 0 or infinity: only explicit breaks.
void BreakLines(const Font* font, int baseSize, float lineSpacing, float limit, Scratch& s,
                std::vector<LineSpan>& out) {
  out.clear();
  const int n = static_cast<int>(s.chars.size());
  const bool wrap = limit > 0 && limit < std::numeric_limits<float>::infinity();
  // Absorbs float rounding in the summed widths, so text given exactly its preferred width does
  // not wrap.
  constexpr float kEpsilon = 0.01f;
  int begin = 0;
  float width = 0;  // pen position within the line
  // Ends the current line at end and starts the following one at next. The two differ only for
  // '\n', which belongs to neither line.
  auto push = [&](int end, int next) {
    LineSpan line{begin, end};
    FinishLine(font, baseSize, lineSpacing, s, line);
    out.push_back(line);
    begin = next;
    width = 0;
  };
  for (int i = 0; i < n; ++i) {
    const char32_t c = s.chars[i].c;
    if (c == '\n') {
      push(i, i + 1);
      continue;
    }
    // Spaces never cause a wrap and may hang past the limit until another character follows. i >
    // begin leaves at least one character on each line, so a rect narrower than a glyph still
    // makes progress.
    if (wrap && !IsSpace(c) && i > begin && width + s.advance[i] + s.kern[i] > limit + kEpsilon) {
      // Walks back to the latest allowed break. With a limit of 50 and 10 per character, "ab cdef"
      // overflows at e and the walk stops before c. The first line gets width 20 without its
      // trailing space, and c and d are counted again as 20 for the new line.
      int at = i;
      while (at > begin && !CanBreakBefore(s.chars, at)) --at;
      if (at == begin) at = i;  // one word wider than the rect: break inside it
      push(at, at);
      while (begin < i && IsSpace(s.chars[begin].c)) ++begin;  // wrapped spaces vanish
      for (int k = begin; k < i; ++k) width += s.advance[k] + (k > begin ? s.kern[k] : 0.0f);
    }
    width += s.advance[i] + (i > begin ? s.kern[i] : 0.0f);
  }
  // Runs even when nothing is left, so empty text gives one line and text ending in '\n' gives a
  // last empty one.
  push(n, n);
}

float Sum(const std::vector<LineSpan>& lines, std::size_t count) {
  float h = 0;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) h += lines[i].height;
  return h;
}

float Widest(const std::vector<LineSpan>& lines, std::size_t count) {
  float w = 0;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) w = std::max(w, lines[i].width);
  return w;
}

float WrapLimit(const TextGenerationSettings& st) {
  // Infinity turns wrapping off in BreakLines. An extent of 0 does the same, so a Wrap rect
  // without width is laid out unwrapped.
  return st.horizontalOverflow == HorizontalWrapMode::Wrap ? st.generationExtents.x
                                                           : std::numeric_limits<float>::infinity();
}

bool Fits(const std::vector<LineSpan>& lines, const TextGenerationSettings& st) {
  constexpr float kEpsilon = 0.01f;
  // The height must fit in both modes. With Wrap the width is not tested, since BreakLines already
  // worked to it, so best fit may pick a size that splits a long word.
  if (Sum(lines, lines.size()) > st.generationExtents.y + kEpsilon) return false;
  return st.horizontalOverflow == HorizontalWrapMode::Wrap ||
         Widest(lines, lines.size()) <= st.generationExtents.x + kEpsilon;
}

// The base size best fit picks (the settings' size when best fit is off).
int ChooseSize(const TextGenerationSettings& st, Scratch& s, std::vector<LineSpan>& lines) {
  const int size = std::max(0, st.fontSize);
  if (!st.resizeTextForBestFit || !st.font) return size;
  // Raising lo to at least 1 and hi to at least lo keeps the range from being empty. best starts
  // at the smallest size, which is the answer when nothing fits.
  int lo = std::max(1, st.resizeTextMinSize), hi = std::max(lo, st.resizeTextMaxSize);
  int best = lo;
  // Binary search for the largest size that fits, relying on smaller sizes fitting whenever a
  // larger one does. For 10..40 with 22 as the largest fit, it tries 25, 17, 21, 23 and 22.
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    Measure(st.font, mid, s);
    BreakLines(st.font, mid, st.lineSpacing, WrapLimit(st), s, lines);
    if (Fits(lines, st)) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

std::string EncodeUtf8(const std::vector<StyledChar>& chars) {
  std::string out;
  for (const StyledChar& sc : chars) {
    const char32_t c = sc.c;
    // The first byte carries the length and top bits, each later one six more bits: 0x4E2D becomes
    // E4 B8 AD.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

thread_local std::vector<LineSpan> t_lines;

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Generate
// ---------------------------------------------------------------------------------------------
void TextLayoutResult::Clear() {
  glyphs.clear();
  lines.clear();
  decorations.clear();
  size = {};
  totalLineCount = 0;
  fontSizeUsed = 0;
  truncated = false;
}

void TextLayout::Generate(std::string_view text, const TextGenerationSettings& st,
                          TextLayoutResult& out) {
  out.Clear();
  Scratch& s = scratch();
  std::vector<LineSpan>& lines = t_lines;
  Parse(text, st.richText, st.style, s);
  const int size = ChooseSize(st, s, lines);
  out.fontSizeUsed = size;
  // Needed even after best fit, because the last size ChooseSize tried may not be the one it
  // returned, and with best fit off it measured nothing.
  Measure(st.font, size, s);
  BreakLines(st.font, size, st.lineSpacing, WrapLimit(st), s, lines);
  out.totalLineCount = static_cast<int>(lines.size());

  std::size_t visible = lines.size();
  if (st.verticalOverflow == VerticalWrapMode::Truncate) {
    constexpr float kEpsilon = 0.01f;
    float h = 0;
    visible = 0;
    // Keeps whole lines only: a height of 50 holds two lines of 20, and a third sets truncated. A
    // first line taller than the rect leaves no line at all.
    while (visible < lines.size() && h + lines[visible].height <= st.generationExtents.y + kEpsilon)
      h += lines[visible++].height;
    out.truncated = visible < lines.size();
  }
  out.size = {Widest(lines, visible), Sum(lines, visible)};
  if (!st.font) return;

  const float w = st.generationExtents.x, h = st.generationExtents.y;
  // Positions are relative to the pivot, with y upward: a 200 by 50 rect with its pivot at 0.5,
  // 0.5 has left -100 and top 25.
  const float left = -st.pivot.x * w;
  const float top = (1.0f - st.pivot.y) * h;
  // Relies on TextAnchor listing left, centre and right for the upper, middle and lower row in
  // turn: value 5 gives column 2 and row 1, the middle right.
  const int col = static_cast<int>(st.alignment) % 3;
  const int row = static_cast<int>(st.alignment) / 3;
  // In a 200 by 50 rect with a centred pivot, 30 of visible text starts at 25 for the upper row,
  // 15 for the middle and 5 for the lower.
  float y = row == 0 ? top : row == 1 ? top - (h - out.size.y) / 2 : top - h + out.size.y;

  for (std::size_t li = 0; li < visible; ++li) {
    const LineSpan& span = lines[li];
    TextLine line;
    line.firstGlyph = static_cast<int>(out.glyphs.size());
    // An empty last line has no character to point at, so it gets the end of the text.
    line.firstSourceIndex = span.begin < static_cast<int>(s.chars.size())
                                ? s.chars[span.begin].source
                                : static_cast<int>(text.size());
    line.width = span.width;
    line.height = span.height;
    line.ascender = span.ascender;
    line.top = y;
    line.baseline = y - span.ascender;
    float x = col == 0 ? left : col == 1 ? left + (w - span.width) / 2 : left + w - span.width;
    for (int i = span.begin; i < span.end; ++i) {
      const StyledChar& c = s.chars[i];
      // No glyph is made for '\r', so glyph indices can fall behind char indices. firstGlyph and
      // glyphCount count glyphs.
      if (c.c == '\r') continue;
      if (i > span.begin) x += s.kern[i];
      const int gsize = SizeOf(c, size);
      const FontMetrics& m = st.font->GetMetrics(gsize);
      TextGlyph g;
      g.character = c.c;
      g.sourceIndex = c.source;
      g.line = static_cast<int>(li);
      g.fontSize = gsize;
      g.style = c.style;
      g.color = c.hasColor ? c.color : st.color;
      // The box uses the metrics of the glyph's own size around the line's shared baseline, so
      // mixed sizes stand on one level. Its width is the advance, not the drawn shape.
      g.box = {x, line.baseline + m.descender, s.advance[i], m.ascender - m.descender};
      g.baseline = line.baseline;
      out.glyphs.push_back(g);
      x += s.advance[i];
    }
    line.glyphCount = static_cast<int>(out.glyphs.size()) - line.firstGlyph;
    out.lines.push_back(line);

    // Underline and strike-through: one segment per run of flagged glyphs of one colour.
    for (const FontStyleFlags flag : {FontStyleFlags::Underline, FontStyleFlags::Strikethrough}) {
      int runStart = -1;
      // Ends the open run just before endGlyph, if there is one, and cuts the spaces at its end.
      // Position and thickness come from the run's first glyph, so the stroke stays straight
      // through a change of size.
      auto close = [&](int endGlyph) {
        if (runStart < 0) return;
        int last = endGlyph;
        while (last > runStart && IsSpace(out.glyphs[last - 1].character)) --last;
        if (last > runStart) {
          const TextGlyph& a = out.glyphs[runStart];
          const TextGlyph& b = out.glyphs[last - 1];
          const FontMetrics& m = st.font->GetMetrics(a.fontSize);
          const bool strike = flag == FontStyleFlags::Strikethrough;
          const float dy = strike ? m.strikeoutPosition : m.underlinePosition;
          out.decorations.push_back({{a.box.x, a.baseline + dy},
                                     {b.box.xMax(), a.baseline + dy},
                                     m.underlineThickness,
                                     a.color,
                                     strike});
        }
        runStart = -1;
      };
      for (int gi = line.firstGlyph; gi < line.firstGlyph + line.glyphCount; ++gi) {
        const TextGlyph& g = out.glyphs[gi];
        const bool on = HasFlag(g.style, flag);
        // On a colour change this closes the run, and the next statement opens a new one at the
        // same glyph.
        if (runStart >= 0 && (!on || !(out.glyphs[runStart].color == g.color))) close(gi);
        if (on && runStart < 0) runStart = gi;
      }
      close(line.firstGlyph + line.glyphCount);
    }
    y -= span.height;
  }
}

float TextLayout::PreferredWidth(std::string_view text, const TextGenerationSettings& st) {
  if (!st.font) return 0;
  Scratch& s = scratch();
  Parse(text, st.richText, st.style, s);
  Measure(st.font, st.fontSize, s);
  // A limit of 0 turns wrapping off whatever the settings say. Best fit plays no part, as fontSize
  // is used directly.
  BreakLines(st.font, st.fontSize, st.lineSpacing, 0, s, t_lines);
  return Widest(t_lines, t_lines.size());
}

float TextLayout::PreferredHeight(std::string_view text, const TextGenerationSettings& st) {
  if (!st.font) return 0;
  Scratch& s = scratch();
  Parse(text, st.richText, st.style, s);
  Measure(st.font, st.fontSize, s);
  // Wraps like Generate, since the height depends on the number of lines, but counts every line,
  // including those Truncate would drop.
  BreakLines(st.font, st.fontSize, st.lineSpacing, WrapLimit(st), s, t_lines);
  return Sum(t_lines, t_lines.size());
}

std::string TextLayout::StripMarkup(std::string_view text) {
  Scratch& s = scratch();
  // Only paired tags are removed, so an opening tag that is never closed stays in the returned
  // text.
  Parse(text, true, FontStyleFlags::Normal, s);
  return EncodeUtf8(s.chars);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Generator
// ---------------------------------------------------------------------------------------------
const TextLayoutResult& TextGenerator::Populate(std::string_view text,
                                                const TextGenerationSettings& settings) {
  const int32_t fontId = settings.font ? settings.font->GetInstanceID() : 0;
  // The font's instance id is compared beside the settings, so a font with another id forces a new
  // layout. The returned reference is to the single stored result, which the next miss overwrites.
  if (valid_ && fontId == fontId_ && settings == settings_ && text == text_) return result_;
  text_.assign(text);
  settings_ = settings;
  fontId_ = fontId;
  valid_ = true;
  ++generations_;
  TextLayout::Generate(text, settings, result_);
  return result_;
}

}  // namespace engine
