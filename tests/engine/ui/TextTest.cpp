/*
 * Checks the two label components, Text and RichText, from measuring to mesh and template loading.
 * A setter or a rect change leads to a new layout when the label is next asked for a size, line
 * count or layout, and Rebuild turns that layout into quads. Expected sizes come from the same
 * font the labels fall back to. Tests that depend on per-frame work, such as fitting and error
 * reporting, step the engine first.
 */
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextRegistration.h"
#include "engine/ui/UIRegistration.h"
#include "fixtures/AllocationCounter.h"
#include "fixtures/EngineFixture.h"

using namespace engine;

namespace {

class TextTest : public qztest::EngineTest {
 protected:
  // Both sets of components are registered up front, since one test builds its objects from a
  // template that names RectTransform, Text and RichText as strings.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterUICoreComponents();
    RegisterUITextComponents();
    font_ = Font::GetDefault();
    ASSERT_NE(font_, nullptr) << "the default font package (fonts-wqy-microhei) is not installed";
  }
  template <class T>
  T* Make(Vector2 size) {
    // The size is set before the component is added, so the label starts out with its final rect.
    GameObject* go = RectTransform::CreateUIObject("Label");
    RectTransform::Of(go)->set_sizeDelta(size);
    return go->AddComponent<T>();
  }
  float Width(std::string_view s, int size) const { return font_->MeasureLine(s, size); }
  float LineHeight(int size) const { return font_->GetMetrics(size).lineHeight; }
  static int VisibleGlyphs(const TextLayoutResult& r) {
    int n = 0;
    // Only the plain space is left out, matching the glyphs that get no quad in these texts.
    for (const TextGlyph& g : r.glyphs) n += g.character != ' ';
    return n;
  }

  Font* font_ = nullptr;
};

}  // namespace

TEST_F(TextTest, PreferredSizeFollowsTheTextAndTheFont) {
  Text* t = Make<Text>({1000, 100});
  t->set_fontSize(24);
  t->set_text("Hello");
  RectTransform& rt = *t->rectTransform();
  const float hello = t->preferredWidth();
  EXPECT_FLOAT_EQ(hello, Width("Hello", 24));
  // Layout code asks through LayoutUtility, which must give the same numbers as the label itself.
  EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(rt), hello);
  EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(rt), LineHeight(24));

  t->set_text("Hello, world");
  EXPECT_GT(t->preferredWidth(), hello);
  t->set_text("Hello\nworld");
  EXPECT_FLOAT_EQ(t->preferredHeight(), 2 * LineHeight(24));
  t->set_lineSpacing(1.25f);
  EXPECT_FLOAT_EQ(t->preferredHeight(), 2 * 1.25f * LineHeight(24));
  t->set_lineSpacing(1);

  t->set_text("你好，世界");
  EXPECT_GT(t->preferredWidth(), 0);
  EXPECT_FLOAT_EQ(t->preferredWidth(), Width("你好，世界", 24));

  t->set_text("<b>Hello</b> <color=#ff8800>world</color>");
  // The space lies outside the bold tag, so it is measured with the regular part.
  EXPECT_FLOAT_EQ(t->preferredWidth(),
                  Width(" world", 24) + font_->MeasureLine("Hello", 24, FontStyle::Bold));
  t->set_text("<color=#ff8800>Hello</color>");
  EXPECT_FLOAT_EQ(t->preferredWidth(), hello);
  t->set_supportRichText(false);
  EXPECT_FLOAT_EQ(t->preferredWidth(), Width("<color=#ff8800>Hello</color>", 24));

  t->set_text("Hello");
  t->set_fontStyle(FontStyle::Bold);
  // Bold adds a 24th of the font size to each glyph's advance. At size 24 that is 1 unit, so 5 for
  // the five letters.
  EXPECT_FLOAT_EQ(t->preferredWidth(), hello + 5 * 24 / 24.0f);
}

