// The map importer on its own: every tile encoding gives the same tiles, properties keep file
// order, and bad files give one clear error naming the file and the fault.
#include "apps/qzpack/tmx/TmxImport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/Base64.h"

namespace {

using Json = nlohmann::json;
using qzpack::tmx::Import;
using qzpack::tmx::ImportOptions;
using qzpack::tmx::ImportResult;
using qztest::Base64;

// A 3 x 2 layer with empty cells and a horizontally flipped tile (0x80000000 | 2).
const std::vector<uint32_t> kGids{1, 0, 2, 0x80000002u, 1, 0};

// Tile numbers in a map are firstgid plus the local id, so gid 1 is a.png and gid 2 is sub/b.png,
// while gid 9 asks for local id 8, which this set lacks. The second picture is 64 px tall in a 32
// px cell, so a wrong vertical anchor shows up in the expected positions.
const char* kTileSet = R"(<tileset firstgid="1" name="Set">
  <tile id="0"><image source="a.png" width="32" height="32"/></tile>
  <tile id="1"><image source="sub/b.png" width="32" height="64"/></tile>
 </tileset>)";

// Extra attributes land inside the map's opening tag and the body follows kTileSet, so gids 1 and
// 2 are defined before anything a test adds.
std::string Map(const std::string& body, const std::string& attributes = "") {
  return R"(<?xml version="1.0"?><map version="1.10" orientation="orthogonal" width="3" height="2" )"
         R"(tilewidth="32" tileheight="32" )" +
         attributes + ">" + kTileSet + body + "</map>";
}

// The size is fixed at 3 x 2, so well-formed data holds 6 tiles, or 24 bytes in binary form. With
// no data attributes the tiles are given as <tile> elements.
std::string Layer(const std::string& dataAttributes, const std::string& data) {
  return R"(<layer id="1" name="db" width="3" height="2"><data )" + dataAttributes + ">" + data +
         "</data></layer>";
}

// Shifting, rather than copying memory, gives the same bytes on any host: 0x80000002 becomes 02 00
// 00 80.
std::vector<uint8_t> LittleEndian(const std::vector<uint32_t>& gids) {
  std::vector<uint8_t> out;
  for (uint32_t g : gids)
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(g >> shift));
  return out;
}

