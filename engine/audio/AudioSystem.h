#pragma once
// AudioSystem: the engine's software mixer and its outputs.
//
// - Every frame (the EndOfFrame hook) the system renders the frame's unscaled time at
//   kSampleRate: each playing source's voices are resampled (engine/audio/Mixing.h), scaled by
//   the source's volume and its mixer group's gain, summed into stereo float PCM and written to
//   every output. A fractional remainder carries over, so no frame is lost or doubled.
// - No output: nothing is mixed, the voices only advance (no decoding), so tests stepped in
//   simulated time see sounds end exactly where a device would.
// - Outputs: OpenDevice (an SDL2 audio device, through SdlLibrary's audio subsystem handle; the
//   mix is queued, at most kMaxQueuedSeconds ahead: a loop faster than real time drops the
//   surplus rather than falling behind), OpenCapture (a 16-bit stereo WAV file, finished when the
//   output goes). Outputs belong to the engine: they go with it (EngineOwned).
// - Decoded PCM is kept per clip data while a voice or the cache's last user holds it.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/audio/Mixing.h"

namespace engine {

class AudioSource;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Interleaved stereo at AudioSystem::kSampleRate.
  virtual void Write(const float* stereo, int frames) = 0;
};

class AudioSystem {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr double kMaxQueuedSeconds = 0.25;

  // Null with `error` set when no device can be opened (no sound card, no driver).
  static std::unique_ptr<AudioOutput> OpenDevice(std::string& error);
  // Null with `error` set when the file cannot be written.
  static std::unique_ptr<AudioOutput> OpenCapture(const std::string& path, std::string& error);
  static void AddOutput(std::unique_ptr<AudioOutput> output);
  // Closes every output (a capture file is complete afterwards).
  static void ClearOutputs();
  static int outputCount();

  // Renders `seconds` of time now (the frame hook calls it with the unscaled frame time).
  static void Advance(double seconds);
  // Output frames rendered since the engine started, heard or not.
  static int64_t framesRendered();

  // The clip's samples, decoded once and shared; null when it cannot be decoded.
  static std::shared_ptr<const Pcm> Decoded(const std::shared_ptr<const AudioData>& data);

 private:
  friend class AudioSource;
  static void Enlist(AudioSource* source);
  static void Delist(AudioSource* source);
  static void RenderChunk(int frames, bool mix);
};

}  // namespace engine