TEST_F(TextTest, WrappingInANarrowRectGivesMoreLinesAndATallerPreferredHeight) {
  Text* t = Make<Text>({1000, 500});
  t->set_fontSize(20);
  t->set_text("one two three four five six");
  EXPECT_EQ(t->lineCount(), 1);
  // The height of a single line, used as the unit for the checks below.
  const float wide = t->preferredHeight();

  // Only the transform is touched. The label has to notice the new width by itself when lineCount
  // is asked for.
  t->rectTransform()->set_sizeDelta({Width("one two", 20) + 1, 500});
  EXPECT_EQ(t->lineCount(), 4);
  EXPECT_FLOAT_EQ(t->preferredHeight(), 4 * wide);
  EXPECT_FLOAT_EQ(t->preferredWidth(), Width("one two three four five six", 20));  // never wraps

  t->set_horizontalOverflow(HorizontalWrapMode::Overflow);
  EXPECT_EQ(t->lineCount(), 1);
  // The preferred height follows the overflow mode: without wrapping, the narrow rect no longer
  // adds lines.
  EXPECT_FLOAT_EQ(t->preferredHeight(), wide);

  // Truncation shows whole lines only; the preferred height still counts them all.
  t->set_horizontalOverflow(HorizontalWrapMode::Wrap);
  t->rectTransform()->set_sizeDelta({Width("one two", 20) + 1, 2.5f * LineHeight(20)});
  EXPECT_EQ(t->lineCount(), 2);
  EXPECT_TRUE(t->layout().truncated);
  // This has to differ from the visible height. A fitter that read the truncated height could
  // never grow the label enough to show the rest.
  EXPECT_FLOAT_EQ(t->preferredHeight(), 4 * wide);
  t->set_verticalOverflow(VerticalWrapMode::Overflow);
  EXPECT_EQ(t->lineCount(), 4);
}

TEST_F(TextTest, AFitterSizesTheLabelToItsTextEachFrame) {
  Text* t = Make<Text>({100, 30});
  auto* fitter = t->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
  fitter->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
  t->set_fontSize(20);
  t->set_text("short");
  // The fitter resizes the rect during the frame, so the new size can be read only after the step.
  Step();
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().width, Width("short", 20));
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().height, LineHeight(20));
  t->set_text("a longer line\nand a second");
  Step();
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().width,
                  std::max(Width("a longer line", 20), Width("and a second", 20)));
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().height, 2 * LineHeight(20));

  // Width fixed, height fitted: the height is that of the text wrapped at the width.
  fitter->set_horizontalFit(ContentSizeFitter::FitMode::Unconstrained);
  // The width now stays as set here, while the height of 30 is just a start value that the fitter
  // replaces.
  t->rectTransform()->set_sizeDelta({Width("a longer", 20) + 1, 30});
  Step();
  EXPECT_EQ(t->lineCount(), 4);  // "a longer" / "line" / "and a" / "second"
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().height, 4 * LineHeight(20));
}

TEST_F(TextTest, LayoutIsCachedUntilTextFontSizeOrRectChange) {
  Text* t = Make<Text>({300, 100});
  t->set_text("cached");
  t->layout();
  // Counts are compared with this base, so it does not matter how many runs creating the label
  // took.
  const int base = t->generationCount();
  t->layout();
  // Served without a new layout run: asking for the size must not disturb the cached layout.
  t->preferredWidth();
  t->set_text("cached");  // the same text: no change
  // A fresh label is already aligned to the upper left, so this changes nothing.
  t->set_alignment(TextAnchor::UpperLeft);
  t->layout();
  EXPECT_EQ(t->generationCount(), base);

  t->set_text("changed");
  t->layout();
  EXPECT_EQ(t->generationCount(), base + 1);
  t->set_fontSize(30);
  t->layout();
  EXPECT_EQ(t->generationCount(), base + 2);
  t->rectTransform()->set_sizeDelta({200, 100});
  t->layout();
  EXPECT_EQ(t->generationCount(), base + 3);
  t->rectTransform()->set_anchoredPosition({40, 40});  // moving is not resizing
  t->layout();
  EXPECT_EQ(t->generationCount(), base + 3);

  // Changes mark the graphic for a new mesh; a no-op set does not.
  t->Rebuild();
  EXPECT_FALSE(t->verticesDirty());
  t->set_text("changed");
  EXPECT_FALSE(t->verticesDirty());
  t->set_text("again");
  EXPECT_TRUE(t->verticesDirty());
}

