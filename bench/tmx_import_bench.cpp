// The map importer's speed: a 200 x 200 tile map (every cell filled, base64 + zlib, as the editor
// writes it by default) with 1,000 objects (rectangles with properties and polygons), imported
// into template text. Printed as rates: tiles/s and objects/s.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apps/qzpack/tmx/TmxImport.h"
#include "bench/BenchRatios.h"
#include "tests/fixtures/Base64.h"

namespace {

// MakeMap's XML repeats this side as the literal 200 in the width and height of both the map and
// the layer, so a change here has to be made there too.
constexpr int kSide = 200;
constexpr int kObjects = 1000;
constexpr int kTileKinds = 16;

using qztest::Base64;

std::string MakeMap() {
  std::vector<uint8_t> raw;
  for (int i = 0; i < kSide * kSide; ++i) {
    // The modulo plus 1 keeps ids in 1 to 16; 0 would mean an empty cell. The i / kSide term moves
    // the pattern on by one per row: cell 0 gets 1, cell 1 gets 8, and cell 200, the start of the
    // second row, gets 1 + 1401 % 16 = 10.
    const uint32_t gid = 1 + static_cast<uint32_t>((i * 7 + i / kSide) % kTileKinds);
    // TMX stores each id as four little-endian bytes, written out by shifts so the host's byte
    // order doesn't matter: 10 becomes 0A 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) raw.push_back(static_cast<uint8_t>(gid >> shift));
  }
  // size goes into compress2 as the buffer's capacity and comes back as the compressed length, so
  // the resize must follow it, or Base64 would encode the unused tail as well.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(size);

  std::string xml =
      R"(<?xml version="1.0"?><map version="1.10" orientation="orthogonal" width="200" )"
      R"(height="200" tilewidth="64" tileheight="32" infinite="0">)";
  xml += R"(<tileset firstgid="1" name="Ground">)";
  // Local ids 0 to 15 plus the tileset's firstgid of 1 cover exactly the ids used by the cells.
  for (int t = 0; t < kTileKinds; ++t)
    xml += "<tile id=\"" + std::to_string(t) + "\"><image source=\"tiles/t" + std::to_string(t) +
           ".png\" width=\"64\" height=\"32\"/></tile>";
  xml += "</tileset>";
  xml +=
      R"(<layer id="1" name="db" width="200" height="200"><data encoding="base64" compression="zlib">)" +
      Base64(packed) + "</data></layer>";
  xml += R"(<objectgroup id="2" name="object">)";
  // Ids run from 1 to 500 here and from 501 to 1000 in the polygon group, so none repeats. The
  // modulos keep positions below 200 * 64 by 200 * 32 pixels: i = 499 gives y = 6487 % 6400 = 87.
  for (int i = 0; i < kObjects / 2; ++i)
    xml += "<object id=\"" + std::to_string(i + 1) + "\" name=\"b" + std::to_string(i) +
           "\" type=\"building\" x=\"" + std::to_string(i * 25 % 12800) + "\" y=\"" +
           std::to_string(i * 13 % 6400) +
           "\" width=\"128\" height=\"96\"><properties><property name=\"id\" type=\"int\" "
           "value=\"" +
           std::to_string(i) +
           "\"/><property name=\"label\" value=\"House\"/><property name=\"level\" value=\"2\"/>"
           "</properties></object>";
  xml += R"(</objectgroup><objectgroup id="3" name="mesh">)";
  for (int i = 0; i < kObjects / 2; ++i)
    xml += "<object id=\"" + std::to_string(kObjects / 2 + i + 1) + "\" x=\"" +
           std::to_string(i * 31 % 12800) + "\" y=\"" + std::to_string(i * 17 % 6400) +
           "\"><properties><property name=\"mask\" value=\"" + std::to_string(i % 2) +
           "\"/></properties><polygon points=\"0,0 120,0 160,40 120,80 0,80 -40,40\"/></object>";
  xml += "</objectgroup></map>";
  return xml;
}

// Built on the first call, which main makes before the benchmarks run, so the timed loop doesn't
// pay for generation.
const std::string& Map() {
  static const std::string map = MakeMap();
  return map;
}

qzpack::tmx::ImportOptions Options() {
  qzpack::tmx::ImportOptions options;
  options.entry = "Maps/World.tmx";
  options.bundle = "maps";
  return options;
}

void BM_ImportMap(benchmark::State& state) {
  const qzpack::tmx::ImportOptions options = Options();
  std::size_t tiles = 0, objects = 0;
  for (auto _ : state) {
    const qzpack::tmx::ImportResult r = qzpack::tmx::Import(Map(), options);
    if (!r.ok()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    tiles += r.tiles;
    objects += r.objects;
    benchmark::DoNotOptimize(r.templateText.data());
  }
  // The totals cover all iterations; kIsRate divides them by the elapsed time.
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kIsRate);
  state.counters["objects/s"] =
      benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportMap)->Unit(benchmark::kMillisecond)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  // One import takes tens of milliseconds: fewer repetitions than the shared default suffice.
  std::vector<char*> args{argv[0]};
  // A writable array, since argv entries are char* and a string literal can't be one.
  static char repetitions[] = "--benchmark_repetitions=10";
  args.push_back(repetitions);
  args.insert(args.end(), argv + 1, argv + argc);
  // Import stops the program here unless all 40,000 tiles and 1,000 objects arrive, as rates from
  // a partial import would mislead.
  const qzpack::tmx::ImportResult check = qzpack::tmx::Import(Map(), Options());
  if (!check.ok() || check.tiles != kSide * kSide || check.objects != kObjects) {
    std::fprintf(stderr, "tmx_import_bench: the map did not import whole: %s\n",
                 check.error.c_str());
    return 1;
  }
  std::printf("map: %zu bytes of XML, %zu tiles, %zu objects, %zu bytes of template\n",
              Map().size(), check.tiles, check.objects, check.templateText.size());
  return qzbench::RunWithRatios(static_cast<int>(args.size()), args.data(), {});
}