// Compresses in one call. Adding 16 to the window bits makes zlib write a gzip header and trailer
// instead of its own, so one helper serves both compression cases.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in, bool gzip) {
  z_stream z{};
  EXPECT_EQ(
      deflateInit2(&z, 9, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
      Z_OK);
  // The bound depends on the settings given to deflateInit2, so it is asked for after that call.
  // The buffer must take the whole result, because the single Z_FINISH call below has to reach the
  // end of the stream.
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
  // zlib declares its input pointer without const by default, though deflate only reads through
  // it.
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // avail_out now counts the unused bytes, so this trims the buffer to what was written. It has to
  // be read before the stream is torn down.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// The entry name decides two things the tests rely on: errors start with "Maps/Bad.tmx: ", and
// relative paths resolve against Maps, so "a.png" becomes "Maps/a.png". With no reader given, an
// external tile set is reported as a file that does not exist.
ImportResult ImportText(
    const std::string& xml,
    std::function<std::optional<std::string>(const std::string&)> read = nullptr) {
  ImportOptions options;
  options.entry = "Maps/Bad.tmx";
  options.bundle = "maps";
  options.readEntry = std::move(read);
  return Import(xml, options);
}

// Returns the first child of that name, or null. The pointer leads into the object passed in, so
// that document must outlive it. The object must have a "children" key, since operator[] on a
// const Json does not add one.
const Json* Child(const Json& object, const std::string& name) {
  for (const Json& c : object["children"])
    if (c["name"] == name) return &c;
  return nullptr;
}

// What the tiles of layer "db" became: name, sprite entry, position, flips, per tile.
std::vector<std::string> TilesOf(const ImportResult& r) {
  // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
  // here and the next line leaves by hand before the empty template text would be parsed.
  EXPECT_TRUE(r.ok()) << r.error;
  if (!r.ok()) return {};
  const Json t = Json::parse(r.templateText);
  const Json* db = Child(t["objects"][0], "db");
  EXPECT_NE(db, nullptr);
  std::vector<std::string> tiles;
  // dump writes keys in sorted order without spacing, so two tiles are equal as text exactly when
  // their content and number forms agree.
  for (const Json& tile : (*db)["children"]) tiles.push_back(tile.dump());
  return tiles;
}

TEST(TmxImport, EveryTileEncodingGivesTheSameTiles) {
  const std::vector<uint8_t> raw = LittleEndian(kGids);
  std::string xmlTiles;
  for (uint32_t g : kGids) xmlTiles += "<tile gid=\"" + std::to_string(g) + "\"/>";
  // The same six gids written five ways. The flipped tile appears in CSV as 2147483650, which is
  // 0x80000002 in decimal, and the line breaks and spaces in the CSV and plain base64 data must be
  // ignored by the importer.
  struct Case {
    const char* name;
    std::string layer;
  } cases[] = {
      {"xml", Layer("", xmlTiles)},
      {"csv", Layer(R"(encoding="csv")", "\n1,0,2,\n2147483650,1,0\n")},
      {"base64", Layer(R"(encoding="base64")", "\n   " + Base64(raw) + "\n  ")},
      {"zlib", Layer(R"(encoding="base64" compression="zlib")", Base64(Deflate(raw, false)))},
      {"gzip", Layer(R"(encoding="base64" compression="gzip")", Base64(Deflate(raw, true)))},
  };
  // The CSV case serves as the reference for the others. Six cells less two empty ones leave four
  // tiles, in row order: (0,0), (2,0), (0,1), (1,1), so expected[2] is column 0, row 1.
  const std::vector<std::string> expected = TilesOf(ImportText(Map(cases[1].layer)));
  ASSERT_EQ(expected.size(), 4u);
  // The CSV reading, checked once by hand: the flipped tall tile at column 0, row 1 sits with its
  // bottom on the cell's bottom (y 64 px), its centre 32 px above; sprites come from the bundle.
  EXPECT_EQ(Json::parse(expected[2]), Json::parse(R"({"name":"tile_0_1","components":[
              {"type":"Transform","localPosition":[0.16,-0.32,0]},
              {"type":"SpriteRenderer","m_Sprite":{"bundle":"maps","asset":"Maps/sub/b.png",
               "type":"Sprite"},"m_SortingOrder":0,"m_FlipX":true}]})"));
  for (const Case& c : cases) EXPECT_EQ(TilesOf(ImportText(Map(c.layer))), expected) << c.name;
}

// The name "z" comes twice with "a" between, so sorting, merging or overwriting by name would each
// break the expected list. A property without a type reads as a string, and one without a value
// attribute takes its element text, line break included.
TEST(TmxImport, PropertiesKeepFileOrderAndRepeats) {
  const std::string xml = Map(R"(<objectgroup name="object">
    <object id="7" name="Gate" type="door" x="10" y="20" width="30" height="40" rotation="15">
     <properties>
      <property name="z" value="last letter"/>
      <property name="a" type="int" value="1"/>
      <property name="z" type="bool" value="true"/>
      <property name="note">two
lines</property>
     </properties>
    </object></objectgroup>)");
  const ImportResult r = ImportText(xml);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.objects, 1u);
  // The parsed document is a temporary that dies at the end of this statement, so gate has to be a
  // copy and not a reference into it.
  const Json gate = (*Child(*Child(Json::parse(r.templateText)["objects"][0], "object"), "Gate"));
  const Json& component = gate["components"][1];
  EXPECT_EQ(component["type"], "TmxMapObject");
  // Property values stay text whatever their type says ("1", "true"), unlike the object's own id
  // and rotation below, which are numbers.
  EXPECT_EQ(component["m_Properties"], Json::parse(R"([
      {"name":"z","type":"string","value":"last letter"},
      {"name":"a","type":"int","value":"1"},
      {"name":"z","type":"bool","value":"true"},
      {"name":"note","type":"string","value":"two\nlines"}])"));
  EXPECT_EQ(component["m_Id"], 7);
  EXPECT_EQ(component["m_Type"], "door");
  EXPECT_EQ(component["m_Rotation"], 15.0);
}

