#pragma once
// AudioSource: plays audio clips on its object, through a mixer group (or straight to the output).
//
// - Play() starts the clip from `time` (0 after Stop or after a clip that does not loop ended);
//   on a playing source it starts again from 0. Pause keeps the place, UnPause goes on, Stop
//   rewinds and also ends the source's one-shots.
// - PlayOneShot(clip, volumeScale) plays another clip once on top, at volume * volumeScale,
//   without touching `clip`, `time` or the looping; isPlaying counts it too.
// - Only an enabled source on an active object plays: Play on a disabled one warns and does
//   nothing, disabling stops. With playOnAwake and a clip it starts when it becomes enabled.
// - Setting another clip stops the source. volume is clamped to [0, 1], pitch to [0, 10]
//   (0 holds the place). Playback advances with the engine's unscaled frame time, heard or not
//   (engine/audio/AudioSystem.h), so isPlaying ends as it would on a device.
// - A playing voice keeps the clip's data: unloading the clip asset does not cut it.
// Main thread only.
#include <memory>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioMixer.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSource : public Behaviour {
 public:
  ~AudioSource() override;

  Ref<AudioClip> clip() const { return clip_; }
  void set_clip(Ref<AudioClip> clip);
  bool loop() const { return loop_; }
  void set_loop(bool loop) { loop_ = loop; }
  float pitch() const { return pitch_; }
  void set_pitch(float pitch);
  float volume() const { return volume_; }
  void set_volume(float volume);
  bool mute() const { return mute_; }
  void set_mute(bool mute) { mute_ = mute; }
  bool playOnAwake() const { return playOnAwake_; }
  void set_playOnAwake(bool value) { playOnAwake_ = value; }
  Ref<AudioMixerGroup> outputAudioMixerGroup() const { return output_; }
  void set_outputAudioMixerGroup(Ref<AudioMixerGroup> group) { output_ = std::move(group); }

  // The place in the clip, in seconds and in frames.
  float time() const;
  void set_time(float seconds);
  int64_t timeSamples() const;
  void set_timeSamples(int64_t frames);

  bool isPlaying() const { return (playing_ && !paused_) || !oneShots_.empty(); }

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  void PlayOneShot(Ref<AudioClip> clip, float volumeScale = 1);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  struct Voice {
    std::shared_ptr<const AudioData> data;
    double position = 0;
    float volumeScale = 1;
  };
  // Advances (and, with `out`, mixes) `frames` output frames at `rate`.
  void Render(float* out, int frames, int rate);
  bool CanPlay();

  Ref<AudioClip> clip_;
  Ref<AudioMixerGroup> output_;
  std::shared_ptr<const AudioData> playingData_;
  std::vector<Voice> oneShots_;
  double position_ = 0;
  float pitch_ = 1;
  float volume_ = 1;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = true;
  bool playing_ = false;
  bool paused_ = false;
  bool live_ = false;  // enabled on an active object: in the audio system's list
};

// Registers "AudioSource" for templates (m_audioClip, m_Loop, m_Pitch, m_Volume, m_Mute,
// m_PlayOnAwake).
void RegisterAudioComponents();

}  // namespace engine
