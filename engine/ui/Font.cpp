/*
 * Loads fonts through FreeType from files, memory, assets and bundles, then measures and draws
 * their characters. Each loader ends in OpenFace, which validates the face and resolves its
 * metrics, and in Adopt, which hands the font to a registry owned by the engine. Measuring goes
 * from character to glyph index to design-unit advance to a scaled value, with a cache at each
 * stage. Only RenderGlyph sets a pixel size on the face. The end of the file reads and writes font
 * fields and holds the UTF-8 helpers, which share one rule for malformed bytes.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] FreeType library and the font registry
// ---------------------------------------------------------------------------------------------
namespace {

// One struct so the fonts are freed before the library that made their faces.
struct Registry {
  // Null when FreeType failed to start; OpenFace then refuses every font.
  FT_Library library = nullptr;
  // The owning list. byKey and defaultFont hold only references, which read as null once a font is
  // destroyed, so users of them test the result.
  std::vector<std::unique_ptr<Font>> fonts;
  std::unordered_map<std::string, Ref<Font>> byKey;  // "file:<path>#<face>", "asset:<id>"
  std::string defaultPathSetting;
  // The path defaultFont was loaded from, compared by GetDefault to avoid loading the same file
  // again.
  std::string defaultLoadedPath;
  Ref<Font> defaultFont;
  bool defaultChecked = false;  // defaultFont is the one the setting / environment chose
  // Default paths that failed once, so each is tried and reported a single time rather than at
  // every measurement.
  std::set<std::string> failedDefaultPaths;

  Registry() {
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      Debug::LogError("Font: FreeType could not be initialised; every text measures zero");
    }
  }
  ~Registry() {
    // Members are destroyed after this body, so without the clear each face would be released
    // after its library was gone.
    fonts.clear();
    if (library) FT_Done_FreeType(library);
  }
};

// Fonts are engine objects: they, the failures already reported and the default go with the
// engine (a fresh FreeType library comes with the next one).
Registry& registry() { return EngineOwned<Registry>(); }

// An empty file still counts as read; OpenFace rejects it later.
bool ReadFile(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Face and caches
// ---------------------------------------------------------------------------------------------
struct Font::Face {
  std::shared_ptr<const Bytes> bytes;  // FreeType reads from here for the face's whole life
  FT_Face face = nullptr;
  std::string family, style;
  int unitsPerEm = 1000;
  // Design-unit vertical metrics, resolved once with fallbacks for fonts that leave hhea empty.
  int ascender = 0, descender = 0, height = 0;
  // In design units with y pointing up, so an underline below the baseline has a negative
  // position.
  int underlinePosition = 0, underlineThickness = 0, strikeoutPosition = 0;

  // The body runs before the members are released, so the bytes are still there while FreeType
  // closes the face.
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// Scaled advances for one pair of size and style.
struct Font::SizeCache {
  float scale = 0;        // pixels per design unit
  float boldExtra = 0;    // added to every advance when bold
  float ascii[128] = {};  // advances of ASCII, filled when the cache is made
  // Advances of characters from 128 up, added by GetAdvance when first asked for.
  std::unordered_map<char32_t, float> others;
};

Font::Font(std::string name, std::unique_ptr<Face> face, std::string source)
    : Object(std::move(name)), face_(std::move(face)), source_(std::move(source)) {}

Font::~Font() = default;

// The registry becomes the owner; the returned pointer is borrowed and ends with the font's
// destruction or the engine's.
Font* Font::Adopt(std::unique_ptr<Font> font) {
  Font* raw = font.get();
  registry().fonts.push_back(std::move(font));
  return raw;
}

void Font::OnDestroyed() {
  auto& fonts = registry().fonts;
  for (auto it = fonts.begin(); it != fonts.end(); ++it)
    if (it->get() == this) {
      // Moved out first so that erase only shifts pointers; otherwise the font's destructor would
      // run while the vector is being changed.
      std::unique_ptr<Font> owned = std::move(*it);
      fonts.erase(it);
      return;  // `owned` frees this font here
    }
}

// Opens and checks one face, returning null on failure. The text in what is used only in log
// messages.
std::unique_ptr<Font::Face> Font::OpenFace(std::shared_ptr<const Bytes> bytes, int faceIndex,
                                           const std::string& what) {
  FT_Library lib = registry().library;
  // Not logged here, since the Registry constructor already reported the failed start.
  if (!lib) return nullptr;
  if (!bytes || bytes->empty()) {
    Debug::LogError("Font: '" + what + "' is empty, not a font");
    return nullptr;
  }
  auto face = std::make_unique<Font::Face>();
  face->bytes = std::move(bytes);
  const FT_Error err = FT_New_Memory_Face(
      lib, face->bytes->data(), static_cast<FT_Long>(face->bytes->size()), faceIndex, &face->face);
  if (err != 0 || !face->face) {
    // Keeps the Face destructor from closing a face that was never opened.
    face->face = nullptr;
    Debug::LogError("Font: '" + what + "' is not a font FreeType can read (face " +
                    std::to_string(faceIndex) + ", error " + std::to_string(err) + ")");
    return nullptr;
  }
  FT_Face f = face->face;
  // Every later scale divides by units_per_EM, so a zero must not get past this point.
  if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) {
    Debug::LogError("Font: '" + what +
                    "' has no scalable outlines (bitmap fonts are not supported)");
    return nullptr;
  }
  // The result is not checked: a face without a Unicode map is still accepted.
  FT_Select_Charmap(f, FT_ENCODING_UNICODE);
  face->family = f->family_name ? f->family_name : "";
  face->style = f->style_name ? f->style_name : "";
  face->unitsPerEm = f->units_per_EM;
  face->ascender = f->ascender;
  face->descender = f->descender;
  face->height = f->height;
  // Falls back to the bounding box of the whole font. With yMax 900 and yMin -200 these become the
  // ascender and descender, and a missing height becomes 900 - (-200) = 1100.
  if (face->ascender == 0 && face->descender == 0) {
    face->ascender = static_cast<int>(f->bbox.yMax);
    face->descender = static_cast<int>(f->bbox.yMin);
  }
  if (face->height <= 0) face->height = face->ascender - face->descender;
  face->underlinePosition = f->underline_position;
  face->underlineThickness = f->underline_thickness;
  // Substitutes for missing underline values: at 1000 units per em, a thickness of 50 and a
  // position of -100.
  if (face->underlineThickness <= 0) face->underlineThickness = face->unitsPerEm / 20;
  if (face->underlinePosition == 0) face->underlinePosition = -face->unitsPerEm / 10;
  // Three tenths of the ascender, so 800 gives 240, unless the OS/2 table below supplies a
  // positive position.
  face->strikeoutPosition = face->ascender * 3 / 10;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
      os2 && os2->yStrikeoutPosition > 0)
    face->strikeoutPosition = os2->yStrikeoutPosition;
  return face;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Loading
// ---------------------------------------------------------------------------------------------
Font* Font::LoadFromFile(const std::string& path, int faceIndex) {
  if (path.empty()) {
    Debug::LogError("Font: no font file named");
    return nullptr;
  }
  // The key uses the path as spelled, so "a.ttf" and "./a.ttf" load as two fonts. The face index
  // is part of it because one file can hold several faces.
  const std::string key = "file:" + path + "#" + std::to_string(faceIndex);
  auto& byKey = registry().byKey;
  if (auto it = byKey.find(key); it != byKey.end()) {
    if (Font* f = it->second.get()) return f;
    // The entry outlived its font, which was destroyed; drop it and load again.
    byKey.erase(it);
  }
  auto bytes = std::make_shared<Bytes>();
  if (!ReadFile(path, *bytes)) {
    Debug::LogError("Font: cannot open the font file '" + path + "'");
    return nullptr;
  }
  auto face = OpenFace(std::move(bytes), faceIndex, path);
  if (!face) return nullptr;
  std::string name = face->family.empty() ? path : face->family;
  // A later face is written as "path#1", the form that Load parses back.
  std::string source = faceIndex == 0 ? path : path + "#" + std::to_string(faceIndex);
  Font* font =
      Adopt(std::unique_ptr<Font>(new Font(std::move(name), std::move(face), std::move(source))));
  byKey[key] = font;
  return font;
}

// Nothing is keyed here, so each successful call creates another font, even for the same bytes.
Font* Font::LoadFromMemory(std::shared_ptr<const Bytes> bytes, std::string name, int faceIndex) {
  auto face = OpenFace(std::move(bytes), faceIndex, name);
  if (!face) return nullptr;
  // Copied before name is moved into the constructor below.
  std::string source = name;
  return Adopt(
      std::unique_ptr<Font>(new Font(std::move(name), std::move(face), std::move(source))));
}

Font* Font::FromAsset(const Asset* asset) {
  if (!asset || asset->destroyed()) {
    Debug::LogError("Font: no font asset given");
    return nullptr;
  }
  // Keyed by the asset's instance, so asking again for the same asset returns the same font while
  // it lives.
  const std::string key = "asset:" + std::to_string(asset->GetInstanceID());
  auto& byKey = registry().byKey;
  if (auto it = byKey.find(key); it != byKey.end()) {
    if (Font* f = it->second.get()) return f;
    byKey.erase(it);
  }
  std::shared_ptr<const Bytes> bytes;
  // Only binary and text assets supply bytes; with another type bytes stays null and is reported
  // below.
  if (auto* b = dynamic_cast<const BinaryAsset*>(asset)) bytes = b->data();
  else if (auto* t = dynamic_cast<const TextAsset*>(asset)) bytes = t->data();
  const std::string where =
      asset->bundleName().empty() ? asset->name() : asset->bundleName() + "/" + asset->entryName();
  if (!bytes) {
    Debug::LogError("Font: the asset '" + where + "' is a " +
                    std::string(engine::ToString(asset->type())) + ", not font file bytes");
    return nullptr;
  }
  auto face = OpenFace(std::move(bytes), 0, where);
  if (!face) return nullptr;
  Font* font = Adopt(std::unique_ptr<Font>(new Font(asset->name(), std::move(face), where)));
  byKey[key] = font;
  return font;
}

Font* Font::LoadFromBundle(AssetBundle* bundle, std::string_view entry) {
  if (!bundle || bundle->destroyed() || entry.empty()) {
    Debug::LogError("Font: no container or entry given");
    return nullptr;
  }
  Asset* asset = bundle->LoadAsset(entry, AssetType::Binary);
  if (!asset) return nullptr;  // the container logged why
  Font* font = FromAsset(asset);
  // A path written back later must find the same entry, whatever spelling found it now.
  if (font) font->source_ = bundle->name() + "/" + asset->entryName();
  return font;
}

// Tries three readings in order: a bundle entry, a numbered face of a file, a plain file.
// "ui/main.ttf" means entry "main.ttf" if a bundle "ui" is found, otherwise a relative file path.
// A leading '/' or '.' skips the bundle reading.
Font* Font::Load(std::string_view path) {
  if (path.empty()) return nullptr;
  if (path.front() != '/' && path.front() != '.') {
    const auto slash = path.find('/');
    if (slash != std::string_view::npos && slash > 0 && slash + 1 < path.size()) {
      // Once the bundle is found its answer is final: a missing entry gives null and is not looked
      // up as a file.
      if (AssetBundle* bundle = AssetBundle::Find(AssetBundle::ToLowerAscii(path.substr(0, slash))))
        return LoadFromBundle(bundle, path.substr(slash + 1));
    }
  }
  // "file.ttc#1": a later face of a collection (what source() writes for one).
  const auto hash = path.rfind('#');
  // Accepts one to three digits after the last '#', which also keeps stoi within range: "#123" is
  // a face number, while "#1234" stays part of the file name.
  if (hash != std::string_view::npos && hash > 0 && hash + 1 < path.size() &&
      hash + 4 > path.size() - 1 &&
      std::all_of(path.begin() + static_cast<std::ptrdiff_t>(hash) + 1, path.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    // A file that really has this name, '#' included, takes precedence over the face reading.
    std::error_code ec;
    if (!std::filesystem::exists(std::string(path), ec))
      return LoadFromFile(std::string(path.substr(0, hash)),
                          std::stoi(std::string(path.substr(hash + 1))));
  }
  return LoadFromFile(std::string(path));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Default font
// ---------------------------------------------------------------------------------------------
void Font::SetDefaultFontPath(std::string path) {
  Registry& r = registry();
  r.defaultPathSetting = std::move(path);
  // Only marks the choice as stale; the next GetDefault compares paths and loads if they differ.
  r.defaultChecked = false;
}

namespace {
// Precedence is setting, then environment, then built-in path, with empty values skipped. The view
// can point into the registry or the environment, so callers copy it before either changes.
std::string_view CurrentDefaultFontPath() {
  const Registry& r = registry();
  if (!r.defaultPathSetting.empty()) return r.defaultPathSetting;
  if (const char* env = std::getenv(Font::kDefaultFontEnvironmentVariable.data()); env && *env)
    return env;
  return Font::kBuiltinDefaultFontPath;
}
}  // namespace

std::string Font::defaultFontPath() { return std::string(CurrentDefaultFontPath()); }

Font* Font::GetDefault() {
  Registry& r = registry();
  // Every label asks for this on every measurement: a loaded default stands until the setting
  // changes or the font is destroyed, so the environment is read only when it is (re)chosen.
  if (Font* f = r.defaultFont.get(); f && r.defaultChecked) return f;
  const std::string path = defaultFontPath();
  // The choice was reopened but led to the same path, so the loaded font is kept.
  if (Font* f = r.defaultFont.get(); f && path == r.defaultLoadedPath) {
    r.defaultChecked = true;
    return f;
  }
  // A failed path is not tried again while this registry lives, even if the file appears later. An
  // earlier default loaded from another path is not used in its place.
  if (r.failedDefaultPaths.count(path)) return nullptr;
  Font* f = LoadFromFile(path);
  if (!f) {
    r.failedDefaultPaths.insert(path);
    Debug::LogError("Font: the default font '" + path +
                    "' is unavailable; texts without a font measure zero (set " +
                    std::string(kDefaultFontEnvironmentVariable) +
                    " or install fonts-wqy-microhei)");
    return nullptr;
  }
  r.defaultFont = f;
  r.defaultLoadedPath = path;
  r.defaultChecked = true;
  return f;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Face information and measuring
// ---------------------------------------------------------------------------------------------
const std::string& Font::familyName() const { return face_->family; }
const std::string& Font::styleName() const { return face_->style; }
int Font::unitsPerEm() const { return face_->unitsPerEm; }
// Counts the faces in the source file, not the fonts loaded from it.
int Font::faceCount() const { return static_cast<int>(face_->face->num_faces); }
bool Font::hasKerning() const { return FT_HAS_KERNING(face_->face); }

// A character the font lacks gives glyph 0, which is cached too. It is then measured and drawn as
// the font's missing-glyph shape, and HasCharacter reports false.
uint32_t Font::GlyphIndex(char32_t c) const {
  auto it = glyphOfChar_.find(c);
  if (it != glyphOfChar_.end()) return it->second;
  const uint32_t g = FT_Get_Char_Index(face_->face, static_cast<FT_ULong>(c));
  glyphOfChar_.emplace(c, g);
  return g;
}

bool Font::HasCharacter(char32_t c) const { return GlyphIndex(c) != 0; }

// FT_LOAD_NO_SCALE keeps the advance in design units, so one cached value serves every size. A
// failed lookup is cached as 0.
int Font::DesignAdvance(uint32_t glyph) const {
  auto it = designAdvance_.find(glyph);
  if (it != designAdvance_.end()) return it->second;
  FT_Fixed adv = 0;
  if (FT_Get_Advance(face_->face, glyph, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
  designAdvance_.emplace(glyph, static_cast<int>(adv));
  return static_cast<int>(adv);
}

Font::SizeCache& Font::CacheFor(int size, FontStyle style) const {
  // Four keys per size, so size 16 uses 64 to 67. This holds only while FontStyle values stay
  // within 0 to 3; a larger one would collide with the next size.
  const int key = size * 4 + static_cast<int>(style);
  auto it = sizes_.find(key);
  if (it != sizes_.end()) return *it->second;
  auto cache = std::make_unique<SizeCache>();
  // At 1000 units per em, size 20 gives 0.02, so an advance of 600 units becomes 12 pixels. Bold
  // adds size / 24, one pixel at size 24.
  cache->scale = static_cast<float>(size) / static_cast<float>(face_->unitsPerEm);
  cache->boldExtra = IsBold(style) ? static_cast<float>(size) / 24.0f : 0.0f;
  for (char32_t c = 0; c < 128; ++c)
    cache->ascii[c] =
        static_cast<float>(DesignAdvance(GlyphIndex(c))) * cache->scale + cache->boldExtra;
  return *sizes_.emplace(key, std::move(cache)).first->second;
}

bool Font::RenderGlyph(char32_t c, int size, FontStyle style, GlyphBitmap& out) const {
  // Cleared first, so a failed call leaves no earlier bitmap behind.
  out = {};
  if (!face_ || !face_->face || size <= 0) return false;
  FT_Face f = face_->face;
  // Measuring never sets a size (it scales design units), so drawing may.
  if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(size)) != 0) return false;
  // Embedded bitmaps are refused so that bold and italic have an outline to work on, and hinting
  // is off so the shape agrees with the unhinted advances.
  if (FT_Load_Glyph(f, GlyphIndex(c), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
  FT_GlyphSlot slot = f->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Bold widens by size / 24 pixels, as the advances assume; italic slants by about 11 degrees.
    if (IsBold(style)) FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(size * 64 / 24));
    if (IsItalic(style)) {
      // Entries are 16.16 fixed point: 0x10000 is 1 and 0x3333 about 0.2, so x grows by 0.2 * y
      // and a point 20 pixels above the baseline moves 4 to the right.
      FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& b = slot->bitmap;
  out.width = static_cast<int>(b.width);
  out.height = static_cast<int>(b.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  // Coverage is packed with exactly width bytes per row. A glyph without ink, such as a space,
  // gives an empty bitmap and still returns true.
  out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    // FreeType's rows are pitch bytes apart, which can differ from the width, so they are copied
    // one at a time.
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    std::copy(row, row + out.width,
              out.coverage.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return true;
}

// Scales the face's design metrics once per size, with no regard to style: a height of 1200 at
// 1000 units per em and size 20 gives a line height of 24. Sizes of zero or less share one default
// object.
const FontMetrics& Font::GetMetrics(int size) const {
  static const FontMetrics kNone{};
  if (size <= 0) return kNone;
  auto it = metrics_.find(size);
  if (it != metrics_.end()) return it->second;
  const float s = static_cast<float>(size) / static_cast<float>(face_->unitsPerEm);
  FontMetrics m;
  m.ascender = static_cast<float>(face_->ascender) * s;
  m.descender = static_cast<float>(face_->descender) * s;
  m.lineHeight = static_cast<float>(face_->height) * s;
  m.underlinePosition = static_cast<float>(face_->underlinePosition) * s;
  m.underlineThickness = static_cast<float>(face_->underlineThickness) * s;
  m.strikeoutPosition = static_cast<float>(face_->strikeoutPosition) * s;
  return metrics_.emplace(size, m).first->second;
}

float Font::GetAdvance(char32_t c, int size, FontStyle style) const {
  // Must precede CacheFor, which would otherwise store an entry for a meaningless size.
  if (size <= 0) return 0;
  SizeCache& cache = CacheFor(size, style);
  if (c < 128) return cache.ascii[c];
  auto it = cache.others.find(c);
  if (it != cache.others.end()) return it->second;
  const float adv =
      static_cast<float>(DesignAdvance(GlyphIndex(c))) * cache.scale + cache.boldExtra;
  cache.others.emplace(c, adv);
  return adv;
}

float Font::GetKerning(char32_t left, char32_t right, int size) const {
  if (size <= 0 || !FT_HAS_KERNING(face_->face)) return 0;
  // Kerning is fetched in design units and scaled here, because the face's current pixel size is
  // whatever RenderGlyph last set. At 1000 units per em, -50 units at size 20 is -1 pixel.
  FT_Vector k{0, 0};
  if (FT_Get_Kerning(face_->face, GlyphIndex(left), GlyphIndex(right), FT_KERNING_UNSCALED, &k) !=
      0)
    return 0;
  return static_cast<float>(k.x) * static_cast<float>(size) / static_cast<float>(face_->unitsPerEm);
}

// Sums advances plus the kerning of each neighbouring pair. Line breaks get no special handling
// and are measured like other characters.
float Font::MeasureLine(std::string_view utf8, int size, FontStyle style) const {
  // Kept per thread so that repeated measuring reuses its storage; DecodeUtf8 clears it first.
  thread_local std::u32string text;
  DecodeUtf8(utf8, text);
  float w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    w += GetAdvance(text[i], size, style);
    if (i > 0) w += GetKerning(text[i - 1], text[i], size);
  }
  return w;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Template fields and UTF-8
// ---------------------------------------------------------------------------------------------
bool FieldTraits<Ref<Font>>::Read(const Json& j, Ref<Font>& v, TemplateReadContext& ctx) {
  if (j.is_null()) {
    v = nullptr;
    return true;
  }
  if (j.is_string()) {
    // A path that fails to load leaves v null but still counts as read, so one bad font does not
    // fail the field.
    v = Font::Load(j.get<std::string>());
    return true;
  }
  if (!j.is_object() || !j.contains("bundle") || !j.contains("asset")) return false;
  Object* target = ctx.FindAsset(j);
  // The reference may resolve to a font or to an asset holding font bytes; the latter goes through
  // FromAsset and its cache.
  if (auto* font = dynamic_cast<Font*>(target)) v = font;
  else if (auto* asset = dynamic_cast<Asset*>(target)) v = Font::FromAsset(asset);
  else v = nullptr;  // the resolver already warned about the missing asset
  return true;
}

// Writes source(), which Load can parse for files and bundle entries; a font made by
// LoadFromMemory has only its name to write.
Json FieldTraits<Ref<Font>>::Write(const Ref<Font>& v, TemplateWriteContext&) {
  const Font* f = v.get();
  return f ? Json(f->source()) : Json("");
}

std::u32string DecodeUtf8(std::string_view s, std::vector<int>* offsets) {
  std::u32string out;
  DecodeUtf8(s, out, offsets);
  return out;
}

// Produces one code point per valid sequence and, on request, the byte offset where each starts:
// "aé" gives two code points with offsets 0 and 1.
void DecodeUtf8(std::string_view s, std::u32string& out, std::vector<int>* offsets) {
  out.clear();
  out.reserve(s.size());
  if (offsets) {
    offsets->clear();
    offsets->reserve(s.size());
  }
  // Payload bits of the lead byte, by sequence length.
  constexpr unsigned char kLeadBits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t len = Utf8::SequenceLength(s, i);
    // Stands for one malformed byte; decoding resumes at the next byte, so two stray bytes give
    // two replacement characters.
    char32_t cp = 0xFFFD;
    if (len > 0) {
      // For the bytes C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9.
      cp = static_cast<unsigned char>(s[i]) & kLeadBits[len];
      for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (offsets) offsets->push_back(static_cast<int>(i));
    out.push_back(cp);
    i += len > 0 ? len : 1;
  }
}

namespace Utf8 {
// Returns the length of the valid sequence starting at i, or 0 when it is malformed or cut off.
// The index must lie inside the text, since the first byte is read unchecked.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // Lead bytes C0 and C1 are left out because they could only encode ASCII in overlong form. The
  // raised lower bounds for E0 and F0 exclude overlong forms too, and the cap for F4 stops at
  // U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
  else if (b0 == 0xE0) len = 3, lo = 0xA0;
  else if (b0 == 0xED) len = 3, hi = 0x9F;  // no surrogates
  else if (b0 >= 0xE1 && b0 <= 0xEF) len = 3;
  else if (b0 == 0xF0) len = 4, lo = 0x90;
  else if (b0 == 0xF4) len = 4, hi = 0x8F;
  else if (b0 >= 0xF1 && b0 <= 0xF3) len = 4;
  else return 0;
  // Has to come before the reads below, which would otherwise run past the end of a truncated
  // sequence.
  if (i + len > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return len;
}

namespace {
// Step over one code point; a malformed byte is a code point of its own.
std::size_t Step(std::string_view text, std::size_t i) {
  const std::size_t len = SequenceLength(text, i);
  return i + (len ? len : 1);
}
}  // namespace

// Steps by the same rule as DecodeUtf8, so the count equals the number of code points it would
// output.
std::size_t CodePointCount(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i = Step(text, i)) ++n;
  return n;
}

// Converts a code point index to a byte offset: in "aéb", index 2 gives byte 3. An index past the
// end gives the text's size.
std::size_t OffsetOfCodePoint(std::string_view text, std::size_t codePoint) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < codePoint && i < text.size(); ++n) i = Step(text, i);
  return i;
}

// Cuts on a code point boundary, so no valid sequence is split. The result is a view into text and
// lives only as long as its storage.
std::string_view Truncate(std::string_view text, std::size_t maxCodePoints) {
  return text.substr(0, OffsetOfCodePoint(text, maxCodePoints));
}

}  // namespace Utf8

}  // namespace engine
