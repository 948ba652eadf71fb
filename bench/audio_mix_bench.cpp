// The software mixer against a plain loop: 32 looping stereo voices of decoded 44.1 kHz PCM at
// pitches other than 1, mixed into 48 kHz stereo, 1024 frames a call.
// - BM_AudioSystemMix: the engine's path (AudioSystem::Advance over 32 AudioSources in a mixer
//   group, into an output that keeps the mix).
// - BM_PlainLoop: the same voices, one loop per voice that interpolates and adds each frame, with
//   the wrap test inside.
// Both sides must produce the same mix before anything is timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchRatios.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "../tests/fixtures/Tone.h"

namespace {

constexpr int kVoices = 32;
constexpr int kFrames = 1024;

// Holds only the latest block: each Write replaces the previous one, so a comparison has to read
// it before the next Advance.
class KeepOutput final : public engine::AudioOutput {
 public:
  void Write(const float* stereo, int frames) override { last.assign(stereo, stereo + 2 * frames); }
  std::vector<float> last;
};

// The plain loop's own state for one voice. The position and step count source frames, not output
// frames, and the position carries over from one block to the next.
struct Voice {
  std::shared_ptr<const engine::Pcm> pcm;
  double position = 0;
  double step = 0;
  float gain = 0;
};

struct World {
  std::unique_ptr<engine::Engine> engine;
  std::vector<std::unique_ptr<engine::AudioClip>> clips;
  std::unique_ptr<engine::AudioMixer> mixer;
  // Not owned: the object itself is handed to AudioSystem, and this pointer only reads the mix
  // back.
  KeepOutput* output = nullptr;
  std::vector<Voice> plain;
  std::vector<float> plainOut;
};
// Benchmark functions receive nothing but their State, so they reach the world through this
// pointer. It must be set before the benchmarks run.
World* g_world = nullptr;

// Renders one block by linear interpolation, voice by voice, into a buffer cleared first because
// every voice adds to it. A clip needs at least one frame.
void PlainMix(World& w) {
  std::fill(w.plainOut.begin(), w.plainOut.end(), 0.0f);
  for (Voice& v : w.plain) {
    const float* s = v.pcm->samples.data();
    const auto length = static_cast<double>(v.pcm->frames);
    double pos = v.position;
    for (int i = 0; i < kFrames; ++i) {
      const auto index = static_cast<int64_t>(pos);
      const auto frac = static_cast<float>(pos - static_cast<double>(index));
      // The last frame interpolates towards the first, so the loop has no jump: with 100 frames
      // and position 99.25, index is 99, next is 0 and frac is 0.25.
      const int64_t next = index + 1 < v.pcm->frames ? index + 1 : 0;
      w.plainOut[2 * i] += v.gain * (s[2 * index] + (s[2 * next] - s[2 * index]) * frac);
      w.plainOut[2 * i + 1] +=
          v.gain * (s[2 * index + 1] + (s[2 * next + 1] - s[2 * index + 1]) * frac);
      pos += v.step;
      // Subtracting the length keeps the fractional part. Once is enough while the step is shorter
      // than the clip; here it stays near 1.
      if (pos >= length) pos -= length;
    }
    v.position = pos;
  }
}

void MakeWorld(World& w) {
  w.engine = std::make_unique<engine::Engine>();
  w.engine->LoadFirstScene();
  std::string error;
  w.mixer = std::make_unique<engine::AudioMixer>(
      "Mixer", engine::ParseAudioMixer(
                   R"({"master": {"children": [{"name": "SFX", "volume": -6}]}})", error));
  engine::AudioMixerGroup* group = w.mixer->FindMatchingGroups("Master/SFX").front();
  auto keep = std::make_unique<KeepOutput>();
  w.output = keep.get();
  engine::AudioSystem::AddOutput(std::move(keep));
  for (int i = 0; i < kVoices; ++i) {
    w.clips.push_back(qztest::ToneClip(88200, 44100, 220 + 30 * i, 0.02, 2));
    auto* source = engine::GameObject::Create("v")->AddComponent<engine::AudioSource>();
    source->set_playOnAwake(false);
    source->set_clip(w.clips.back().get());
    source->set_loop(true);
    // Runs from 0.8 to 1.203 and skips 1 itself (0.995 at i = 15, 1.008 at i = 16), so every voice
    // has to interpolate.
    source->set_pitch(0.8f + 0.013f * static_cast<float>(i));
    source->set_volume(0.9f);
    source->set_outputAudioMixerGroup(group);
    source->Play();
    Voice v;
    v.pcm = engine::AudioSystem::Decoded(w.clips.back()->data());
    // Source frames per output frame: at 48 kHz, pitch 0.8 gives 44100 / 48000 * 0.8 = 0.735.
    v.step = 44100.0 / engine::AudioSystem::kSampleRate * source->pitch();
    // Source volume and group gain are folded into one factor, read once here; a later change to
    // either would not reach the plain loop.
    v.gain = 0.9f * group->effectiveGain();
    w.plain.push_back(v);
  }
  w.plainOut.assign(2 * kFrames, 0.0f);
}

// One call renders exactly kFrames: the carry stays below one frame.
constexpr double kSeconds = static_cast<double>(kFrames) / engine::AudioSystem::kSampleRate;

// Renders one block on each side and compares them sample by sample, with a small tolerance for
// float rounding. Both sides must be at the same position, so this has to come before the
// benchmarks, which advance each side separately.
bool SidesAgree(World& w) {
  engine::AudioSystem::Advance(kSeconds);
  PlainMix(w);
  if (w.output->last.size() != w.plainOut.size()) return false;
  for (std::size_t i = 0; i < w.plainOut.size(); ++i)
    if (std::abs(w.output->last[i] - w.plainOut[i]) > 1e-4f) return false;
  return true;
}

void BM_AudioSystemMix(benchmark::State& state) {
  for (auto _ : state) {
    engine::AudioSystem::Advance(kSeconds);
    benchmark::DoNotOptimize(g_world->output->last.data());
  }
}
BENCHMARK(BM_AudioSystemMix)->Apply(qzbench::Timed);

void BM_PlainLoop(benchmark::State& state) {
  for (auto _ : state) {
    PlainMix(*g_world);
    benchmark::DoNotOptimize(g_world->plainOut.data());
  }
}
BENCHMARK(BM_PlainLoop)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  World world;
  MakeWorld(world);
  g_world = &world;
  if (!SidesAgree(world)) {
    std::fprintf(stderr, "audio_mix_bench: the mixer and the plain loop disagree\n");
    return 1;
  }
  return qzbench::RunWithRatios(argc, argv,
                                {{"audio_mix_32_voices_vs_plain_loop", 1.5,
                                  qzbench::TimeRatio("BM_AudioSystemMix", "BM_PlainLoop")}});
}
