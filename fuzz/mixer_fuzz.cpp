// Fuzzes the mixer reader: parsing any bytes, and building and driving a mixer from whatever
// parses, must never crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/audio/AudioMixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string error;
  auto parsed =
      engine::ParseAudioMixer(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!parsed) return 0;
  engine::AudioMixer mixer("fuzz", parsed);
  for (const std::string& name : mixer.exposedParameterNames()) {
    mixer.SetFloat(name, -200);
    mixer.ClearFloat(name);
  }
  for (engine::AudioMixerGroup* g : mixer.FindMatchingGroups(mixer.master()->path()))
    if (!(g->effectiveGain() >= 0) || !(g->effectivePitch() > 0)) __builtin_trap();
  return 0;
}
