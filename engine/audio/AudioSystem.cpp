#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Sdl.h"

namespace engine {

namespace {
// Decoded samples live as long as their clip data (the asset or a voice still holding it).
struct CachedPcm {
  std::weak_ptr<const AudioData> data;
  std::shared_ptr<const Pcm> pcm;
};

struct State {
  std::vector<AudioSource*> sources;
  std::vector<std::unique_ptr<AudioOutput>> outputs;
  std::unordered_map<const AudioData*, CachedPcm> decoded;
  std::vector<float> buffer;
  double carry = 0;  // output frames owed from earlier frames (below one)
  int64_t rendered = 0;
};
State& state() { return EngineOwned<State>(); }

constexpr int kChunkFrames = 1024;

void FrameHook() {
  if (!Engine::exists()) return;
  AudioSystem::Advance(Time::unscaledDeltaTime());
}

[[maybe_unused]] const bool g_hookRegistered =
    (Engine::RegisterFrameHook(Engine::FramePhase::EndOfFrame, &FrameHook), true);

// ---------------------------------------------------------------------------------------------
// [SECTION] Outputs
// ---------------------------------------------------------------------------------------------
class DeviceOutput final : public AudioOutput {
 public:
  DeviceOutput(SdlLibrary::Handle sdl, SDL_AudioDeviceID device)
      : sdl_(std::move(sdl)), device_(device) {
    SDL_PauseAudioDevice(device_, 0);
  }
  ~DeviceOutput() override { SDL_CloseAudioDevice(device_); }
  void Write(const float* stereo, int frames) override {
    const auto bytes = static_cast<uint32_t>(frames) * 2 * sizeof(float);
    const auto limit =
        static_cast<uint32_t>(AudioSystem::kMaxQueuedSeconds * AudioSystem::kSampleRate) * 2 *
        sizeof(float);
    if (SDL_GetQueuedAudioSize(device_) + bytes > limit) return;
    SDL_QueueAudio(device_, stereo, bytes);
  }

 private:
  SdlLibrary::Handle sdl_;  // declared first: the device closes before SDL's audio stops
  SDL_AudioDeviceID device_;
};

class CaptureOutput final : public AudioOutput {
 public:
  explicit CaptureOutput(SNDFILE* file) : file_(file) {}
  ~CaptureOutput() override { sf_close(file_); }
  void Write(const float* stereo, int frames) override { sf_writef_float(file_, stereo, frames); }

 private:
  SNDFILE* file_;
};
}  // namespace

std::unique_ptr<AudioOutput> AudioSystem::OpenDevice(std::string& error) {
  SdlLibrary::Handle sdl = SdlLibrary::Acquire(SDL_INIT_AUDIO, &error);
  if (!sdl) return nullptr;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to what the device takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<DeviceOutput>(std::move(sdl), device);
}

std::unique_ptr<AudioOutput> AudioSystem::OpenCapture(const std::string& path, std::string& error) {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  // A mix louder than full scale clips instead of wrapping around.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return std::make_unique<CaptureOutput>(file);
}

void AudioSystem::AddOutput(std::unique_ptr<AudioOutput> output) {
  if (output) state().outputs.push_back(std::move(output));
}

void AudioSystem::ClearOutputs() { state().outputs.clear(); }

int AudioSystem::outputCount() { return static_cast<int>(state().outputs.size()); }

void AudioSystem::Advance(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  State& s = state();
  const double owed = s.carry + seconds * kSampleRate;
  auto frames = static_cast<int64_t>(owed);
  s.carry = owed - static_cast<double>(frames);
  const bool mix = !s.outputs.empty();
  while (frames > 0) {
    const int chunk = static_cast<int>(std::min<int64_t>(frames, mix ? kChunkFrames : 1 << 30));
    RenderChunk(chunk, mix);
    frames -= chunk;
  }
}

int64_t AudioSystem::framesRendered() { return state().rendered; }

std::shared_ptr<const Pcm> AudioSystem::Decoded(const std::shared_ptr<const AudioData>& data) {
  if (!data) return nullptr;
  State& s = state();
  if (auto it = s.decoded.find(data.get()); it != s.decoded.end()) {
    if (it->second.data.lock() == data) return it->second.pcm;
    s.decoded.erase(it);  // the address of data that has gone, now reused
  }
  std::erase_if(s.decoded, [](const auto& entry) { return entry.second.data.expired(); });
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = data->channels;
  pcm->frequency = data->frequency;
  pcm->samples.assign(static_cast<std::size_t>((data->frames + 1) * data->channels), 0.0f);
  pcm->frames = data->Decode(0, data->frames, pcm->samples.data());
  if (pcm->frames <= 0) {
    Debug::LogWarning("AudioSystem: a clip of " + std::to_string(data->frames) +
                      " frames could not be decoded");
    s.decoded[data.get()] = {data, nullptr};  // warned once: not tried again
    return nullptr;
  }
  // A short read leaves zeros behind; the guard frame after the last read stays zero.
  std::fill(pcm->samples.begin() + static_cast<std::ptrdiff_t>(pcm->frames * pcm->channels),
            pcm->samples.end(), 0.0f);
  std::shared_ptr<const Pcm> shared = std::move(pcm);
  s.decoded[data.get()] = {data, shared};
  return shared;
}

void AudioSystem::RenderChunk(int frames, bool mix) {
  State& s = state();
  float* out = nullptr;
  if (mix) {
    s.buffer.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    out = s.buffer.data();
  }
  // A source may stop itself (a clip that ended) but never leaves the list while rendering; the
  // copy keeps the walk safe against anything a later change might add.
  const std::vector<AudioSource*> sources = s.sources;
  for (AudioSource* source : sources) source->Render(out, frames, kSampleRate);
  if (mix)
    for (auto& output : s.outputs) output->Write(out, frames);
  s.rendered += frames;
}

void AudioSystem::Enlist(AudioSource* source) {
  auto& list = state().sources;
  if (std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}

void AudioSystem::Delist(AudioSource* source) { std::erase(state().sources, source); }

}  // namespace engine
