#include "engine/audio/Mixing.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Frames `count` output frames from `position` while both neighbours of every read lie inside the
// sound: the hot loop, with no bounds test per frame.
template <int kChannels>
void MixRun(const float* samples, double& position, double step, float gain, float* out,
            int count) {
  double pos = position;
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<int64_t>(pos);
    const auto frac = static_cast<float>(pos - static_cast<double>(index));
    const float* s = samples + index * kChannels;
    if constexpr (kChannels == 1) {
      const float v = gain * (s[0] + (s[1] - s[0]) * frac);
      out[2 * i] += v;
      out[2 * i + 1] += v;
    } else {
      out[2 * i] += gain * (s[0] + (s[kChannels] - s[0]) * frac);
      out[2 * i + 1] += gain * (s[1] + (s[kChannels + 1] - s[1]) * frac);
    }
    pos += step;
  }
  position = pos;
}

// One frame across the seam between the last frame and the first (or silence).
void MixSeam(const Pcm& pcm, double position, bool loop, float gain, float* out) {
  const int64_t last = pcm.frames - 1;
  const auto frac = static_cast<float>(position - static_cast<double>(last));
  const int ch = pcm.channels;
  const float* a = pcm.samples.data() + last * ch;
  const float* b = loop ? pcm.samples.data() : a;
  const int right = ch > 1 ? 1 : 0;
  out[0] += gain * (a[0] + (b[0] - a[0]) * frac);
  out[1] += gain * (a[right] + (b[right] - a[right]) * frac);
}

// Wraps or ends a voice that has passed its last frame; false when it ended.
bool Wrap(int64_t sourceFrames, double& position, bool loop) {
  const auto length = static_cast<double>(sourceFrames);
  if (position < length) return true;
  if (!loop) {
    position = length;
    return false;
  }
  position = std::fmod(position, length);
  return true;
}
}  // namespace

bool MixVoice(const Pcm& pcm, double& position, double step, bool loop, float gain, float* out,
              int frames) {
  if (pcm.frames <= 0 || pcm.channels <= 0 ||
      pcm.samples.size() < static_cast<std::size_t>((pcm.frames + 1) * pcm.channels))
    return false;
  if (step <= 0) return true;
  const auto last = static_cast<double>(pcm.frames - 1);
  int done = 0;
  while (done < frames) {
    if (!Wrap(pcm.frames, position, loop)) return false;
    if (position < last) {
      // Output frames whose read stays before the last frame.
      const double room = std::ceil((last - position) / step);
      const int run = static_cast<int>(std::min<double>(room, frames - done));
      if (pcm.channels == 1)
        MixRun<1>(pcm.samples.data(), position, step, gain, out + 2 * done, run);
      else if (pcm.channels == 2)
        MixRun<2>(pcm.samples.data(), position, step, gain, out + 2 * done, run);
      else
        for (int i = 0; i < run; ++i) {
          // Wider layouts: the first two channels, through the stereo path one frame at a time.
          const auto index = static_cast<int64_t>(position);
          const auto frac = static_cast<float>(position - static_cast<double>(index));
          const float* s = pcm.samples.data() + index * pcm.channels;
          out[2 * (done + i)] += gain * (s[0] + (s[pcm.channels] - s[0]) * frac);
          out[2 * (done + i) + 1] += gain * (s[1] + (s[pcm.channels + 1] - s[1]) * frac);
          position += step;
        }
      done += run;
      // Rounding may leave the position a hair short of the last frame: the seam takes it.
      if (run == 0 && position < last) position = last;
    } else {
      MixSeam(pcm, position, loop, gain, out + 2 * done);
      position += step;
      ++done;
    }
  }
  return Wrap(pcm.frames, position, loop);
}

bool AdvanceVoice(int64_t sourceFrames, double& position, double step, bool loop, int frames) {
  if (sourceFrames <= 0) return false;
  if (step <= 0) return true;
  // The same sum as the mixing loop (one addition per output frame), so both end on one frame;
  // done in runs up to the end so a loop wraps where the mix wraps.
  const auto length = static_cast<double>(sourceFrames);
  int done = 0;
  while (done < frames) {
    if (!Wrap(sourceFrames, position, loop)) return false;
    const double room = std::max(1.0, std::ceil((length - position) / step));
    const int run = static_cast<int>(std::min<double>(room, frames - done));
    for (int i = 0; i < run; ++i) position += step;
    done += run;
  }
  return Wrap(sourceFrames, position, loop);
}

}  // namespace engine
