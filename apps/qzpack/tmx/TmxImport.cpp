// The map importer (TmxImport.h).
// [SECTION] Errors, numbers, paths
// [SECTION] Tile data: CSV, XML, base64, zlib and gzip
// [SECTION] Tile sets
// [SECTION] Layers and objects -> template objects
// [SECTION] Import
#include "apps/qzpack/tmx/TmxImport.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace qzpack::tmx {

namespace {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// [SECTION] Errors, numbers, paths
// ---------------------------------------------------------------------------------------------
struct BadMap : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// File coordinates are pixels and template positions are units, so 250 pixels become 2.5 units.
constexpr double kPixelsPerUnit = 100;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The attribute's number; `fallback` when it is missing, an error when it is not a finite number.
double Number(const pugi::xml_node& node, const char* name, double fallback,
              double limit = kLimits.maxCoordinate) {
  // The fallback is returned as it is, without the limit check, so a caller may pass one that lies
  // outside the allowed range and test for it.
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) return fallback;
  std::string_view text = a.value();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed by hand
  // before it runs.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  // from_chars stops at the first character that is not part of the number. Comparing `end` with
  // the end of the text is what refuses "12px", and the isfinite test is needed because "inf" and
  // "nan" parse without an error.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    throw BadMap(std::string("<") + node.name() + "> " + name + "=" + Quoted(a.value()) +
                 " is not a number");
  // The limit is inclusive and applies to the magnitude, so it bounds negative values too. Callers
  // reading raw tile numbers pass a limit of their own.
  if (std::fabs(v) > limit)
    throw BadMap(std::string("<") + node.name() + "> " + name + "=" + Quoted(a.value()) +
                 " is out of range (at most " + std::to_string(static_cast<long long>(limit)) +
                 ")");
  return v;
}

// A whole number in [low, high]; a fallback outside that range makes the attribute required.
int WholeNumber(const pugi::xml_node& node, const char* name, int fallback, int low, int high) {
  // Callers make an attribute required by passing, for example, fallback -1 with low 0. Without
  // this test a missing attribute would be reported below as an empty value that is out of range.
  if (!node.attribute(name) && (fallback < low || fallback > high))
    throw BadMap(std::string("<") + node.name() + "> has no " + name);
  // The wide limit leaves the range message to the check below for anything up to 1e15, a size at
  // which a double still holds whole numbers exactly.
  const double v = Number(node, name, fallback, 1e15);
  if (v != std::floor(v) || v < low || v > high)
    throw BadMap(std::string("<") + node.name() + "> " + name + "=" +
                 Quoted(node.attribute(name).value()) + " must be a whole number from " +
                 std::to_string(low) + " to " + std::to_string(high));
  // The value lies between two ints and has no fraction here, so the cast neither overflows nor
  // rounds.
  return static_cast<int>(v);
}