TEST(TmxImport, BadFilesNameTheFileAndTheFault) {
  // A valid layer, so that the infinite attribute is the only fault in the map that uses it.
  const std::string csv = Layer(R"(encoding="csv")", "1,0,2,2,1,0");
  std::string deep = R"(<objectgroup name="object"/>)";
  // Seventeen groups, one more than the 16 allowed.
  for (int i = 0; i < 17; ++i) deep = "<group name=\"g\">" + deep + "</group>";
  const auto object = [](const std::string& inside, const std::string& attributes = "") {
    return R"(<objectgroup name="object"><object id="3" name="Well" x="1" y="2" )" + attributes +
           ">" + inside + "</object></objectgroup>";
  };
  // Each map has one fault, and reason is the part of the message that must appear. Some numbers:
  // 4096 x 4096 is 16777216 cells, though each side alone is within its limit; three gids make 12
  // bytes where 24 are needed; 536870914 is 0x20000002, tile 2 with a rotation flag; 1e400
  // overflows a double, while 1e12 is a proper number that is too large. The gzip case packs a
  // mebibyte of zeros, which must be refused once it passes 24 bytes.
  struct Case {
    std::string xml, reason;
  } cases[] = {
      {"<map><layer>", "not valid XML at byte"},
      {"<tileset/>", "no <map> element"},
      {R"(<map orientation="isometric" width="3" height="2" tilewidth="32" tileheight="32"/>)",
       "orientation \"isometric\" is not supported (only orthogonal)"},
      {Map(csv, R"(infinite="1")"), "infinite maps are not supported"},
      {R"(<map orientation="orthogonal" width="100000" height="2" tilewidth="32" tileheight="32"/>)",
       "<map> width=\"100000\" must be a whole number from 0 to 4096"},
      {R"(<map orientation="orthogonal" width="4" height="2" tileheight="32"/>)",
       "<map> has no tilewidth"},
      {Map(R"(<layer name="db" width="4096" height="4096"><data encoding="csv"/></layer>)"),
       "layer \"db\" has 16777216 cells, more than the 4194304"},
      {Map(deep), "is nested more than 16 group layers deep"},
      {Map(Layer(R"(encoding="csv")", "1,0,9,2,1,0")),
       "layer \"db\" at column 2, row 0: tile 9 is in no tile set (tile set \"Set\" has no tile "
       "8)"},
      {Map(Layer(R"(encoding="csv")", "1,0,x,2,1,0")), "CSV tile data holds \"x\""},
      {Map(Layer(R"(encoding="csv")", "1,0,2,2,1")), "tile data has 5 tiles, its size needs 6"},
      {Map(Layer(R"(encoding="hex")", "00")), "unknown tile data encoding \"hex\""},
      {Map(Layer("", R"(<tile gid="-2"/>)")), "<tile> gid=\"-2\" is not a tile number"},
      {Map(Layer(R"(encoding="base64" compression="zstd")", "AAAA")),
       "unknown tile data compression \"zstd\""},
      {Map(Layer(R"(encoding="base64")", Base64(LittleEndian({1, 2, 3})))),
       "base64 tile data holds 12 bytes, the layer needs 24"},
      {Map(Layer(R"(encoding="base64")", "AA*A")), "tile data is not valid base64"},
      {Map(Layer(R"(encoding="base64" compression="zlib")", Base64({1, 2, 3, 4}))),
       "tile data is not valid zlib data"},
      {Map(Layer(R"(encoding="base64" compression="gzip")",
                 Base64(Deflate(std::vector<uint8_t>(1 << 20), true)))),
       "tile data holds more than 24 bytes after gzip decompression"},
      {Map(Layer(R"(encoding="csv")", "1,0,2,536870914,1,0")), "rotated tiles are not supported"},
      {Map(R"(<tileset firstgid="10" name="Sheet"><image source="s.png"/></tileset>)"),
       "tile set \"Sheet\": tile set \"Sheet\" is cut from one image"},
      {Map(R"(<tileset firstgid="10" source="gone.tsx"/>)"),
       "the tile set file \"Maps/gone.tsx\" does not exist"},
      {Map(R"(<tileset firstgid="10" name="Out"><tile id="0"><image source="../../x.png" width="1" height="1"/></tile></tileset>)"),
       "\"../../x.png\" lies outside the bundle folder"},
      {Map(object("<ellipse/>")), "object \"Well\" (id 3): <ellipse> objects are not supported"},
      {Map(object(R"(<polygon points="0,0 5,5"/>)")), "a polygon with fewer than 3 points"},
      {Map(object(R"(<polygon points="0,0 5,five 1,1"/>)")), "polygon point \"5,five\""},
      {Map(object("", R"(width="-3")")), "a negative width or height"},
      {Map(object("", R"(gid="9")")), "(id 3): its picture: tile 9 is in no tile set"},
      {Map(R"(<objectgroup name="object"><object id="3" x="1e400"/></objectgroup>)"),
       "<object> x=\"1e400\" is not a number"},
      {Map(R"(<objectgroup name="object"><object id="3" x="1e12"/></objectgroup>)"),
       "<object> x=\"1e12\" is out of range"},
      {Map(R"(<imagelayer name="sky"/>)"), "imagelayer \"sky\": image layers are not supported"},
      {Map(R"(<objectgroup name="object" offsetx="5"/>)"), "has a layer offset"},
      {Map("<objectgroup name=\"ob\xB4\"/>"), "a name, type or property is not valid UTF-8 text"},
  };
  for (const Case& c : cases) {
    const ImportResult r = ImportText(c.xml);
    EXPECT_FALSE(r.ok()) << c.reason;
    // A failed import must hand back no partial template, only the error.
    EXPECT_TRUE(r.templateText.empty());
    EXPECT_TRUE(r.error.starts_with("Maps/Bad.tmx: ")) << r.error;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error << "\n  wanted: " << c.reason;
  }
}

