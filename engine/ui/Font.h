#pragma once
// Fonts: TrueType / OpenType faces (and .ttc collections) read through FreeType, measured at a
// pixel size. Text and RichText lay out with these metrics (engine/ui/TextLayout.h).
//
// - Fonts are engine Objects owned by the font registry of this file; hold Ref<Font> (or a raw
//   pointer for the span of one call). DestroyImmediate(font) frees one; every Ref reads null then.
// - Loading the same file (path + face index) or the same asset again returns the same Font.
//   Fonts stay loaded until destroyed: closing the container a font came from does not free it
//   (labels that use it keep measuring), so a game that swaps font containers destroys the old font.
// - A file or asset that cannot be read as a font logs an error naming it and yields null; callers
//   treat a null font as "measures zero", never as a crash.
// - Metrics are in pixels, y up: the ascender is positive, the descender negative. They scale
//   linearly with the size (design units × size / units per em, unhinted), so measuring does not
//   depend on the hinting of one FreeType build.
// - Per (size, style) the metrics and glyph advances are cached on first use; measuring the same
//   characters again reads only the cache. Main thread only.
// - Bold and italic are synthesised from the one face: bold widens every glyph by size / 24 (what
//   FreeType's emboldening adds), italic is a slant that changes no advance.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Object.h"

namespace engine {

class AssetBundle;

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

constexpr bool IsBold(FontStyle s) { return s == FontStyle::Bold || s == FontStyle::BoldAndItalic; }
constexpr bool IsItalic(FontStyle s) {
  return s == FontStyle::Italic || s == FontStyle::BoldAndItalic;
}
constexpr FontStyle MakeFontStyle(bool bold, bool italic) {
  return bold ? (italic ? FontStyle::BoldAndItalic : FontStyle::Bold)
              : (italic ? FontStyle::Italic : FontStyle::Normal);
}

// A face's vertical metrics at one pixel size (pixels, relative to the baseline, y up).
struct FontMetrics {
  float ascender = 0;
  float descender = 0;          // negative: below the baseline
  float lineHeight = 0;         // baseline to baseline of two lines at line spacing 1
  float underlinePosition = 0;  // centre of an underline (negative: below the baseline)
  float underlineThickness = 0;
  float strikeoutPosition = 0;  // centre of a strike-through line (above the baseline)
};

class Font : public Object {
 public:
  // ---- The engine's default font ------------------------------------------------------------
  // - The path is, first of all, what SetDefaultFontPath set; else the environment variable
  //   QZ_DEFAULT_FONT; else kBuiltinDefaultFontPath (Debian's fonts-wqy-microhei: Latin and
  //   Chinese). SetDefaultFontPath("") goes back to the environment / built-in choice.
  // - GetDefault loads that file once; null when it cannot, with the error logged once per path
  //   (not once per measurement). The choice is made when the default is first asked for, again
  //   after SetDefaultFontPath and after the loaded default was destroyed: a change of
  //   QZ_DEFAULT_FONT alone does not replace a default already loaded (defaultFontPath reads
  //   the environment on every call).
  static constexpr std::string_view kBuiltinDefaultFontPath =
      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  static constexpr std::string_view kDefaultFontEnvironmentVariable = "QZ_DEFAULT_FONT";
  static void SetDefaultFontPath(std::string path);
  static std::string defaultFontPath();
  static Font* GetDefault();

  // ---- Loading ----------------------------------------------------------------------------
  // - LoadFromFile: a font file on disk; `faceIndex` picks the face of a collection.
  // - LoadFromMemory: the font keeps `bytes` alive for its whole life (FreeType reads them lazily).
  // - FromAsset: a container entry holding a font file (.ttf/.otf/.ttc load as binary assets; a
  //   text asset works too). The font shares the asset's bytes, so it outlives the asset.
  // - LoadFromBundle: the entry `entry` of an open container.
  // - Load(path): what templates name. "container/entry" reads the entry of the open container
  //   of that name (e.g. "ui.fonts/Title.ttf"); anything else is a file path, where a suffix
  //   "#n" picks face n of a collection ("wqy-microhei.ttc#1"). Empty: null, no error (the
  //   caller uses the default font).
  static Font* LoadFromFile(const std::string& path, int faceIndex = 0);
  static Font* LoadFromMemory(std::shared_ptr<const Bytes> bytes, std::string name,
                              int faceIndex = 0);
  static Font* FromAsset(const Asset* asset);
  static Font* LoadFromBundle(AssetBundle* bundle, std::string_view entry);
  static Font* Load(std::string_view path);

