// Fuzzes opening asset containers from bytes and loading every entry as every kind of asset: no
// input may crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  engine::Engine& eng = qzfuzz::TheEngine();
  engine::AssetBundle* bundle =
      engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size), "fuzz");
  if (!bundle) return 0;
  int loads = 0;
  for (const std::string& name : bundle->GetAllAssetNames()) {
    for (engine::AssetType type :
         {engine::AssetType::Any, engine::AssetType::Texture, engine::AssetType::Sprite,
          engine::AssetType::AudioClip, engine::AssetType::Template, engine::AssetType::AudioMixer,
          engine::AssetType::AnimationClip}) {
      bundle->LoadAsset(name, type);
      if (++loads > 64) break;
    }
    if (loads > 64) break;
  }
  bundle->Unload(true);
  eng.Tick(0);
  return 0;
}
