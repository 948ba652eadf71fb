/*
 * Checks font metrics, loading and caching, the choice of the default font, fonts inside asset
 * containers, and UTF-8 decoding. Expected sizes are worked out by reading the same face straight
 * through FreeType, so they do not rest on the code under test. The font tests share a fixture
 * that opens this raw face for each test and stops the test when it cannot. Fonts come back as
 * plain pointers to cached objects, so many checks compare addresses to tell a cache hit from a
 * separate font. The decoder test stands apart and needs no engine.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "engine/assets/ZipWriter.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextRegistration.h"
#include "engine/ui/UIRegistration.h"
#include "fixtures/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const std::string kFontPath(Font::kBuiltinDefaultFontPath);

// The face read straight through FreeType, to derive expectations independently of Font.
class RawFace {
 public:
  RawFace() {
    FT_Init_FreeType(&lib_);
    // A failed open leaves a null face for the fixture to check. Scale and Advance dereference the
    // face, so they need a successful open.
    if (FT_New_Face(lib_, kFontPath.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~RawFace() {
    // The face goes first, because FT_Done_FreeType also frees the faces still open in its
    // library.
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  FT_Face face() const { return face_; }
  // Pixels per font unit. The cast forces float division: with 1000 units per em, size 20 gives
  // 0.02, where integer division would give 0.
  float Scale(int size) const { return static_cast<float>(size) / face_->units_per_EM; }
  float Advance(char32_t c, int size) const {
    FT_Fixed adv = 0;
    // FT_LOAD_NO_SCALE returns the advance in font units, with no hinting or pixel rounding, so
    // Scale alone turns it into pixels.
    FT_Get_Advance(face_, FT_Get_Char_Index(face_, c), FT_LOAD_NO_SCALE, &adv);
    return static_cast<float>(adv) * Scale(size);
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

class FontTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests use the
    // face without a null check.
    ASSERT_TRUE(raw_.face()) << "the default font package (fonts-wqy-microhei) is not installed";
  }
  RawFace raw_;
};

// A file that cannot be opened yields an empty vector, not an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(FontTest, MetricsAndAdvancesFollowTheFaceAndScaleWithSize) {
  Font* font = Font::GetDefault();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->familyName(), raw_.face()->family_name);
  EXPECT_EQ(font->unitsPerEm(), raw_.face()->units_per_EM);
  EXPECT_GE(font->faceCount(), 2);  // a collection

  // The expected values are unrounded products, so metrics rounded to whole pixels would fail
  // here, most likely at an odd size such as 37.
  for (int size : {12, 20, 37}) {
    SCOPED_TRACE(size);
    const FontMetrics& m = font->GetMetrics(size);
    EXPECT_FLOAT_EQ(m.ascender, raw_.face()->ascender * raw_.Scale(size));
    EXPECT_FLOAT_EQ(m.descender, raw_.face()->descender * raw_.Scale(size));
    EXPECT_FLOAT_EQ(m.lineHeight, raw_.face()->height * raw_.Scale(size));
    EXPECT_GT(m.ascender, 0);
    EXPECT_LT(m.descender, 0);
    for (char32_t c : {U'A', U'i', U'W', U' ', U'中', U'文'})
      EXPECT_FLOAT_EQ(font->GetAdvance(c, size), raw_.Advance(c, size));
  }
  EXPECT_FLOAT_EQ(font->GetAdvance(U'W', 40), 2 * font->GetAdvance(U'W', 20));
  EXPECT_GT(font->GetAdvance(U'W', 20), font->GetAdvance(U'i', 20));
  // Zero and negative sizes measure as zero.
  EXPECT_EQ(font->GetAdvance(U'W', 0), 0);
  EXPECT_EQ(font->GetMetrics(-3).lineHeight, 0);

  EXPECT_TRUE(font->HasCharacter(U'中'));
  EXPECT_FALSE(font->HasCharacter(U'\U0001F600'));  // no emoji in this face
  // A missing character still advances (it draws as the missing-glyph box).
  EXPECT_GT(font->GetAdvance(U'\U0001F600', 20), 0);

  // A line is the plain sum of its advances, with no kerning between W and i. The text is UTF-8,
  // so the three bytes of the last character must count as one.
  EXPECT_FLOAT_EQ(font->MeasureLine("Wi中", 20),
                  raw_.Advance(U'W', 20) + raw_.Advance(U'i', 20) + raw_.Advance(U'中', 20));
}

TEST_F(FontTest, BoldWidensEveryGlyphItalicDoesNot) {
  Font* font = Font::GetDefault();
  ASSERT_NE(font, nullptr);
  const float normal = font->GetAdvance(U'a', 24);
  EXPECT_FLOAT_EQ(font->GetAdvance(U'a', 24, FontStyle::Bold), normal + 1.0f);  // 24 / 24
  EXPECT_FLOAT_EQ(font->GetAdvance(U'a', 24, FontStyle::BoldAndItalic), normal + 1.0f);
  EXPECT_FLOAT_EQ(font->GetAdvance(U'a', 24, FontStyle::Italic), normal);
  // The bold extra grows with the size as size / 24, so 48 / 24 adds 2 pixels.
  EXPECT_FLOAT_EQ(font->GetAdvance(U'中', 48, FontStyle::Bold), font->GetAdvance(U'中', 48) + 2.0f);
}

TEST_F(FontTest, LoadingCachesByFileAndFailuresAreLoggedNotFatal) {
  Font* a = Font::LoadFromFile(kFontPath);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Font::LoadFromFile(kFontPath), a);
  // The face index helps identify a cached font: the same path with another face must give another
  // object.
  Font* mono = Font::LoadFromFile(kFontPath, 1);  // the collection's second face
  ASSERT_NE(mono, nullptr);
  EXPECT_NE(mono, a);
  EXPECT_EQ(Font::Load(kFontPath), a);
  EXPECT_EQ(Font::Load(""), nullptr);

  EXPECT_EQ(Font::LoadFromFile("/no/such/font.ttf"), nullptr);
  ExpectLogged(LogType::Error, "cannot open the font file '/no/such/font.ttf'");
  EXPECT_TRUE(log_.Contains("/no/such/font.ttf"));
  EXPECT_EQ(Font::LoadFromFile(kFontPath, 99), nullptr);  // no such face in the collection
  ExpectLogged(LogType::Error, "(face 99,");
  auto junk =
      std::make_shared<const Bytes>(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  EXPECT_EQ(Font::LoadFromMemory(junk, "junk.ttf"), nullptr);
  ExpectLogged(LogType::Error, "'junk.ttf' is not a font");
  EXPECT_TRUE(log_.Contains("junk.ttf"));

  // Destroyed fonts read null and a later load makes a fresh one.
  Ref<Font> ref = a;
  DestroyImmediate(a);
  EXPECT_EQ(ref.get(), nullptr);
  // The cache must not hand back the destroyed object. The new font is checked by use and not by
  // address, since an allocator may reuse the old address.
  Font* again = Font::LoadFromFile(kFontPath);
  ASSERT_NE(again, nullptr);
  EXPECT_GT(again->GetAdvance(U'x', 10), 0);
}

TEST_F(FontTest, DefaultFontPathComesFromSettingThenEnvironmentThenPackage) {
  ::unsetenv("QZ_DEFAULT_FONT");
  EXPECT_EQ(Font::defaultFontPath(), kFontPath);
  ::setenv("QZ_DEFAULT_FONT", "/env/missing.ttf", 1);
  EXPECT_EQ(Font::defaultFontPath(), "/env/missing.ttf");
  // The setting outranks the environment variable, which is still set at this point.
  Font::SetDefaultFontPath("/setting/missing.ttf");
  EXPECT_EQ(Font::defaultFontPath(), "/setting/missing.ttf");

  // A missing default font: null, one clear error however often it is asked for.
  log_.Clear();
  EXPECT_EQ(Font::GetDefault(), nullptr);
  EXPECT_EQ(Font::GetDefault(), nullptr);
  ExpectLogged(LogType::Error, "cannot open the font file '/setting/missing.ttf'");
  ExpectLogged(LogType::Error, "default font '/setting/missing.ttf'");
  EXPECT_EQ(log_.CountContaining("default font '/setting/missing.ttf'"), 1);

  // An empty path clears the setting, which uncovers the environment variable again.
  Font::SetDefaultFontPath("");
  EXPECT_EQ(Font::defaultFontPath(), "/env/missing.ttf");
  ::unsetenv("QZ_DEFAULT_FONT");
  // With both overrides gone the built-in path is tried, so the earlier failure must not stick.
  Font* f = Font::GetDefault();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f, Font::LoadFromFile(kFontPath));
}

TEST_F(FontTest, ALoadedDefaultGivesWayToANewSettingAndComesBackAfterIt) {
  ::unsetenv("QZ_DEFAULT_FONT");
  Font* builtin = Font::GetDefault();
  ASSERT_NE(builtin, nullptr);
  Font::SetDefaultFontPath("/setting/other-missing.ttf");
  // The new setting counts at once, and a missing file gives null with no fallback to the built-in
  // font already loaded.
  EXPECT_EQ(Font::GetDefault(), nullptr);
  ExpectLogged(LogType::Error, "cannot open the font file '/setting/other-missing.ttf'");
  ExpectLogged(LogType::Error, "default font '/setting/other-missing.ttf'");
  Font::SetDefaultFontPath("");
  // The same address shows that the built-in font stayed cached while the setting pointed
  // elsewhere.
  EXPECT_EQ(Font::GetDefault(), builtin);
  // A destroyed default is chosen and loaded afresh.
  DestroyImmediate(builtin);
  Font* again = Font::GetDefault();
  ASSERT_NE(again, nullptr);
  EXPECT_GT(again->GetAdvance(U'x', 10), 0);
}

TEST_F(FontTest, FontInAContainerLoadsByPathAndOutlivesTheContainer) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("qz-font-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ZipWriter w;
  w.Add("fonts/Title.ttc", ReadAll(kFontPath));
  std::string error;
  ASSERT_TRUE(w.Write((dir / "UI.Fonts.ab").string(), error)) << error;
  AssetBundle* bundle = AssetBundle::LoadFromFile((dir / "UI.Fonts.ab").string());
  ASSERT_NE(bundle, nullptr);

  Font* font = Font::Load("ui.fonts/fonts/Title.ttc");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->source(), "ui.fonts/fonts/Title.ttc");
  // The short form differs in case and drops the folder and extension, yet must reach the same
  // cached font.
  EXPECT_EQ(Font::Load("UI.Fonts/Title"), font);  // container name and entry found like any asset
  EXPECT_EQ(font->familyName(), raw_.face()->family_name);
  EXPECT_FLOAT_EQ(font->GetAdvance(U'中', 30), raw_.Advance(U'中', 30));

  EXPECT_EQ(Font::Load("ui.fonts/fonts/Missing.ttf"), nullptr);
  ExpectLogged(LogType::Error, "has no asset 'fonts/Missing.ttf'");

  // Templates name the font by asset reference or by path.
  RegisterUICoreComponents();
  RegisterUITextComponents();
  const char* kTemplate = R"({ "qzTemplate": 1, "objects": [
    { "name": "ByRef", "components": [ { "type": "RectTransform" },
      { "type": "Text", "m_Font": { "bundle": "ui.fonts", "asset": "fonts/Title.ttc" } } ] },
    { "name": "ByPath", "components": [ { "type": "RectTransform" },
      { "type": "RichText", "m_Font": "ui.fonts/Title.ttc" } ] } ] })";
  auto data = ParseTemplate(kTemplate, error);
  ASSERT_TRUE(data) << error;
  // Runs between parsing and instantiation, so that both ways of naming the font are resolved
  // before components are built from the data.
  ResolveTemplateAssets(*data, "fonts.prefab");
  const std::vector<GameObject*> roots = InstantiateAll(*data);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->GetComponent<Text>()->fontAsset().get(), font);
  EXPECT_EQ(roots[1]->GetComponent<RichText>()->fontAsset().get(), font);
  EXPECT_NE(font, Font::GetDefault());  // not the file's font: the container's

  Ref<Font> ref = font;
  bundle->Unload(true);
  ASSERT_NE(ref.get(), nullptr);  // the font shares the bytes, not the asset
  // The container holds a copy of the default font's file, so equal widths show that the font
  // still measures correctly after the unload.
  EXPECT_FLOAT_EQ(ref->MeasureLine("abc", 16), Font::GetDefault()->MeasureLine("abc", 16));
  fs::remove_all(dir);
}

TEST(Utf8, DecodesAndReplacesBadSequences) {
  struct Case {
    std::string_view text;
    std::u32string expected;
    std::vector<int> offsets;
  };
  // Offsets give the byte where each decoded character starts: 1 byte for the letter and 3 for the
  // next character put the emoji at 4. In a bad sequence each byte becomes its own U+FFFD. The
  // literal after \xff is split because b would otherwise be read as another hex digit.
  const Case cases[] = {
      {"a中😀", U"a中😀", {0, 1, 4}},
      {"\xff"
       "b",
       U"\uFFFDb",
       {0, 1}},
      {"\xe4\xb8", U"\uFFFD\uFFFD", {0, 1}},               // cut short
      {"\xc0\x80", U"\uFFFD\uFFFD", {0, 1}},               // overlong NUL
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD", {0, 1, 2}},  // a surrogate
      {"", U"", {}},
  };
  for (const Case& c : cases) {
    std::vector<int> offsets;
    EXPECT_EQ(DecodeUtf8(c.text, &offsets), c.expected) << c.text;
    EXPECT_EQ(offsets, c.offsets) << c.text;
  }
}
