/*
 * Lays out strings with the default font and checks sizes, line breaks, glyph data, alignment and
 * best fit. Expected numbers are derived from the font's own measurements, so the tests depend on
 * how layout combines advances and line heights and not on fixed pixel values. The tests share one
 * settings object: a test edits it, then measures or lays out again, and the new values apply from
 * the next call. The last test covers the generator that keeps a result until its input changes.
 */
#include "engine/ui/TextLayout.h"

#include <gtest/gtest.h>

#include "fixtures/EngineFixture.h"

using namespace engine;

namespace {

class TextLayoutTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    font_ = Font::GetDefault();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a null
    // font.
    ASSERT_NE(font_, nullptr) << "the default font package (fonts-wqy-microhei) is not installed";
    settings_.font = font_;
    settings_.fontSize = 20;
    settings_.pivot = {0, 1};  // (0, 0) at the rect's top-left corner
  }
  // Measures the string literally, tags included, which lets a test compare marked-up text with
  // its plain form.
  float Width(std::string_view s, int size = 20) const { return font_->MeasureLine(s, size); }
  float LineHeight(int size = 20) const { return font_->GetMetrics(size).lineHeight; }
  // The visible text of each laid-out line.
  static std::vector<std::u32string> LineTexts(const TextLayoutResult& r) {
    std::vector<std::u32string> out;
    for (const TextLine& l : r.lines) {
      std::u32string s;
      // Lines do not own glyphs: each names a range in the result's shared glyph array. A space at
      // a wrap stays in that range, so it appears in the returned text.
      for (int i = l.firstGlyph; i < l.firstGlyph + l.glyphCount; ++i)
        s.push_back(r.glyphs[i].character);
      out.push_back(s);
    }
    return out;
  }
  TextLayoutResult Layout(std::string_view text) const {
    TextLayoutResult r;
    TextLayout::Generate(text, settings_, r);
    return r;
  }

  Font* font_ = nullptr;
  TextGenerationSettings settings_;
};

}  // namespace

TEST_F(TextLayoutTest, PreferredSizesComeFromTheFontsMetrics) {
  EXPECT_FLOAT_EQ(TextLayout::PreferredWidth("Hello", settings_), Width("Hello"));
  EXPECT_GT(TextLayout::PreferredWidth("Hello, world", settings_),
            TextLayout::PreferredWidth("Hello", settings_));
  EXPECT_FLOAT_EQ(TextLayout::PreferredHeight("Hello", settings_), LineHeight());

  // A line break adds one line height; the width is the widest line.
  EXPECT_FLOAT_EQ(TextLayout::PreferredHeight("Hello\nworld", settings_), 2 * LineHeight());
  EXPECT_FLOAT_EQ(TextLayout::PreferredWidth("Hi\nHello there\nHey", settings_),
                  Width("Hello there"));
  // Two breaks in a row enclose an empty line, and the final break opens another: a, empty, b,
  // empty.
  EXPECT_FLOAT_EQ(TextLayout::PreferredHeight("a\n\nb\n", settings_),
                  4 * LineHeight());  // empty lines count
  settings_.lineSpacing = 1.5f;
  // Spacing scales the height of both lines, not just the gap between them, so the total is three
  // line heights.
  EXPECT_FLOAT_EQ(TextLayout::PreferredHeight("Hello\nworld", settings_), 2 * 1.5f * LineHeight());

  // Chinese measures with the face's own advances.
  const float zh = TextLayout::PreferredWidth("中文字体", settings_);
  // Without this check the equality below would also pass if both sides measured zero.
  EXPECT_GT(zh, 0);
  EXPECT_FLOAT_EQ(zh, Width("中文字体"));

  // A missing font is a valid state here: sizes are zero and the result has no glyphs.
  settings_.font = nullptr;
  EXPECT_EQ(TextLayout::PreferredWidth("Hello", settings_), 0);
  EXPECT_EQ(TextLayout::PreferredHeight("Hello", settings_), 0);
  EXPECT_TRUE(Layout("Hello").glyphs.empty());
}

