#pragma once
// The software mixer's inner loops: one voice of decoded PCM added into a stereo float buffer,
// resampled by linear interpolation.
//
// - `position` is in source frames (fractional) and advances by `step` source frames per output
//   frame (source rate / output rate * pitch). Between the last frame and the first of a looping
//   voice the interpolation wraps; a voice that does not loop fades towards its last frame.
// - Mono sources go to both sides at `gain`; stereo keeps its sides; further channels are dropped.
// - MixVoice and AdvanceVoice return false once a voice that does not loop has passed its end
//   (nothing is added after it); they move `position` exactly alike, so a silent run (no output
//   device) and a mixed one play for the same time.
#include <cstdint>
#include <vector>

namespace engine {

// Decoded sound: interleaved float samples.
struct Pcm {
  int channels = 0;
  int frequency = 0;
  int64_t frames = 0;
  // (frames + 1) * channels: a zero guard frame after the last, so that rounding at the end of a
  // run can never read past the buffer.
  std::vector<float> samples;
};

bool MixVoice(const Pcm& pcm, double& position, double step, bool loop, float gain, float* out,
              int frames);
bool AdvanceVoice(int64_t sourceFrames, double& position, double step, bool loop, int frames);

}  // namespace engine
