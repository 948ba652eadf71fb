// Fuzzes the map importer: no input may crash, hang or trip a sanitizer, and whatever it imports
// must be a template the engine parses (a broken invariant aborts, which the fuzzer reports). The
// input is a map file, optionally followed by a NUL and the text of its external tile set
// "set.tsx". Smaller limits than the tool's keep one input cheap.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "apps/qzpack/tmx/TmxImport.h"
#include "engine/Registration.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "support/ComponentTypes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Debug::SetConsoleOutput(false);
  engine::RegisterSceneComponentTypes();
  QZ::Framework::RegisterSupportComponentTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view map = input.substr(0, split);
  const std::string tileSet(split == std::string_view::npos ? std::string_view()
                                                            : input.substr(split + 1));
  qzpack::tmx::ImportOptions options;
  options.entry = "set-map.tmx";
  options.bundle = "maps";
  options.readEntry = [&](const std::string& entry) -> std::optional<std::string> {
    if (entry == "set.tsx") return tileSet;
    return std::nullopt;
  };
  options.limits.maxFileBytes = 1 << 20;
  options.limits.maxLayerSide = 256;
  options.limits.maxLayerCells = 1 << 14;
  options.limits.maxTiles = 1 << 15;
  options.limits.maxObjects = 4096;
  options.limits.maxPolygonPoints = 1024;
  const qzpack::tmx::ImportResult r = qzpack::tmx::Import(map, options);
  if (r.ok() == r.templateText.empty()) std::abort();
  if (!r.ok()) {
    if (!r.error.starts_with("set-map.tmx: ")) std::abort();
    return 0;
  }
  std::string error;
  if (!engine::ParseTemplate(r.templateText, error)) {
    std::fprintf(stderr, "imported template does not parse: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}
