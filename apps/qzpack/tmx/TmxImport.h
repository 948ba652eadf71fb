#pragma once
// The map importer: an orthogonal TMX map file -> the template text the engine loads for it
// (docs/content-format.md, "Maps (.tmx)").
//
// - Reads tile layers in every encoding the editor writes (XML tiles, CSV, base64, base64 with
//   zlib or gzip), object layers (rectangles, polygons and tile objects with their custom
//   properties, in file order), group layers, and tile sets made of one image per tile, inline or in an external .tsx
//   file. A tile set cut from one image is refused: a container entry is one whole picture.
// - The template: a root named after the file (carrying the map's extent as a TmxMapObject of type
//   "map"), then one child per layer in file order, named as the layer. Tiles become children with a
//   SpriteRenderer (the sprite's centre where the editor draws the tile, 100 pixels per unit,
//   sorting order = the tile layer's index among the tile layers); objects become children at
//   (x / 100, -y / 100) with a TmxMapObject and a PolygonCollider2D or a BoxCollider2D.
// - Never throws for bad input: the result's error names the file and what is wrong. Sizes are
//   capped (kLimits) so that a hostile file cannot make the tool allocate without bound.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qzpack::tmx {

// What one map may hold; the coordinate range and the tile size are always kLimits'.
struct Limits {
  std::size_t maxFileBytes = 64u << 20;
  int maxLayerSide = 4096;               // tiles per layer side
  std::size_t maxLayerCells = 1u << 22;  // tiles per layer
  std::size_t maxTiles = 1u << 23;       // non-empty tiles of the whole map
  std::size_t maxObjects = 1u << 20;
  std::size_t maxPolygonPoints = 1u << 16;
  int maxTileSide = 1 << 14;   // pixels
  int maxGroupDepth = 16;      // group layers inside group layers
  double maxCoordinate = 1e8;  // pixels, any object value
};
inline constexpr Limits kLimits{};

struct ImportOptions {
  // The file's path inside its bundle folder ("Maps/Town.tmx"): images and .tsx files are found
  // relative to it and must lie inside the bundle folder.
  std::string entry;
  // How the file is named in errors (default: `entry`).
  std::string shownName;
  // The container the template's sprites come from ("maps").
  std::string bundle;
  // Reads another file of the bundle folder by its path there (an external tile set); nullopt when
  // there is no such file. Unset: external tile sets are an error.
  std::function<std::optional<std::string>(const std::string& entry)> readEntry;
  // What a map may hold (the fuzz target sets smaller ones).
  Limits limits = kLimits;
};

struct ImportResult {
  std::string templateText;  // empty on failure
  std::string error;         // "<file>: <reason>" on failure
  std::size_t tiles = 0;     // non-empty tiles imported
  std::size_t objects = 0;   // map objects imported
  bool ok() const { return error.empty(); }
};

ImportResult Import(std::string_view xml, const ImportOptions& options);

}  // namespace qzpack::tmx
