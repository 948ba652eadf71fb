/*
 * Keeps a play position for the main clip and one for each one-shot, counted in the clip's own
 * frames, and moves them whenever AudioSystem calls Render. OnEnable puts the source in the
 * system's list and OnDisable takes it out, so positions move only in between. Voices hold the
 * clip's data rather than the clip asset.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace engine {

// The system's list holds raw pointers, so the source must leave it before it goes; delisting
// twice does no harm.
AudioSource::~AudioSource() { AudioSystem::Delist(this); }

// Setting the same clip again leaves playback running. One-shots go on in either case.
void AudioSource::set_clip(Ref<AudioClip> clip) {
  if (clip.get() != clip_.get()) {
    playing_ = paused_ = false;
    playingData_.reset();
    position_ = 0;
  }
  clip_ = std::move(clip);
}

void AudioSource::set_pitch(float pitch) {
  pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, 10.0f) : 1.0f;
}

void AudioSource::set_volume(float volume) {
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

// At 44100 Hz, position 66150 is 1.5 seconds. Without a clip the time is 0.
float AudioSource::time() const {
  const int rate = clip_ ? clip_->frequency() : 0;
  return rate > 0 ? static_cast<float>(position_ / rate) : 0.0f;
}

void AudioSource::set_time(float seconds) {
  const int rate = clip_ ? clip_->frequency() : 0;
  if (rate > 0 && std::isfinite(seconds)) set_timeSamples(static_cast<int64_t>(seconds * rate));
}

int64_t AudioSource::timeSamples() const { return static_cast<int64_t>(position_); }

void AudioSource::set_timeSamples(int64_t frames) {
  const int64_t length = clip_ ? clip_->samples() : 0;
  // The last frame is the furthest place: in a clip of 100 frames, 250 becomes 99. The inner max
  // keeps the bounds in order for an empty clip.
  position_ = static_cast<double>(std::clamp<int64_t>(frames, 0, std::max<int64_t>(0, length - 1)));
}

bool AudioSource::CanPlay() {
  if (live_) return true;
  Debug::LogWarning("AudioSource on '" + gameObject()->name() +
                    "': cannot play while disabled or inactive");
  return false;
}

void AudioSource::Play() {
  if (!CanPlay()) return;
  // A paused source still counts as playing_, so Play rewinds it too; a stopped one starts from
  // the position set beforehand.
  if (playing_) position_ = 0;
  playingData_ = clip_ ? clip_->data() : nullptr;
  playing_ = playingData_ != nullptr && playingData_->frames > 0;
  paused_ = false;
}

void AudioSource::Stop() {
  playing_ = paused_ = false;
  playingData_.reset();
  oneShots_.clear();
  position_ = 0;
}

void AudioSource::Pause() {
  // Holds the main clip only; Render goes on advancing the one-shots.
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale) {
  if (!clip || !CanPlay()) return;
  if (clip->samples() <= 0) return;
  const float scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f;
  oneShots_.push_back({clip->data(), 0, scale});
}

void AudioSource::OnEnable() {
  // Must come before Play, which CanPlay refuses while live_ is false.
  live_ = true;
  AudioSystem::Enlist(this);
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
  Stop();
  live_ = false;
  AudioSystem::Delist(this);
}

void AudioSource::Render(float* out, int frames, int rate) {
  AudioMixerGroup* group = output_.get();
  const float groupGain = group ? group->effectiveGain() : 1.0f;
  const float groupPitch = group ? group->effectivePitch() : 1.0f;
  // Muting only zeroes the gain; the voices still advance and end on time.
  const float gain = mute_ ? 0.0f : volume_ * groupGain;
  // Clip frames per output frame: a 24000 Hz clip at an output rate of 48000 with pitch 2 and
  // group pitch 1 steps by 1.
  const auto stepOf = [&](const AudioData& data) {
    return static_cast<double>(data.frequency) / rate * pitch_ * groupPitch;
  };
  const auto play = [&](const std::shared_ptr<const AudioData>& data, double& position, bool loop,
                        float voiceGain) {
    const double step = stepOf(*data);
    // With no output, or a clip that cannot be decoded, the voice still advances silently, so it
    // ends by its length.
    if (out) {
      if (auto pcm = AudioSystem::Decoded(data))
        return MixVoice(*pcm, position, step, loop, voiceGain, out, frames);
    }
    return AdvanceVoice(data->frames, position, step, loop, frames);
  };
  if (playing_ && !paused_ && playingData_) {
    if (!play(playingData_, position_, loop_, gain)) {
      playing_ = false;
      playingData_.reset();
      position_ = 0;
    }
  }
  // One-shots never loop but follow the source's current pitch, volume and mute; a voice is
  // dropped once it ends.
  std::erase_if(oneShots_,
                [&](Voice& v) { return !play(v.data, v.position, false, gain * v.volumeScale); });
}

void RegisterAudioComponents() {
  ComponentRegistry::Register<AudioSource>("AudioSource")
      .Property("m_audioClip", &AudioSource::clip, &AudioSource::set_clip)
      .Property("m_Loop", &AudioSource::loop, &AudioSource::set_loop)
      .Property("m_Pitch", &AudioSource::pitch, &AudioSource::set_pitch)
      .Property("m_Volume", &AudioSource::volume, &AudioSource::set_volume)
      .Property("m_Mute", &AudioSource::mute, &AudioSource::set_mute)
      .Property("m_PlayOnAwake", &AudioSource::playOnAwake, &AudioSource::set_playOnAwake);
}

}  // namespace engine