TEST_F(TextTest, MeasuringAgainAllocatesNothing) {
  Text* t = Make<Text>({120, 100});
  qztest::AllocationCounter counter;
  // Warm up: the buffers grow once, the glyph caches learn these characters.
  for (const char* s : {"<b>wrap this</b> text 中文", "<i>wrap that</i> text 文中"}) {
    t->set_text(s);
    t->layout();
    t->preferredWidth();
    t->preferredHeight();
  }
  counter.Start();
  const float w = t->preferredWidth();  // cached
  t->layout();
  // Counting stops before the expectations run, so their own allocations cannot be included.
  const std::size_t cached = counter.Stop();
  EXPECT_EQ(cached, 0u);
  EXPECT_GT(w, 0);

  // The label last held the italic text, so this is a real change and the layout below cannot come
  // from the cache. It is set before counting starts, which leaves copying the string out of the
  // count.
  t->set_text("<b>wrap this</b> text 中文");
  counter.Start();
  t->layout();  // a real layout, into grown buffers
  t->preferredWidth();
  t->preferredHeight();
  EXPECT_EQ(counter.Stop(), 0u);
}

TEST_F(TextTest, MeshHasAQuadPerVisibleGlyphInTheLabelsColour) {
  Text* t = Make<Text>({400, 100});
  t->set_color({0, 1, 0, 1});
  t->set_text("ab <color=#ff0000>c</color>");
  t->Rebuild();
  // Four glyphs are laid out, but the space gets no quad.
  ASSERT_EQ(t->mesh().quadCount(), 3);
  EXPECT_EQ(t->mesh().vertices[0].color, (Color{0, 1, 0, 1}));
  // With four vertices to a quad, the third quad starts at index 8. The tag's colour replaces the
  // label's green; multiplying the two would give black.
  EXPECT_EQ(t->mesh().vertices[8].color, (Color{1, 0, 0, 1}));
  const TextGlyph& a = t->layout().glyphs[0];
  EXPECT_FLOAT_EQ(t->mesh().vertices[0].position.x, a.box.x);
  EXPECT_FLOAT_EQ(t->mesh().vertices[0].position.y, a.box.y);
  EXPECT_FLOAT_EQ(a.box.x, -200);  // upper left of a 400-wide rect around its centre pivot
}

TEST_F(TextTest, AMissingFontMeasuresZeroWithOneClearError) {
  // Set before the label is made, so that the default lookup fails from its first use.
  Font::SetDefaultFontPath("/no/such/default.ttf");
  Text* t = Make<Text>({300, 100});
  t->set_text("Hello");
  EXPECT_EQ(t->font(), nullptr);
  EXPECT_EQ(t->preferredWidth(), 0);
  EXPECT_EQ(t->preferredHeight(), 0);
  EXPECT_EQ(t->lineCount(), 0);
  t->Rebuild();
  EXPECT_EQ(t->mesh().quadCount(), 0);
  RichText* r = Make<RichText>({300, 100});
  r->set_text("Hello");
  EXPECT_EQ(r->GetPreferredValues(), Vector2(0, 0));
  // More frames pass with two labels lacking a font, and the default font error must still be
  // logged only once.
  Step(2);
  ExpectLogged(LogType::Error, "cannot open the font file '/no/such/default.ttf'");
  ExpectLogged(LogType::Error, "default font '/no/such/default.ttf'");
  EXPECT_EQ(log_.CountContaining("default font '/no/such/default.ttf'"), 1);

  // A font set on the label that goes away falls back to the default.
  Font::SetDefaultFontPath("");
  Font* mono = Font::LoadFromFile(std::string(Font::kBuiltinDefaultFontPath), 1);
  ASSERT_NE(mono, nullptr);
  t->set_font(mono);
  EXPECT_EQ(t->font(), mono);
  // The label still refers to the destroyed font. font() has to detect this and return the default
  // instead of a dead object.
  DestroyImmediate(mono);
  EXPECT_EQ(t->font(), Font::GetDefault());
  // The text is still Hello from before, so the label must measure it anew with the font it now
  // falls back to.
  EXPECT_FLOAT_EQ(t->preferredWidth(), Width("Hello", t->fontSize()));
}