TEST_F(TextLayoutTest, MarkupTakesNoWidthWhenOnAndIsLiteralWhenOff) {
  struct Case {
    std::string_view markup;
    std::string_view plain;  // what the width must equal with markup on
  };
  // A rejected opener leaves its closer without a partner, so both stay as text, as with the
  // unknown q and the four-digit colour.
  const Case cases[] = {
      {"<color=#ff0000>Hello</color>", "Hello"},
      {"<color=#ff000080>Hel</color>lo", "Hello"},
      {"<color=red>Hello</color>", "Hello"},
      {"<i>Hello</i>", "Hello"},
      {"a<i>b<color=#00ff00>c</color></i>d", "abcd"},
      // Not tags: unclosed, unknown, malformed colour, stray closer.
      {"<i>Hello", "<i>Hello"},
      {"<q>Hello</q>", "<q>Hello</q>"},
      {"<color=#ff00>x</color>", "<color=#ff00>x</color>"},
      {"x</b>", "x</b>"},
      {"1 < 2 > 0", "1 < 2 > 0"},
  };
  for (const Case& c : cases) {
    // Measuring and stripping must agree on what counts as a tag, so both run on the same cases.
    EXPECT_FLOAT_EQ(TextLayout::PreferredWidth(c.markup, settings_), Width(c.plain)) << c.markup;
    EXPECT_EQ(TextLayout::StripMarkup(c.markup), c.plain) << c.markup;
  }
  settings_.richText = false;
  EXPECT_FLOAT_EQ(TextLayout::PreferredWidth("<i>Hello</i>", settings_), Width("<i>Hello</i>"));
  EXPECT_GT(TextLayout::PreferredWidth("<i>Hello</i>", settings_), Width("Hello"));
}

TEST_F(TextLayoutTest, MarkupStylesColoursAndSizesReachTheGlyphs) {
  settings_.generationExtents = {1000, 1000};
  // Bold widens, per bold glyph, by what the font's bold adds.
  EXPECT_FLOAT_EQ(TextLayout::PreferredWidth("<b>ab</b>c", settings_),
                  font_->GetAdvance('a', 20, FontStyle::Bold) +
                      font_->GetAdvance('b', 20, FontStyle::Bold) + font_->GetAdvance('c', 20));

  // A sized run measures at its size and makes its line as tall as its line height.
  EXPECT_FLOAT_EQ(TextLayout::PreferredWidth("a<size=40>b</size>", settings_),
                  font_->GetAdvance('a', 20) + font_->GetAdvance('b', 40));
  // Each line takes the height of its tallest run, so only the first is enlarged and the second
  // returns to size 20.
  EXPECT_FLOAT_EQ(TextLayout::PreferredHeight("a<size=40>b</size>\nc", settings_),
                  LineHeight(40) + LineHeight(20));

  const TextLayoutResult r = Layout("x<color=#ff000080><b>y</b></color>z");
  ASSERT_EQ(r.glyphs.size(), 3u);
  EXPECT_EQ(r.glyphs[0].color, settings_.color);
  // The last two hex digits are alpha: 80 is 128, hence 128 / 255.
  EXPECT_EQ(r.glyphs[1].color, (Color{1, 0, 0, 128 / 255.0f}));
  EXPECT_EQ(r.glyphs[1].style, FontStyleFlags::Bold);
  EXPECT_EQ(r.glyphs[2].style, FontStyleFlags::Normal);
  // One byte for x, 17 for the colour tag and 3 for the bold tag put y at offset 21.
  EXPECT_EQ(r.glyphs[1].sourceIndex, 21);  // byte offset of 'y' in the marked-up text

  const TextLayoutResult u = Layout("<u>ab</u> c <s>d</s>");
  ASSERT_EQ(u.decorations.size(), 2u);
  EXPECT_FALSE(u.decorations[0].strikethrough);
  EXPECT_FLOAT_EQ(u.decorations[0].from.x, 0);
  EXPECT_FLOAT_EQ(u.decorations[0].to.x, Width("ab"));
  // y grows upwards, so an underline has a smaller y than the baseline and a strikethrough a
  // larger one.
  EXPECT_LT(u.decorations[0].from.y, u.glyphs[0].baseline);  // below the baseline
  EXPECT_TRUE(u.decorations[1].strikethrough);
  EXPECT_GT(u.decorations[1].from.y, u.glyphs[0].baseline);
}

