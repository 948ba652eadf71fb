// Lua: AudioService and its sound handles (QZFramework/audio/).
#include <optional>
#include <string>

#include "QZFramework/audio/AudioService.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using QZ::Framework::Audio;
using QZ::Framework::AudioService;

/*# QZ.Framework.AudioService.GetAudio(path [, groupName]) -> Audio or nil — a sound that loads
    without playing, on a pooled source routed to the mixer group `groupName`. "" for path logs
    "音频路径为空" and gives nil; a group the mixer does not have logs "音频组 <name> 不存在" and the
    sound plays outside any group (nil or "": no group, nothing logged). Before the AudioManager has
    started: logged, nil. */
std::shared_ptr<Audio> GetAudio(std::string path, std::optional<std::string> groupName) {
  return AudioService::GetAudio(path, groupName.value_or(""));
}

/*# QZ.Framework.AudioService.PlayOneShot(path [, volume [, groupName [, pitch]]]) — plays the
    sound once when it has loaded, at volume (clamped to 0..1, default 1) and pitch (default 1);
    the service drops it itself once it is over (checked every 600 frames). "" for path logs
    "音频路径为空" and plays nothing; an unknown group is logged as for GetAudio. */
void PlayOneShot(std::string path, std::optional<float> volume,
                 std::optional<std::string> groupName, std::optional<float> pitch) {
  AudioService::PlayOneShot(path, volume.value_or(1.0f), groupName.value_or(""),
                            pitch.value_or(1.0f));
}

/*# QZ.Framework.AudioService.SetFloat(property, value) -> boolean — sets the mixer's exposed
    parameter (a group's volume in dB, or its pitch); false when the mixer has no such parameter. */
bool SetFloat(std::string property, float value) { return AudioService::SetFloat(property, value); }

/*# QZ.Framework.AudioService.DropAllOneShot([groupName]) — drops every one-shot sound now, of
    every group (the name is accepted for callers that pass it). */
void DropAllOneShot(std::optional<std::string> groupName) {
  AudioService::DropAllOneShot(groupName.value_or(""));
}
}  // namespace

void OpenFrameworkAudio(LuaState& state) {
  /*# QZ.Framework.AudioService
      Sounds from the content, played through the groups of the scene's mixer (static).
      QZ.Framework.AudioService.GetAudioGroupNames() -> {string, ...}
      The names of the mixer's groups, "Master" first; empty before the AudioManager has started. */
  state.Class<AudioService>("QZ.Framework.AudioService")
      .Function<&GetAudio>("GetAudio")
      .Function<&PlayOneShot>("PlayOneShot")
      .Function<&SetFloat>("SetFloat")
      .Function<&AudioService::GetAudioGroupNames>("GetAudioGroupNames")
      .Function<&DropAllOneShot>("DropAllOneShot")
      .Seal();

  /*# QZ.Framework.Audio
      One sound (from AudioService.GetAudio). A handle that is collected without Drop drops itself.
      After Drop every call below logs an error and does nothing (IsPlaying false, GetPitch 1).
      QZ.Framework.Audio:Play() / :Stop()
      Starts the sound from its place (again from the start when it plays) / stops and rewinds it.
      QZ.Framework.Audio:SetLoop(loop)
      Whether it starts again at its end.
      QZ.Framework.Audio:IsPlaying() -> boolean
      QZ.Framework.Audio:SetPitch(pitch) / :GetPitch() -> number
      The speed (and so the pitch), 1 normal; clamped to 0..10.
      QZ.Framework.Audio:SetOnInit(onInit)
      onInit() once the clip has loaded; at once when it already has. Only the last one set before
      the load is called.
      QZ.Framework.Audio:Drop()
      Gives the source back and releases the clip; twice is harmless. */
  state.Class<Audio>("QZ.Framework.Audio")
      .Method<&Audio::Play>("Play")
      .Method<&Audio::Stop>("Stop")
      .Method<&Audio::SetLoop>("SetLoop")
      .Method<&Audio::IsPlaying>("IsPlaying")
      .Method<&Audio::SetPitch>("SetPitch")
      .Method<&Audio::GetPitch>("GetPitch")
      .Method<&Audio::SetOnInit>("SetOnInit")
      .Method<&Audio::Drop>("Drop")
      .Seal();
}

}  // namespace qz::lua