// The result is a view into the caller's text, which must outlive it. Text of blanks alone gives
// an empty view.
std::string_view Trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// `relative` (from a file at `from`, both inside the bundle folder) as a path of the bundle
// folder: "." and ".." resolved; leaving the bundle folder or an absolute path is an error.
std::string ResolveEntry(const std::string& from, std::string_view relative) {
  std::string rel(relative);
  // Backslashes are turned first, so that the absolute path test and the split into segments below
  // see one separator only.
  for (char& c : rel)
    if (c == '\\') c = '/';
  if (rel.empty()) throw BadMap("an empty file name");
  // A colon anywhere refuses the path, which covers "C:/a.png" as well as "C:a.png".
  if (rel.front() == '/' || rel.find(':') != std::string::npos)
    throw BadMap(Quoted(relative) +
                 " is not a path relative to the map (absolute or with a drive)");
  // The segments are kept as a stack: a name is pushed, ".." pops one. From "maps/town/a.tmx",
  // "../img/t.png" is joined to "maps/town/../img/t.png" and comes out as "maps/img/t.png".
  std::vector<std::string> parts;
  const auto slash = from.find_last_of('/');
  std::string joined =
      (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + rel;
  std::size_t start = 0;
  // The last segment ends at the end of the text, which sets `start` one past it and ends the
  // loop.
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string part = joined.substr(start, end - start);
    if (part == "..") {
      // The test is made at each step, not on the final path: a path that climbs above the bundle
      // folder is refused even when later segments would lead back into it.
      if (parts.empty()) throw BadMap(Quoted(relative) + " lies outside the bundle folder");
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  // This is reached when the segments cancel out, as "." does from a map at the top of the bundle
  // folder.
  if (parts.empty()) throw BadMap(Quoted(relative) + " names no file");
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Tile data: CSV, XML, base64, zlib and gzip
// ---------------------------------------------------------------------------------------------
int Base64Value(char c) {
  // Maps one character to its 6-bit value. Blanks and "=" also give -1, so DecodeBase64 has to
  // deal with them before calling.
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Each character adds 6 bits to `bits`, and every fourth one completes 24 bits, which leave as
// three bytes. Line breaks and indentation inside the element are skipped.
std::vector<uint8_t> DecodeBase64(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0, padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int v = Base64Value(c);
    // Once a "=" was seen, only more padding or blanks may follow. Joined base64 texts are
    // therefore refused instead of being decoded past the first end.
    if (v < 0 || padding > 0) throw BadMap("tile data is not valid base64");
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<uint8_t>(bits >> 16));
      out.push_back(static_cast<uint8_t>(bits >> 8));
      out.push_back(static_cast<uint8_t>(bits));
      bits = 0, count = 0;
    }
  }
  // One leftover character holds 6 bits, too few for a byte. Missing padding is accepted: "QUI"
  // decodes like "QUI=".
  if (count == 1 || padding > 2) throw BadMap("tile data is not valid base64");
  if (count == 2) out.push_back(static_cast<uint8_t>(bits >> 4));
  // Three leftover characters hold 18 bits, of which the lowest 2 are dropped. "QUI" has the
  // values 16, 20 and 8, so `bits` is 66824: shifted by 10 it gives 65, and shifted by 2 its low
  // byte is 66, the text "AB".
  if (count == 3) {
    out.push_back(static_cast<uint8_t>(bits >> 10));
    out.push_back(static_cast<uint8_t>(bits >> 2));
  }
  return out;
}

// Inflates into exactly `expected` bytes: more output than that is an error, not a larger buffer.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& in, std::size_t expected, bool gzip) {
  // The one spare byte makes surplus output visible: a stream that is too long fills it, so
  // `produced` becomes expected + 1. It also keeps the buffer from being empty when the layer has
  // no cells.
  std::vector<uint8_t> out(expected + 1);
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer; without it, it
  // expects the zlib ones.
  if (inflateInit2(&z, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
    throw BadMap("could not start decompressing tile data");
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // The whole input and all the allowed output space are given at once, so a single call with
  // Z_FINISH has to reach the end of the stream.
  const int rc = inflate(&z, Z_FINISH);
  const std::size_t produced = out.size() - z.avail_out;
  // The state is released before any of the checks below can throw, so a bad stream leaks nothing.
  inflateEnd(&z);
  const char* kind = gzip ? "gzip" : "zlib";
  // Z_BUF_ERROR with a full buffer means too much data and is left to the size check, which has
  // the clearer message. With room left in the buffer it means the input was cut short, so it
  // counts as invalid.
  if (rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced > expected))
    throw BadMap(std::string("tile data is not valid ") + kind + " data");
  if (produced != expected)
    throw BadMap("tile data holds " + std::string(produced > expected ? "more than " : "") +
                 std::to_string(produced > expected ? expected : produced) + " bytes after " +
                 kind + " decompression, the layer needs " + std::to_string(expected));
  // Drops the spare byte, so that the caller sees exactly the bytes of the cells.
  out.resize(expected);
  return out;
}

// Returns exactly `cells` numbers in row order, or throws. The flip bits are still in them;
// TileLayer separates those from the tile number.
std::vector<uint32_t> ReadTileData(const pugi::xml_node& data, std::size_t cells) {
  // pugixml gives an empty text for a missing attribute, so data without an encoding takes the
  // branch for <tile> elements.
  const std::string encoding = data.attribute("encoding").value();
  const std::string compression = data.attribute("compression").value();
  if (data.child("chunk")) throw BadMap("tile data in chunks (an infinite map) is not supported");
  std::vector<uint32_t> gids;
  gids.reserve(cells);
  if (!compression.empty() && encoding != "base64")
    throw BadMap("compression " + Quoted(compression) + " needs base64 encoding");
  if (encoding.empty()) {
    for (const pugi::xml_node tile : data.children("tile")) {
      // Testing before the push stops an overlong list at the first surplus element, so the list
      // never outgrows the space reserved for it.
      if (gids.size() == cells) throw BadMap("the layer has more <tile> elements than cells");
      // The limit is the largest 32-bit value because the flip bits take the top of the number; a
      // double holds all of these exactly. A <tile> without a gid counts as 0, an empty cell.
      const double gid = Number(tile, "gid", 0, 4294967295.0);
      if (gid < 0 || gid != std::floor(gid))
        throw BadMap("<tile> gid=" + Quoted(tile.attribute("gid").value()) +
                     " is not a tile number");
      gids.push_back(static_cast<uint32_t>(gid));
    }
  } else if (encoding == "csv") {
    std::string_view text = data.child_value();
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find(',', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view item = Trimmed(text.substr(start, end - start));
      start = end + 1;
      // In "1,2," the third item is empty and ends at the end of the text, so reading stops. In
      // "1,,2" the empty item lies in the middle and falls through to the error below.
      if (item.empty() && end == text.size()) break;  // a trailing comma or empty data
      uint32_t v = 0;
      // Parsing straight into a uint32_t refuses a minus sign and reports values above 4294967295
      // as an error instead of wrapping them.
      const auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
      if (item.empty() || ec != std::errc() || p != item.data() + item.size())
        throw BadMap("CSV tile data holds " + Quoted(item.substr(0, 32)) + ", not a tile number");
      if (gids.size() == cells) throw BadMap("CSV tile data holds more numbers than cells");
      gids.push_back(v);
    }
  } else if (encoding == "base64") {
    std::vector<uint8_t> bytes = DecodeBase64(data.child_value());
    if (compression == "zlib" || compression == "gzip")
      bytes = Inflate(bytes, cells * 4, compression == "gzip");
    else if (!compression.empty())
      throw BadMap("unknown tile data compression " + Quoted(compression) +
                   " (known: zlib, gzip, or none)");
    // Inflate has already enforced this size, so the check matters for uncompressed data. The loop
    // below indexes up to 4 * cells - 1 and depends on it.
    if (bytes.size() != cells * 4)
      throw BadMap("base64 tile data holds " + std::to_string(bytes.size()) +
                   " bytes, the layer needs " + std::to_string(cells * 4));
    // The numbers are put together byte by byte, lowest first, so the byte order of the machine
    // does not matter. The bytes 05 00 00 80 give 0x80000005, tile 5 with the horizontal flip bit.
    // Widening each byte before the shift keeps the top one out of an int's sign bit.
    for (std::size_t i = 0; i < cells; ++i)
      gids.push_back(static_cast<uint32_t>(bytes[4 * i]) |
                     static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                     static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                     static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
  } else {
    throw BadMap("unknown tile data encoding " + Quoted(encoding) +
                 " (known: csv, base64, or none for XML tiles)");
  }
  // The branches above stop surplus numbers. This one catches CSV and XML data that ends early,
  // which would otherwise make TileLayer read past the end of the list.
  if (gids.size() != cells)
    throw BadMap("the layer's tile data has " + std::to_string(gids.size()) +
                 " tiles, its size needs " + std::to_string(cells));
  return gids;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Tile sets
// ---------------------------------------------------------------------------------------------
struct Tile {
  std::string entry;  // the image's path in the bundle folder
  // The pixel size as the tile set declares it; the image itself is not opened. ReadTiles stores
  // tiles only with both above zero, which lets Object divide by them.
  double width = 0, height = 0;
};

struct TileSet {
  // The map's number for the tile with id 0 of this set: a tile's id is its gid minus firstGid.
  uint32_t firstGid = 0;
  std::string name;
  double offsetX = 0, offsetY = 0;
  // Keyed by the tile's id in the set. The ids may have gaps, since tiles without an image are
  // left out.
  std::map<uint32_t, Tile> tiles;
};

constexpr uint32_t kFlipH = 0x80000000u, kFlipV = 0x40000000u, kFlipD = 0x20000000u,
                   kFlipHex = 0x10000000u;
// Leaves the low 28 bits: 0x80000005 masked is 5.
constexpr uint32_t kGidMask = ~(kFlipH | kFlipV | kFlipD | kFlipHex);

// `file` is the file that holds the <tileset> element, the map or an external one, because image
// paths are relative to it. out.name must be set before the call, as the messages use it.
void ReadTiles(const pugi::xml_node& set, const std::string& file, TileSet& out) {
  if (set.child("image"))
    throw BadMap("tile set " + Quoted(out.name) +
                 " is cut from one image; only tile sets with one image per tile are supported "
                 "(make it an image collection)");
  for (const pugi::xml_node tile : set.children("tile")) {
    const auto id = static_cast<uint32_t>(WholeNumber(tile, "id", -1, 0, 1 << 28));
    const pugi::xml_node image = tile.child("image");
    // Leaving it out is no error yet; a layer or object that uses this id fails in FindTile.
    if (!image) continue;  // a tile with properties only
    const pugi::xml_attribute source = image.attribute("source");
    if (!source)
      throw BadMap("tile " + std::to_string(id) + " of tile set " + Quoted(out.name) +
                   " has an image without a source");
    Tile t;
    t.entry = ResolveEntry(file, source.value());
    // With 0 as an allowed fallback, a missing size and a size of 0 both arrive at the one message
    // below.
    t.width = WholeNumber(image, "width", 0, 0, kLimits.maxTileSide);
    t.height = WholeNumber(image, "height", 0, 0, kLimits.maxTileSide);
    if (t.width == 0 || t.height == 0)
      throw BadMap("tile " + std::to_string(id) + " of tile set " + Quoted(out.name) +
                   " gives no image width and height");
    // When an id occurs twice, the later tile replaces the earlier one.
    out.tiles[id] = std::move(t);
  }
}

// Reads a <tileset> of the map, either complete in place or naming an external file. Only firstgid
// is then taken from the map's element; name, offset and tiles come from the external one.
TileSet ReadTileSet(const pugi::xml_node& ref, const ImportOptions& options) {
  TileSet set;
  // The fallback lies below the lowest allowed value, so firstgid is required. As it is at least
  // 1, no set ever matches gid 0.
  set.firstGid = static_cast<uint32_t>(WholeNumber(ref, "firstgid", 0, 1, 1 << 28));
  pugi::xml_node node = ref;
  std::string file = options.entry;
  // Declared out here because `node` is only a handle into this document: the document has to live
  // until ReadTiles is done.
  pugi::xml_document external;
  if (const pugi::xml_attribute source = ref.attribute("source")) {
    // From here on paths are relative to the tile set's file. For a map "maps/a.tmx" with the
    // source "../sets/t.tsx", the image "img/x.png" becomes "sets/img/x.png".
    file = ResolveEntry(options.entry, source.value());
    // Without a readEntry callback every external tile set is reported as not existing.
    std::optional<std::string> text = options.readEntry ? options.readEntry(file) : std::nullopt;
    if (!text) throw BadMap("the tile set file " + Quoted(file) + " does not exist");
    if (text->size() > options.limits.maxFileBytes)
      throw BadMap("the tile set file " + Quoted(file) + " is too large");
    // load_buffer parses its own copy, so `text` may go at the end of this block while the
    // document is still in use.
    const pugi::xml_parse_result parsed = external.load_buffer(text->data(), text->size());
    if (!parsed)
      throw BadMap("the tile set file " + Quoted(file) + " is not valid XML at byte " +
                   std::to_string(parsed.offset) + ": " + parsed.description());
    node = external.child("tileset");
    if (!node) throw BadMap("the tile set file " + Quoted(file) + " has no <tileset> element");
  }
  set.name = node.attribute("name").value();
  if (const pugi::xml_node offset = node.child("tileoffset")) {
    set.offsetX = Number(offset, "x", 0);
    set.offsetY = Number(offset, "y", 0);
  }
  ReadTiles(node, file, set);
  return set;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Layers and objects -> template objects
// ---------------------------------------------------------------------------------------------
Json Position(double x, double y) {
  // The file's y runs down and the template's runs up, hence the change of sign. Subtracting from
  // 0.0 instead of negating keeps y = 0 from being written as a negative zero.
  return Json{{"type", "Transform"},
              {"localPosition", Json::array({x / kPixelsPerUnit, 0.0 - y / kPixelsPerUnit, 0})}};
}

Json Vec(double x, double y) { return Json::array({x, y}); }

// The template text is written as it is made: a map has tens of thousands of tiles, and a JSON
// tree of them costs several times the rest of the import. Texts go through the JSON library's
// escaping (which also refuses bytes that are not UTF-8); objects are made as small trees.
struct Out {
  std::string text;

  void Number(double v) {
    // to_chars writes the shortest text that reads back as the same double, independent of the
    // locale, and 32 characters hold any of them. The value has to be finite, since JSON has no
    // form for the others.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    text.append(buffer, end);
  }
  // dump() adds the quotes and escapes, and throws Json::type_error on bytes that are not UTF-8;
  // Import turns that into an error of the map.
  void Text(std::string_view s) { text += Json(s).dump(); }
  // Writes the same component as the free function Position, so a change to one belongs in the
  // other too. Position(50, 30) gives 0.5 and -0.3.
  void Position(double x, double y) {
    text += R"({"type":"Transform","localPosition":[)";
    Number(x / kPixelsPerUnit);
    text += ',';
    Number(0.0 - y / kPixelsPerUnit);
    text += ",0]}";
  }
  // An array element: a comma before every one but the first.
  void Next(bool& first) {
    if (!first) text += ',';
    first = false;
  }
};

// The state of one import. Import fills the sizes and the sorted sets, then Layers walks the map
// and appends to `out`. It keeps references to the options, which must outlive it.
struct Importer {
  explicit Importer(const ImportOptions& o) : options(o), limits(o.limits) {}
  const ImportOptions& options;
  const Limits& limits;
  double tileWidth = 0, tileHeight = 0;
  int mapWidth = 0, mapHeight = 0;
  std::vector<TileSet> sets;  // by firstgid
  // Counts the tile layers in file order through all groups and becomes their sorting order, so
  // later layers get higher numbers.
  int tileLayerIndex = 0;
  // Totals over the whole map, not per layer, and checked against the limits as they grow.
  std::size_t tiles = 0, objects = 0;
  Out out;

  // Picks the last set that starts at or below gid, which works only on sets sorted by firstGid.
  // With sets starting at 1 and 101, gid 105 is tile 4 of the second. `where` is used for the
  // message alone.
  std::pair<const Tile*, const TileSet*> FindTile(uint32_t gid, const std::string& where) const {
    const TileSet* set = nullptr;
    for (const TileSet& s : sets)
      if (s.firstGid <= gid) set = &s;
    if (set) {
      if (auto it = set->tiles.find(gid - set->firstGid); it != set->tiles.end())
        return {&it->second, set};
    }
    throw BadMap(where + ": tile " + std::to_string(gid) + " is in no tile set" +
                 (set ? " (tile set " + Quoted(set->name) + " has no tile " +
                            std::to_string(gid - set->firstGid) + ")"
                      : ""));
  }

  // A gid's tile, its set and its sprite reference, found once per map.
  struct Resolved {
    const Tile* tile;
    const TileSet* set;
    std::string sprite;  // the asset reference's text
  };
  // Keyed by the gid without flip bits, so mirrored uses share an entry. The entries point into
  // `sets`, which must not grow or be reordered once the first tile was looked up.
  std::unordered_map<uint32_t, Resolved> resolved;

  static std::string LayerWhere(const pugi::xml_node& layer) {
    return std::string(layer.name()) + " " + Quoted(layer.attribute("name").value());
  }

  // Layer attributes every kind shares: a hidden layer is an inactive object; offsets and parallax
  // would move what the map reads by the file's coordinates, so they are refused.
  // Writes the layer's object up to the opening of its children; EndLayer closes it.
  void BeginLayer(const pugi::xml_node& layer) {
    // Group layers pass through here too, so an offset or parallax factor on a group is refused
    // like one on a layer.
    for (const char* moved : {"offsetx", "offsety"})
      if (Number(layer, moved, 0) != 0)
        throw BadMap(LayerWhere(layer) + " has a layer offset; move its contents instead");
    for (const char* moved : {"parallaxx", "parallaxy"})
      if (Number(layer, moved, 1) != 1)
        throw BadMap(LayerWhere(layer) + " has a parallax factor, which maps do not support");
    out.text += R"({"name":)";
    out.Text(layer.attribute("name").value());
    if (Number(layer, "visible", 1) == 0) out.text += R"(,"active":false)";
    out.text += R"(,"components":[)";
    // The layer's object stays at the origin, so its children's positions are those of the map
    // itself.
    out.Position(0, 0);
    out.text += R"(],"children":[)";
  }
  // Closes the children array and the object that BeginLayer left open; each BeginLayer needs
  // exactly one call.
  void EndLayer() { out.text += "]}"; }

  void TileLayer(const pugi::xml_node& layer) {
    const std::string where = LayerWhere(layer);
    const int width = WholeNumber(layer, "width", mapWidth, 0, limits.maxLayerSide);
    const int height = WholeNumber(layer, "height", mapHeight, 0, limits.maxLayerSide);
    // The cast comes before the product, so the multiplication is done in size_t and not in int.
    const std::size_t cells = static_cast<std::size_t>(width) * height;
    // Checked before ReadTileData, which allocates by this count.
    if (cells > limits.maxLayerCells)
      throw BadMap(where + " has " + std::to_string(cells) + " cells, more than the " +
                   std::to_string(limits.maxLayerCells) + " a layer may have");
    const pugi::xml_node data = layer.child("data");
    if (!data) throw BadMap(where + " has no <data>");
    std::vector<uint32_t> gids;
    try {
      gids = ReadTileData(data, cells);
    } catch (const BadMap& e) {
      throw BadMap(where + ": " + e.what());
    }
    const double opacity = Number(layer, "opacity", 1);
    // The number is taken even if no cell of the layer holds a tile, so empty layers still move
    // the order of later ones.
    const int order = tileLayerIndex++;
    BeginLayer(layer);
    bool first = true;
    for (std::size_t i = 0; i < cells; ++i) {
      const uint32_t raw = gids[i];
      const uint32_t gid = raw & kGidMask;
      if (gid == 0) continue;
      // With a width of 10, cell 23 is column 3, row 2. A width of 0 gives no cells, so the loop
      // never gets to divide by it.
      const int column = static_cast<int>(i % width), row = static_cast<int>(i / width);
      // A lambda, so that the text is built only for an error or the first lookup of a gid and not
      // for every cell.
      const auto cell = [&] {
        return where + " at column " + std::to_string(column) + ", row " + std::to_string(row);
      };
      if (raw & (kFlipD | kFlipHex))
        throw BadMap(cell() +
                     ": rotated tiles are not supported (only horizontal and vertical flips)");
      // Only filled cells count, as empty ones were skipped above.
      if (++tiles > limits.maxTiles)
        throw BadMap("the map has more than " + std::to_string(limits.maxTiles) + " tiles");
      auto found = resolved.find(gid);
      if (found == resolved.end()) {
        const auto [tile, set] = FindTile(gid, cell());
        found = resolved
                    .emplace(gid, Resolved{tile, set,
                                           Json{{"bundle", options.bundle},
                                                {"asset", tile->entry},
                                                {"type", "Sprite"}}
                                               .dump()})
                    .first;
      }
      const Tile& tile = *found->second.tile;
      const TileSet* set = found->second.set;
      // The editor draws a tile's image with its bottom-left corner on the cell's, shifted by the
      // tile set's offset; the sprite's pivot is its centre.
      const double left = column * tileWidth + set->offsetX;
      const double bottom = (row + 1) * tileHeight + set->offsetY;
      std::string& t = out.text;
      out.Next(first);
      t += R"({"name":"tile_)";
      out.Number(column);
      t += '_';
      out.Number(row);
      t += R"(","components":[)";
      // Position takes the centre. A 64 by 96 tile on a 64 by 32 grid at column 2, row 1, without
      // offset, has left 128 and bottom 64, so its centre is (160, 16) and is written as 1.6 and
      // -0.16. Tiles taller than a cell thus reach upwards.
      out.Position(left + tile.width / 2, bottom - tile.height / 2);
      t += R"(,{"type":"SpriteRenderer","m_Sprite":)";
      t += found->second.sprite;
      t += R"(,"m_SortingOrder":)";
      out.Number(order);
      // A flip mirrors the sprite about its centre, so the position above holds for flipped tiles
      // as well.
      if (raw & kFlipH) t += R"(,"m_FlipX":true)";
      if (raw & kFlipV) t += R"(,"m_FlipY":true)";
      // The colour is left out for opaque layers, which keeps the text short. Opacity above 1
      // counts as opaque, below 0 as 0.
      if (opacity < 1) {
        t += R"(,"m_Color":[1,1,1,)";
        out.Number(std::max(0.0, opacity));
        t += ']';
      }
      t += "}]}";
    }
    EndLayer();
  }

  // Builds one object as a tree, which ObjectLayer writes out and drops. Errors thrown inside get
  // the layer, name and id put in front.
  Json Object(const pugi::xml_node& object, const std::string& layerWhere) {
    const std::string name = object.attribute("name").value();
    const std::string where =
        layerWhere + ": object " + Quoted(name) + " (id " + object.attribute("id").value() + ")";
    try {
      // Anything that is no polygon is taken for a rectangle further down, so the other shapes
      // have to be refused first.
      for (const char* kind : {"ellipse", "point", "polyline", "text"})
        if (object.child(kind))
          throw BadMap(std::string("<") + kind +
                       "> objects are not supported (only rectangles and polygons)");
      if (object.attribute("template")) throw BadMap("object templates (.tx) are not supported");
      // A tile object shows a tile's picture with its bottom-left corner on (x, y), scaled to its
      // size; otherwise it is a rectangle, kept by its top-left corner like every other object.
      const Tile* picture = nullptr;
      uint32_t pictureGid = 0;
      if (object.attribute("gid")) {
        if (object.child("polygon")) throw BadMap("a tile object cannot be a polygon");
        const double gid = Number(object, "gid", 0, 4294967295.0);
        if (gid < 1 || gid != std::floor(gid))
          throw BadMap("gid=" + Quoted(object.attribute("gid").value()) + " is not a tile number");
        pictureGid = static_cast<uint32_t>(gid);
        if (pictureGid & (kFlipD | kFlipHex))
          throw BadMap("rotated tiles are not supported (only horizontal and vertical flips)");
        // A gid of flip bits alone passes the check above, but masks to 0 and is refused by
        // FindTile. A tile object without a size of its own takes the picture's.
        picture = FindTile(pictureGid & kGidMask, "its picture").first;
      }
      const double x = Number(object, "x", 0);
      const double width = Number(object, "width", picture ? picture->width : 0);
      const double height = Number(object, "height", picture ? picture->height : 0);
      // A tile object's y is its bottom edge. Subtracting the height gives the top: y 200 with
      // height 50 becomes 150. That is why the height is read first.
      const double y = Number(object, "y", 0) - (picture ? height : 0);
      const double rotation = Number(object, "rotation", 0, 1e6);
      if (width < 0 || height < 0) throw BadMap("a negative width or height");
      // These values stay in pixels with y running down, unlike the Transform, which is in units.
      // The type comes from "type" or, when that is missing, from "class".
      Json component{{"type", "TmxMapObject"},
                     {"m_Id", WholeNumber(object, "id", 0, 0, 1 << 30)},
                     {"m_X", x},
                     {"m_Y", y},
                     {"m_Width", width},
                     {"m_Height", height},
                     {"m_Rotation", rotation},
                     {"m_Name", name},
                     {"m_Type", object.attribute("type") ? object.attribute("type").value()
                                                         : object.attribute("class").value()},
                     {"m_Properties", Properties(object)}};
      Json collider;
      if (const pugi::xml_node polygon = object.child("polygon")) {
        // The map reads points relative to the object's position and ignores its rotation, so the
        // rotation (clockwise about the object's origin in the file's y-down frame) is applied here.
        const double rad = rotation * 3.14159265358979323846 / 180;
        const double c = std::cos(rad), s = std::sin(rad);
        Json points = Json::array();
        std::string_view text = polygon.attribute("points").value();
        std::size_t start = 0;
        while (start < text.size()) {
          std::size_t end = text.find_first_of(" \t\r\n", start);
          if (end == std::string_view::npos) end = text.size();
          const std::string_view pair = text.substr(start, end - start);
          start = end + 1;
          // Runs of several blanks give empty pieces, which are skipped.
          if (pair.empty()) continue;
          const auto comma = pair.find(',');
          double px = 0, py = 0;
          // The whole piece must be a number. In "1,2,3" the part after the first comma is "2,3",
          // where parsing stops early, so the point is refused.
          const auto parse = [&](std::string_view v, double& out) {
            const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
            return !v.empty() && ec == std::errc() && p == v.data() + v.size() &&
                   std::isfinite(out) && std::fabs(out) <= kLimits.maxCoordinate;
          };
          if (comma == std::string_view::npos || !parse(pair.substr(0, comma), px) ||
              !parse(pair.substr(comma + 1), py))
            throw BadMap("polygon point " + Quoted(pair.substr(0, 32)) + " is not \"x,y\"");
          if (points.size() == limits.maxPolygonPoints)
            throw BadMap("a polygon with more than " + std::to_string(limits.maxPolygonPoints) +
                         " points");
          // The turn is made in the file's frame, before y changes sign. With a rotation of 90 the
          // point (10, 0) becomes (0, 10), below the origin, and is stored as (0, -0.1).
          const double rx = rotation == 0 ? px : px * c - py * s;
          const double ry = rotation == 0 ? py : px * s + py * c;
          points.push_back(Vec(rx / kPixelsPerUnit, 0.0 - ry / kPixelsPerUnit));
        }
        // A missing or empty points attribute also ends up here, with no points at all.
        if (points.size() < 3) throw BadMap("a polygon with fewer than 3 points");
        collider = Json{{"type", "PolygonCollider2D"}, {"m_Points", std::move(points)}};
      } else {
        // Centred below-right of the object's top-left corner: the collider's world box then runs
        // from the file's bottom edge up, and the building set (which moves the object to that
        // box's minimum and mirrors the offset) reads y + height as the bottom edge.
        collider = Json{
            {"type", "BoxCollider2D"},
            {"m_Size", Vec(width / kPixelsPerUnit, height / kPixelsPerUnit)},
            {"m_Offset", Vec(width / (2 * kPixelsPerUnit), 0.0 - height / (2 * kPixelsPerUnit))}};
      }
      if (++objects > limits.maxObjects)
        throw BadMap("more than " + std::to_string(limits.maxObjects) + " objects");
      Json o{{"name", name}};
      if (Number(object, "visible", 1) == 0) o["active"] = false;
      // x and y are the top-left corner by now, for tile objects too.
      o["components"] = Json::array({Position(x, y), std::move(component), std::move(collider)});
      if (picture) {
        // The picture hangs in a child at the object's centre, so its scale does not touch the
        // object's own Transform. A 64 by 32 picture on a 128 by 32 object sits at (0.64, -0.16)
        // with the scale 2, 1.
        Json at = Position(width / 2, height / 2);
        at["localScale"] = Json::array({width / picture->width, height / picture->height, 1});
        Json renderer{
            {"type", "SpriteRenderer"},
            {"m_Sprite",
             {{"bundle", options.bundle}, {"asset", picture->entry}, {"type", "Sprite"}}}};
        if (pictureGid & kFlipH) renderer["m_FlipX"] = true;
        if (pictureGid & kFlipV) renderer["m_FlipY"] = true;
        o["children"] =
            Json::array({Json{{"name", "sprite"},
                              {"components", Json::array({std::move(at), std::move(renderer)})}}});
      }
      return o;
    } catch (const BadMap& e) {
      // A message that already starts with the layer is passed on as it is, so the place is not
      // named twice.
      if (std::string_view(e.what()).starts_with(layerWhere)) throw;
      throw BadMap(where + ": " + e.what());
    }
  }

  static Json Properties(const pugi::xml_node& object) {
    Json list = Json::array();
    for (const pugi::xml_node p : object.child("properties").children("property")) {
      // The value is either an attribute or the element's own text. It is kept as text whatever
      // its type says; a property without a type is a "string".
      const pugi::xml_attribute value = p.attribute("value");
      if (p.attribute("propertytype") || p.child("properties"))
        throw BadMap("property " + Quoted(p.attribute("name").value()) +
                     " is of a custom class, which is not supported");
      list.push_back(Json{{"name", p.attribute("name").value()},
                          {"type", p.attribute("type") ? p.attribute("type").value() : "string"},
                          {"value", value ? value.value() : p.child_value()}});
    }
    return list;
  }

  void ObjectLayer(const pugi::xml_node& layer) {
    BeginLayer(layer);
    const std::string where = LayerWhere(layer);
    bool first = true;
    for (const pugi::xml_node object : layer.children("object")) {
      // Only one object's tree exists at a time, since its text is appended before the next is
      // built.
      const Json o = Object(object, where);
      out.Next(first);
      out.text += o.dump();
    }
    EndLayer();
  }

  // The layers below `parent` as the children of the object written last.
  void Layers(const pugi::xml_node& parent, int depth) {
    bool first = true;
    for (const pugi::xml_node layer : parent.children()) {
      const std::string_view kind = layer.name();
      if (kind == "imagelayer")
        throw BadMap(LayerWhere(layer) + ": image layers are not supported");
      // Other children, such as tile sets and properties, are skipped before Next, so they leave
      // no stray comma.
      if (kind != "layer" && kind != "objectgroup" && kind != "group") continue;
      out.Next(first);
      if (kind == "layer") {
        TileLayer(layer);
      } else if (kind == "objectgroup") {
        ObjectLayer(layer);
      } else {
        // The map itself is depth 0. With a limit of 2, two nested groups pass and a third is
        // refused, which also bounds the recursion.
        if (depth >= limits.maxGroupDepth)
          throw BadMap(LayerWhere(layer) + " is nested more than " +
                       std::to_string(limits.maxGroupDepth) + " group layers deep");
        BeginLayer(layer);
        // The nested layers land in the children array that BeginLayer has just opened.
        Layers(layer, depth + 1);
        EndLayer();
      }
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Import
// ---------------------------------------------------------------------------------------------
ImportResult Import(std::string_view xml, const ImportOptions& options) {
  // A bad map or lack of memory is reported through result.error instead of an exception.
  ImportResult result;
  const std::string shown = options.shownName.empty() ? options.entry : options.shownName;
  try {
    if (xml.size() > options.limits.maxFileBytes)
      throw BadMap("the file is " + std::to_string(xml.size()) + " bytes, more than the " +
                   std::to_string(options.limits.maxFileBytes) + " a map may have");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed)
      throw BadMap("not valid XML at byte " + std::to_string(parsed.offset) + ": " +
                   parsed.description());
    const pugi::xml_node map = doc.child("map");
    if (!map) throw BadMap("no <map> element");
    const std::string orientation = map.attribute("orientation").value();
    // A map without the attribute is refused as well.
    if (orientation != "orthogonal")
      throw BadMap("orientation " + Quoted(orientation) + " is not supported (only orthogonal)");
    if (Number(map, "infinite", 0) != 0) throw BadMap("infinite maps are not supported");
    Importer im(options);
    // The fallback -1 makes all four sizes required. A map may have no cells, but a tile side is
    // at least 1.
    im.mapWidth = WholeNumber(map, "width", -1, 0, options.limits.maxLayerSide);
    im.mapHeight = WholeNumber(map, "height", -1, 0, options.limits.maxLayerSide);
    im.tileWidth = WholeNumber(map, "tilewidth", -1, 1, kLimits.maxTileSide);
    im.tileHeight = WholeNumber(map, "tileheight", -1, 1, kLimits.maxTileSide);
    for (const pugi::xml_node set : map.children("tileset")) {
      try {
        im.sets.push_back(ReadTileSet(set, options));
      } catch (const BadMap& e) {
        throw BadMap("tile set " +
                     Quoted(set.attribute("name") ? set.attribute("name").value()
                                                  : set.attribute("source").value()) +
                     ": " + e.what());
      }
    }
    // FindTile relies on this order, and sorting has to come before the first lookup because
    // `resolved` keeps pointers into the list.
    std::stable_sort(im.sets.begin(), im.sets.end(),
                     [](const TileSet& a, const TileSet& b) { return a.firstGid < b.firstGid; });

    std::string stem = options.entry;
    if (const auto slash = stem.find_last_of('/'); slash != std::string::npos)
      stem = stem.substr(slash + 1);
    // Only the last extension goes: "maps/town.v2.tmx" gives "town.v2". A name whose only dot is
    // its first character stays whole.
    if (const auto dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0)
      stem = stem.substr(0, dot);
    const double widthPx = im.mapWidth * im.tileWidth, heightPx = im.mapHeight * im.tileHeight;
    // Describes the map's size as an object of type "map" along the bottom edge. A map of 40 by 30
    // cells of 32 pixels gives x 0, y 960, width 1280 and height 0.
    Json extent{{"type", "TmxMapObject"}, {"m_X", 0},        {"m_Y", heightPx},
                {"m_Width", widthPx},     {"m_Height", 0},   {"m_Rotation", 0},
                {"m_Name", stem},         {"m_Type", "map"}, {"m_Properties", Json::array()}};
    try {
      // `t` is the same string that im.out appends to, so the pieces must be written strictly in
      // the order of the template.
      std::string& t = im.out.text;
      t += R"({"qzTemplate":1,"objects":[{"name":)";
      im.out.Text(stem);
      t += R"(,"components":[)";
      im.out.Position(0, 0);
      t += ',' + extent.dump() + R"(],"children":[)";
      im.Layers(map, 0);
      // Closes, in turn, the children, the map's object, the objects list and the template.
      t += "]}]}";
    } catch (const Json::type_error&) {
      // pugixml passes bytes through; content texts must be UTF-8.
      throw BadMap("a name, type or property is not valid UTF-8 text");
    }
    result.tiles = im.tiles;
    result.objects = im.objects;
    result.templateText = std::move(im.out.text);
  } catch (const BadMap& e) {
    // A fresh result, so that a failure carries no counts or text beside the error.
    result = ImportResult{};
    result.error = shown + ": " + e.what();
  } catch (const std::bad_alloc&) {
    result = ImportResult{};
    result.error = shown + ": out of memory while importing";
  }
  return result;
}

}  // namespace qzpack::tmx