TEST_F(TextTest, RichTextLabelKeepsEightBitFaceColourAndStyleFlags) {
  RichText* r = Make<RichText>({1000, 100});
  r->set_faceColor(Color32::FromColor({1, 0.5f, 0, 1}));
  // 0.5 x 255 = 127.5 rounds up to 128, so the colour does not come back as exactly 0.5.
  EXPECT_EQ(r->faceColor().ToColor(), (Color{1, 128 / 255.0f, 0, 1}));
  // Channels are clamped before they are stored: 2 becomes 255 and -1 becomes 0, while 0.2 gives
  // 51.
  EXPECT_EQ(Color32::FromColor({2, -1, 0.2f, 0}), (Color32{255, 0, 51, 0}));

  r->set_fontSize(30);
  r->set_text("Glyph <color=#0000ff>label</color>");
  EXPECT_FLOAT_EQ(r->preferredWidth(), Width("Glyph label", 30));  // markup is always read
  EXPECT_FLOAT_EQ(r->preferredHeight(), LineHeight(30));

  r->set_fontStyle(FontStyleFlags::Bold | FontStyleFlags::Underline);
  // Of the two flags only bold affects the width. The underline becomes decorations instead.
  EXPECT_FLOAT_EQ(r->preferredWidth(), font_->MeasureLine("Glyph label", 30, FontStyle::Bold));
  const TextLayoutResult& l = r->layout();
  ASSERT_EQ(l.decorations.size(), 2u);  // one per colour run
  EXPECT_FALSE(l.decorations[0].strikethrough);
  // Glyph and the space take indices 0 to 5, so 6 is the first letter in the blue run.
  EXPECT_EQ(l.glyphs[6].color, (Color{0, 0, 1, 1}));

  r->set_color({1, 1, 1, 0.5f});
  r->Rebuild();
  // Ten visible letters plus one quad for each of the two underline pieces make 12.
  EXPECT_EQ(r->mesh().quadCount(), VisibleGlyphs(l) + 2);
  EXPECT_EQ(r->mesh().vertices[0].color,
            (Color{1, 128 / 255.0f, 0, 0.5f}));  // face colour × graphic colour

  // Wrapping: at the rect's width, or not at all.
  r->rectTransform()->set_sizeDelta({font_->MeasureLine("Glyph", 30, FontStyle::Bold) + 1, 100});
  EXPECT_EQ(r->layout().lines.size(), 2u);
  EXPECT_FLOAT_EQ(r->preferredHeight(), 2 * LineHeight(30));
  r->set_enableWordWrapping(false);
  EXPECT_EQ(r->layout().lines.size(), 1u);
  EXPECT_FLOAT_EQ(r->preferredHeight(), LineHeight(30));
}