TEST_F(TextLayoutTest, WrappingInANarrowRectGivesMoreLines) {
  const std::string_view text = "the quick brown fox jumps over the lazy dog";
  // The extra unit keeps rounding from pushing out the last word that should fit.
  settings_.generationExtents = {Width("the quick brown") + 1, 1000};
  const TextLayoutResult r = Layout(text);
  EXPECT_EQ(LineTexts(r), (std::vector<std::u32string>{U"the quick brown ", U"fox jumps over ",
                                                       U"the lazy dog"}));
  for (const TextLine& l : r.lines) EXPECT_LE(l.width, settings_.generationExtents.x);
  EXPECT_FLOAT_EQ(r.lines[0].width,
                  Width("the quick brown"));  // the space at the break takes no width
  EXPECT_FLOAT_EQ(TextLayout::PreferredHeight(text, settings_), 3 * LineHeight());
  EXPECT_FLOAT_EQ(TextLayout::PreferredWidth(text, settings_),
                  Width(text));  // preferred width never wraps

  settings_.horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(Layout(text).lines.size(), 1u);
  settings_.horizontalOverflow = HorizontalWrapMode::Wrap;

  // A word wider than the rect breaks inside itself.
  settings_.generationExtents.x = Width("aaa") + 0.5f;
  EXPECT_EQ(LineTexts(Layout("aaaaaaaaaa")),
            (std::vector<std::u32string>{U"aaa", U"aaa", U"aaa", U"a"}));

  // Chinese breaks between any two characters, but not before closing punctuation.
  settings_.generationExtents.x = Width("中文字") + 0.5f;
  EXPECT_EQ(LineTexts(Layout("中文字符串测试")),
            (std::vector<std::u32string>{U"中文字", U"符串测", U"试"}));
  // Three characters would fit, but the comma may not start a line, so the character before it
  // moves down with it.
  EXPECT_EQ(LineTexts(Layout("中文字，好")), (std::vector<std::u32string>{U"中文", U"字，好"}));
  // The break falls between the Chinese and the Latin text, leaving the word ab whole.
  EXPECT_EQ(LineTexts(Layout("中文ab cd")), (std::vector<std::u32string>{U"中文", U"ab cd"}));
}

