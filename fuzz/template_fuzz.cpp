// Fuzzes the template reader: parsing any bytes, and instantiating whatever parses, must never
// crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  engine::Engine& eng = qzfuzz::TheEngine();
  std::string error;
  auto parsed =
      engine::ParseTemplate(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!parsed) return 0;
  if (parsed->objects.size() > 2000) return 0;  // keep one input cheap
  for (engine::GameObject* root : engine::InstantiateAll(*parsed)) engine::DestroyImmediate(root);
  eng.Tick(0);
  return 0;
}
