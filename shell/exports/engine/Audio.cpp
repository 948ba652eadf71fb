// The engine's audio: sources, the mixer asset and its groups (engine/audio/).
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/exports/engine/Components.h"

namespace qz::lua {

namespace {
using namespace engine;

AudioClip* ClipOf(const AudioSource& s) { return s.clip().get(); }
void SetClip(AudioSource& s, AudioClip* clip) { s.set_clip(clip); }
AudioMixerGroup* GroupOf(const AudioSource& s) { return s.outputAudioMixerGroup().get(); }
void SetGroup(AudioSource& s, AudioMixerGroup* group) { s.set_outputAudioMixerGroup(group); }
double TimeSamplesOf(const AudioSource& s) { return static_cast<double>(s.timeSamples()); }
void SetTimeSamples(AudioSource& s, double frames) {
  s.set_timeSamples(static_cast<int64_t>(frames));
}
/*# AudioSource:PlayOneShot(clip [, volumeScale]) — plays clip once on top of the source's own,
    at volume * volumeScale (default 1); nil does nothing. */
void PlayOneShot(AudioSource& s, AudioClip* clip, std::optional<float> volumeScale) {
  s.PlayOneShot(clip, volumeScale.value_or(1.0f));
}
AudioMixer* MixerOf(const AudioMixerGroup& g) { return g.audioMixer(); }
std::vector<AudioMixerGroup*> FindMatchingGroups(const AudioMixer& m, std::string path) {
  return m.FindMatchingGroups(path);
}
bool SetFloat(AudioMixer& m, std::string name, float value) { return m.SetFloat(name, value); }
bool GetFloat(const AudioMixer& m, std::string name, float& value) {
  return m.GetFloat(name, value);
}
bool ClearFloat(AudioMixer& m, std::string name) { return m.ClearFloat(name); }
}  // namespace

void OpenEngineAudio(LuaState& state) {
  /*# AudioMixerGroup — a group of a mixer (an Object; name): audioMixer (read only). */
  EngineClass<AudioMixerGroup, Object>(state, "AudioMixerGroup").Property<&MixerOf>("audioMixer");
  /*# AudioMixer — the mixer asset (".mixer"; docs/content-format.md).
      AudioMixer:FindMatchingGroups(path) -> array
      The groups at the path of names ("Master/SFX") and below it, parents first.
      AudioMixer:SetFloat(name, value) -> boolean / :GetFloat(name) -> boolean, number / :ClearFloat(name) -> boolean
      An exposed parameter: a group's volume in dB or its pitch; false (and 0) for a name the
      mixer does not expose. ClearFloat returns it to the authored value. */
  EngineClass<AudioMixer, Asset>(state, "AudioMixer")
      .Method<&FindMatchingGroups>("FindMatchingGroups")
      .Method<&SetFloat>("SetFloat")
      .Method<&GetFloat>("GetFloat")
      .Method<&ClearFloat>("ClearFloat");
  /*# AudioSource — plays clips on its object (a Behaviour); it plays only while enabled on an
      active object.
      AudioSource.clip (read/write) -> AudioClip or nil
      Setting another clip stops the source.
      AudioSource.loop / .mute / .playOnAwake (read/write) -> boolean
      AudioSource.pitch (read/write) -> number
      0 to 10, 1 normal.
      AudioSource.volume (read/write) -> number
      0 to 1.
      AudioSource.outputAudioMixerGroup (read/write) -> AudioMixerGroup or nil
      AudioSource.time / .timeSamples (read/write) -> number
      The place in the clip, in seconds / frames.
      AudioSource.isPlaying (read only) -> boolean
      AudioSource:Play() / :Stop() / :Pause() / :UnPause()
      Play starts from the place (again from 0 when playing); Stop also ends the one-shots. */
  EngineClass<AudioSource, Behaviour, kAddable>(state, "AudioSource")
      .Property<&ClipOf, &SetClip>("clip")
      .Property<&AudioSource::loop, &AudioSource::set_loop>("loop")
      .Property<&AudioSource::mute, &AudioSource::set_mute>("mute")
      .Property<&AudioSource::playOnAwake, &AudioSource::set_playOnAwake>("playOnAwake")
      .Property<&AudioSource::pitch, &AudioSource::set_pitch>("pitch")
      .Property<&AudioSource::volume, &AudioSource::set_volume>("volume")
      .Property<&GroupOf, &SetGroup>("outputAudioMixerGroup")
      .Property<&AudioSource::time, &AudioSource::set_time>("time")
      .Property<&TimeSamplesOf, &SetTimeSamples>("timeSamples")
      .Property<&AudioSource::isPlaying>("isPlaying")
      .Method<&AudioSource::Play>("Play")
      .Method<&AudioSource::Stop>("Stop")
      .Method<&AudioSource::Pause>("Pause")
      .Method<&AudioSource::UnPause>("UnPause")
      .Method<&PlayOneShot>("PlayOneShot");
}

}  // namespace qz::lua