TEST_F(TextLayoutTest, TruncateKeepsWholeLinesThatFit) {
  // Room for two and a half lines: the third would be cut, so it is dropped whole. totalLineCount
  // still counts it, while size covers only the lines kept.
  settings_.generationExtents = {1000, 2.5f * LineHeight()};
  TextLayoutResult r = Layout("one\ntwo\nthree");
  EXPECT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.totalLineCount, 3);
  EXPECT_TRUE(r.truncated);
  EXPECT_FLOAT_EQ(r.size.y, 2 * LineHeight());

  // The rule has no exception for the first line, so a rect that is too low shows nothing.
  settings_.generationExtents.y = 0.5f * LineHeight();
  EXPECT_TRUE(Layout("one").lines.empty());

  settings_.verticalOverflow = VerticalWrapMode::Overflow;
  r = Layout("one\ntwo\nthree");
  EXPECT_EQ(r.lines.size(), 3u);
  EXPECT_FALSE(r.truncated);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheRectAroundThePivot) {
  settings_.generationExtents = {200, 100};
  settings_.pivot = {0.5f, 0.5f};  // rect spans x -100..100, y -50..50
  const float w = Width("Hello");
  const float lh = LineHeight();
  struct Case {
    TextAnchor anchor;
    float left, top;
  };
  // Tops follow from y growing upwards. A single line in the middle spans lh / 2 to -lh / 2, and
  // one at the bottom ends at -50, so its top is -50 + lh.
  const Case cases[] = {
      {TextAnchor::UpperLeft, -100, 50},           {TextAnchor::UpperCenter, -w / 2, 50},
      {TextAnchor::MiddleRight, 100 - w, lh / 2},  {TextAnchor::LowerLeft, -100, -50 + lh},
      {TextAnchor::LowerCenter, -w / 2, -50 + lh},
  };
  for (const Case& c : cases) {
    settings_.alignment = c.anchor;
    const TextLayoutResult r = Layout("Hello");
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NEAR(r.glyphs[0].box.x, c.left, 1e-3) << static_cast<int>(c.anchor);
    EXPECT_NEAR(r.lines[0].top, c.top, 1e-3) << static_cast<int>(c.anchor);
    EXPECT_NEAR(r.lines[0].baseline, c.top - font_->GetMetrics(20).ascender, 1e-3);
  }
  // Lines of a block are centred each on their own.
  settings_.alignment = TextAnchor::MiddleCenter;
  const TextLayoutResult r = Layout("Hi\nHello");
  EXPECT_NEAR(r.glyphs[0].box.x, -Width("Hi") / 2, 1e-3);
  // The line break makes no glyph, so index 2 is the H of the second line. The block is two lines
  // high around y 0, which puts its top at lh.
  EXPECT_NEAR(r.glyphs[2].box.x, -w / 2, 1e-3);
  EXPECT_NEAR(r.lines[0].top, lh, 1e-3);
}

TEST_F(TextLayoutTest, BestFitPicksTheLargestSizeThatFits) {
  const std::string_view text = "fit this text";
  settings_.resizeTextForBestFit = true;
  settings_.resizeTextMinSize = 8;
  settings_.resizeTextMaxSize = 60;
  // Without wrapping the text stays on one line, so the width alone can limit the size in the
  // first case.
  settings_.horizontalOverflow = HorizontalWrapMode::Overflow;
  settings_.generationExtents = {Width(text, 30) + 0.001f, 500};
  EXPECT_EQ(Layout(text).fontSizeUsed, 30);  // the width decides: 31 would be too wide

  // At size 17 the text is narrower than this width, leaving the line height as the limit.
  settings_.generationExtents = {500, LineHeight(17) + 0.001f};
  EXPECT_EQ(Layout(text).fontSizeUsed, 17);  // the height decides

  settings_.generationExtents = {1, 1};
  EXPECT_EQ(Layout(text).fontSizeUsed, 8);  // nothing fits: the minimum

  // Preferred sizes ignore best fit.
  EXPECT_FLOAT_EQ(TextLayout::PreferredWidth(text, settings_), Width(text, 20));
}

TEST_F(TextLayoutTest, GeneratorRunsAgainOnlyWhenSomethingChanged) {
  TextGenerator gen;
  settings_.generationExtents = {300, 100};
  gen.Populate("Hello", settings_);
  // Text and settings both equal the last call's, so the stored result is kept and the count stays
  // at 1.
  gen.Populate("Hello", settings_);
  EXPECT_EQ(gen.generationCount(), 1);
  gen.Populate("Hello!", settings_);
  EXPECT_EQ(gen.generationCount(), 2);
  settings_.generationExtents.x = 200;  // the rect
  gen.Populate("Hello!", settings_);
  EXPECT_EQ(gen.generationCount(), 3);
  settings_.fontSize = 21;
  gen.Populate("Hello!", settings_);
  EXPECT_EQ(gen.generationCount(), 4);
  // Forces a new run although neither the text nor the settings have changed since the last call.
  gen.Invalidate();
  EXPECT_FLOAT_EQ(gen.Populate("Hello!", settings_).size.x, Width("Hello!", 21));
  EXPECT_EQ(gen.generationCount(), 5);
}