TEST_F(TextTest, TemplatesCarryTheAuthoredFields) {
  // Enum fields are stored as numbers, and the checks below tie them to names: alignment 4 is
  // MiddleCenter and 8 is LowerRight. Text has one style value, where 2 is Italic, while RichText
  // combines flags, so its 5 is Bold and Underline together.
  const char* kTemplate = R"({
    "qzTemplate": 1,
    "objects": [{
      "name": "Root",
      "components": [{ "type": "RectTransform" }],
      "children": [
        { "name": "Title", "components": [
          { "type": "RectTransform" },
          { "type": "Text", "m_Text": "<b>标题</b>", "m_Font": "", "m_FontSize": 32, "m_FontStyle": 2,
            "m_Alignment": 4, "m_LineSpacing": 1.5, "m_RichText": false, "m_HorizontalOverflow": 1,
            "m_VerticalOverflow": 1, "m_BestFit": true, "m_MinSize": 12, "m_MaxSize": 50,
            "m_Color": [1, 0, 0, 1], "m_RaycastTarget": false } ] },
        { "name": "Rich", "components": [
          { "type": "RectTransform" },
          { "type": "RichText", "m_Text": "QZGlyphane", "m_Font": "/no/such/face.otf",
            "m_FaceColor": [255, 128, 0, 255], "m_FontStyle": 5, "m_FontSize": 28, "m_Alignment": 8,
            "m_EnableWordWrapping": false } ] }
      ]
    }]
  })";
  std::string error;
  auto data = ParseTemplate(kTemplate, error);
  // Must be fatal, because the parsed data is dereferenced on the next line. The parser's message
  // is shown if it fails.
  ASSERT_TRUE(data) << error;
  const std::vector<GameObject*> roots = InstantiateAll(*data);
  ASSERT_EQ(roots.size(), 1u);
  Transform* root = roots[0]->transform();

  auto* t = root->GetChild(0)->gameObject()->GetComponent<Text>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text(), "<b>标题</b>");
  // fontAsset() is the font assigned to the label itself, while font() is the one in use after
  // falling back to the default.
  EXPECT_EQ(t->fontAsset().get(), nullptr);
  EXPECT_EQ(t->font(), font_);
  EXPECT_EQ(t->fontSize(), 32);
  EXPECT_EQ(t->fontStyle(), FontStyle::Italic);
  EXPECT_EQ(t->alignment(), TextAnchor::MiddleCenter);
  EXPECT_FLOAT_EQ(t->lineSpacing(), 1.5f);
  EXPECT_FALSE(t->supportRichText());
  EXPECT_EQ(t->horizontalOverflow(), HorizontalWrapMode::Overflow);
  EXPECT_EQ(t->verticalOverflow(), VerticalWrapMode::Overflow);
  EXPECT_TRUE(t->resizeTextForBestFit());
  EXPECT_EQ(t->resizeTextMinSize(), 12);
  EXPECT_EQ(t->resizeTextMaxSize(), 50);
  EXPECT_EQ(t->color(), (Color{1, 0, 0, 1}));
  EXPECT_FALSE(t->raycastTarget());

  auto* r = root->GetChild(1)->gameObject()->GetComponent<RichText>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->text(), "QZGlyphane");
  ExpectLogged(LogType::Error, "cannot open the font file '/no/such/face.otf'");
  EXPECT_TRUE(log_.Contains("/no/such/face.otf"));  // the font that failed is named ...
  EXPECT_EQ(r->font(), font_);                      // ... and the default font stands in
  EXPECT_EQ(r->faceColor(), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(r->fontStyle(), FontStyleFlags::Bold | FontStyleFlags::Underline);
  EXPECT_EQ(r->fontSize(), 28);
  EXPECT_EQ(r->alignment(), TextAnchor::LowerRight);
  EXPECT_FALSE(r->enableWordWrapping());

  // A copy keeps every field (the font written back as its path).
  Font* mono = Font::LoadFromFile(std::string(Font::kBuiltinDefaultFontPath), 1);
  ASSERT_NE(mono, nullptr);
  // Gives the label a font of its own, so the copy has a real reference to carry over.
  t->set_font(mono);
  // Copies the whole tree, so both labels are found again under the same child indices.
  GameObject* copy = Instantiate(roots[0]);
  auto* t2 = copy->transform()->GetChild(0)->gameObject()->GetComponent<Text>();
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t2->text(), t->text());
  EXPECT_EQ(t2->fontStyle(), FontStyle::Italic);
  // Comparing pointers shows that the copy uses the font already loaded and not a second instance
  // of the same file.
  EXPECT_EQ(t2->font(), mono);  // written as "<path>#1" and found again
  auto* r2 = copy->transform()->GetChild(1)->gameObject()->GetComponent<RichText>();
  EXPECT_EQ(r2->faceColor(), r->faceColor());
  EXPECT_EQ(r2->fontStyle(), r->fontStyle());
}