TEST(TmxImport, TileObjectsStandOnTheirBottomLeftCorner) {
  // Tile 2 (32 x 64 px) shown at 64 x 128 px, flipped, its bottom-left corner at (10, 200): a
  // rectangle with its top-left corner at (10, 72), and the picture centred in it.
  const ImportResult r = ImportText(Map(R"(<objectgroup name="object">
    <object id="4" name="Tower" gid="2147483650" x="10" y="200" width="64" height="128"/>
    </objectgroup>)"));
  ASSERT_TRUE(r.ok()) << r.error;
  const Json tower = *Child(*Child(Json::parse(r.templateText)["objects"][0], "object"), "Tower");
  // The scale is shown size over picture size, 64 / 32 and 128 / 64, both 2. The box is 64 x 128
  // px over 100, and its offset is half of that with y negated, the same point as the picture's
  // centre. m_Y keeps the file's downward 72 px, while localPosition holds -0.72.
  EXPECT_EQ(tower, Json::parse(R"({"name":"Tower","components":[
      {"type":"Transform","localPosition":[0.1,-0.72,0]},
      {"type":"TmxMapObject","m_Id":4,"m_X":10.0,"m_Y":72.0,"m_Width":64.0,"m_Height":128.0,
       "m_Rotation":0.0,"m_Name":"Tower","m_Type":"","m_Properties":[]},
      {"type":"BoxCollider2D","m_Size":[0.64,1.28],"m_Offset":[0.32,-0.64]}],
    "children":[{"name":"sprite","components":[
      {"type":"Transform","localPosition":[0.32,-0.64,0],"localScale":[2.0,2.0,1]},
      {"type":"SpriteRenderer","m_Sprite":{"bundle":"maps","asset":"Maps/sub/b.png","type":"Sprite"},
       "m_FlipX":true}]}]})"));
}

TEST(TmxImport, ExternalTileSetsAreReadRelativeToTheMap) {
  // Records each entry the importer asks for, so the test can check the resolved names and that
  // each file is read once.
  std::vector<std::string> asked;
  const auto read = [&](const std::string& entry) -> std::optional<std::string> {
    asked.push_back(entry);
    if (entry == "Maps/sets/Set.tsx")
      return R"(<tileset name="Set"><tile id="0"><image source="../a.png" width="32" height="32"/></tile></tileset>)";
    if (entry == "Maps/sets/Broken.tsx") return "<tileset";
    return std::nullopt;
  };
  // Gid 11 less firstgid 11 is local tile 0 of the external set, and it is the only filled cell,
  // hence one tile.
  const std::string layer = Layer(R"(encoding="csv")", "0,0,0,0,0,11");
  const ImportResult r =
      ImportText(Map(R"(<tileset firstgid="11" source="sets/Set.tsx"/>)" + layer), read);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.tiles, 1u);
  // The image path "../a.png" is resolved from the tile set's folder, Maps/sets, not from the
  // map's, which gives Maps/a.png.
  EXPECT_NE(r.templateText.find(R"("asset":"Maps/a.png")"), std::string::npos);
  const ImportResult broken =
      ImportText(Map(R"(<tileset firstgid="11" source="sets/Broken.tsx"/>)"), read);
  EXPECT_NE(broken.error.find("the tile set file \"Maps/sets/Broken.tsx\" is not valid XML"),
            std::string::npos)
      << broken.error;
  EXPECT_EQ(asked, (std::vector<std::string>{"Maps/sets/Set.tsx", "Maps/sets/Broken.tsx"}));
}

}  // namespace