  // ---- Face information -------------------------------------------------------------------
  // `source()` is what Load() takes back to find this font again (a template writes it).
  const std::string& source() const { return source_; }
  const std::string& familyName() const;
  const std::string& styleName() const;
  int unitsPerEm() const;
  int faceCount() const;  // faces in the file (more than 1 for collections)
  bool hasKerning() const;
  bool HasCharacter(char32_t c) const;

  // ---- Measuring (pixels at `size`; size <= 0 measures zero) ---------------------------------
  // A character the face lacks measures as the face's missing-glyph box, as it would draw.
  const FontMetrics& GetMetrics(int size) const;
  float GetAdvance(char32_t c, int size, FontStyle style = FontStyle::Normal) const;
  // The kerning adjustment between two characters (usually negative; 0 without a kerning table).
  float GetKerning(char32_t left, char32_t right, int size) const;
  // The width of one line of UTF-8 text (no markup, no line breaks honoured), kerning included.
  float MeasureLine(std::string_view utf8, int size, FontStyle style = FontStyle::Normal) const;

  // ---- Drawing --------------------------------------------------------------------------
  // The coverage (0..255, rows top to bottom) of one character at `size` pixels, placed by
  // `left` (from the pen position) and `top` (from the baseline, y up); bold and italic
  // synthesised as measuring assumes. False for size <= 0 or when FreeType cannot draw it; a
  // space gives an empty bitmap and true.
  struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;
    std::vector<uint8_t> coverage;
  };
  bool RenderGlyph(char32_t c, int size, FontStyle style, GlyphBitmap& out) const;

  ~Font() override;

 private:
  struct Face;
  struct SizeCache;
  Font(std::string name, std::unique_ptr<Face> face, std::string source);
  static Font* Adopt(std::unique_ptr<Font> font);
  static std::unique_ptr<Face> OpenFace(std::shared_ptr<const Bytes> bytes, int faceIndex,
                                        const std::string& what);
  void OnDestroyed() override;
  uint32_t GlyphIndex(char32_t c) const;
  int DesignAdvance(uint32_t glyph) const;
  SizeCache& CacheFor(int size, FontStyle style) const;

  std::unique_ptr<Face> face_;
  std::string source_;
  mutable std::unordered_map<char32_t, uint32_t> glyphOfChar_;
  mutable std::unordered_map<uint32_t, int> designAdvance_;
  mutable std::unordered_map<int, std::unique_ptr<SizeCache>> sizes_;  // key: size * 4 + style
  mutable std::unordered_map<int, FontMetrics> metrics_;
};

// Template fields of type Ref<Font>: "" or null for the default font, a path as Font::Load takes
// it, or an asset reference {"bundle": "...", "asset": "Title.ttf"} resolved like every asset.
// A font that cannot be loaded reads as null (the default font) with the load error logged.
template <>
struct FieldTraits<Ref<Font>> {
  static bool Read(const Json& j, Ref<Font>& v, TemplateReadContext& ctx);
  static Json Write(const Ref<Font>& v, TemplateWriteContext& ctx);
};

// UTF-8 helpers for counting and cutting by code points (the input field's character limit).
namespace Utf8 {
// Length of the well-formed sequence starting at text[i], or 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::size_t i);
// Code points in `text`; a byte that does not start a well-formed sequence counts as one.
std::size_t CodePointCount(std::string_view text);
// Byte offset of the code point at index `codePoint` (text.size() when past the end).
std::size_t OffsetOfCodePoint(std::string_view text, std::size_t codePoint);
// The longest prefix of at most `maxCodePoints` code points.
std::string_view Truncate(std::string_view text, std::size_t maxCodePoints);
}  // namespace Utf8

// UTF-8 to code points; an invalid sequence yields U+FFFD for its first byte and goes on.
// `offsets` (optional) receives the byte offset of every code point.
std::u32string DecodeUtf8(std::string_view utf8, std::vector<int>* offsets = nullptr);
// The same into `out` (cleared first), reusing its storage.
void DecodeUtf8(std::string_view utf8, std::u32string& out, std::vector<int>* offsets = nullptr);

}  // namespace engine
