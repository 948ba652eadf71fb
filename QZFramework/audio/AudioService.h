#pragma once
// AudioService: sounds from the content, each played by a pooled AudioSource through a group of the
// one mixer; Audio: one sound handle; AudioManager: the scene component that starts the service.
//
// AudioService (static, one per engine)
// - Init(mixer, root): once. A second call throws std::logic_error
//   "AudioService无法适配场景切换或多次初始化". The groups are those of FindMatchingGroups("Master"),
//   by name (a repeated name keeps the first, with a warning); pooled sources live under `root`.
//   A null mixer gives no groups.
// - GetAudio(path, groupName): a handle that loads without playing; null for an empty path
//   ("音频路径为空"). An unknown group logs "音频组 <name> 不存在" and the sound plays outside any
//   group; an empty name asks for no group and logs nothing.
// - PlayOneShot(path, volume, groupName, pitch): a handle the service keeps, played once its clip is
//   loaded, at `pitch` and `volume` (clamped to [0, 1]); swept by Update once it is over. An
//   exception on the way is logged and rethrown.
// - Update(): on frames whose number is a multiple of 600 only: one-shots that are Active and no
//   longer playing are dropped, Fail and Dead ones removed; loading ones stay.
// - Calls before Init log "AudioService: not initialised" and do nothing (null, false, empty).
// - Errors go to the engine's log (engine::Debug), not through Common.
//
// Audio (handle)
// - State: Loading until the load ends; then Active (a clip that is missing still ends Active,
//   without a clip, and onInit still runs), or Fail (dropped while loading: no reference taken; or
//   the load threw or yielded no resource: the source goes back to the pool at once). Drop: Dead.
// - Drop() returns the source to the pool (no clip, not looping, stopped, at time 0, volume 1,
//   disabled) and releases the clip's reference. Twice is harmless; a handle whose last share goes
//   without Drop drops itself.
// - Play, Stop, SetLoop, IsPlaying, SetPitch, GetPitch forward to the source; on a dropped handle
//   they log an error and do nothing (IsPlaying false, GetPitch 1).
// - SetOnInit(f): at once when Active; otherwise replaces any earlier one, called once on load.
//
// Sources: taken last in, first out, with pitch 1, enabled; a new one is an object "source" under
// the root with playOnAwake off. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QZFramework/resources/IResource.h"
#include "engine/assets/Asset.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Delegate.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace QZ::Framework {

class Audio {
 public:
  enum class State { Loading = 0, Active = 1, Dead = 2, Fail = 3 };
  using OnInit = engine::Delegate<void()>;

  // Made by the service (the load needs the handle's shared owner). Throws std::logic_error
  // "Assert Info : AudioSource组件为空" without a source.
  static std::shared_ptr<Audio> _New(std::string path, engine::AudioMixerGroup* group,
                                     engine::AudioSource* sourceComp, bool autoPlay);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  void Play();
  void Stop();
  void SetLoop(bool loop);
  bool IsPlaying() const;
  void SetPitch(float pitch);
  float GetPitch() const;
  void SetOnInit(OnInit onInit);
  void Drop();

  State state() const { return m_State; }
  engine::AudioSource* source() const { return m_Source.get(); }
  const std::shared_ptr<IResource>& resource() const { return m_Resource; }
  const std::string& path() const { return _path; }

 private:
  Audio(std::string path, bool autoPlay);
  static engine::Task<> _LoadAsync(std::weak_ptr<Audio> self, std::string path);
  engine::AudioSource* _Live(const char* call) const;

  State m_State = State::Loading;
  engine::Ref<engine::AudioSource> m_Source;
  OnInit m_OnInit;
  std::shared_ptr<IResource> m_Resource;
  ResourceReferencer _referencer;
  std::string _path;
  bool _autoPlay;
};

class AudioService {
 public:
  static constexpr int kSweepFrames = 600;

  static void Init(engine::AudioMixer* mixer, engine::Transform* root);
  static std::shared_ptr<Audio> GetAudio(std::string_view path, std::string_view groupName);
  static void PlayOneShot(std::string_view path, float volume, std::string_view groupName,
                          float pitch);
  static bool SetFloat(std::string_view property, float value);
  static std::vector<std::string> GetAudioGroupNames();
  // Drops every one-shot of every group (the name is accepted and not used).
  static void DropAllOneShot(std::string_view groupName);
  static void Update();

  static bool isInit();
  static engine::AudioMixer* uniqueMixer();
  static std::size_t idleSourceCount();
  static const std::vector<std::shared_ptr<Audio>>& oneShotAudios();

  // How a handle gets its clip and the clip's resource (tests replace it to make loads fail);
  // null restores the resource manager's audio loader.
  struct Loaded {
    engine::AudioClip* clip = nullptr;
    std::shared_ptr<IResource> resource;
  };
  using Loader = engine::Task<Loaded> (*)(std::string path);
  static void SetLoader(Loader loader);

 private:
  friend class Audio;
  static engine::AudioSource* _TakeSource();
  static void _ReturnSource(engine::AudioSource* source);
  static engine::AudioMixerGroup* _FindGroup(std::string_view groupName);
  static std::shared_ptr<Audio> _Create(std::string_view path, std::string_view groupName,
                                        bool autoPlay);
  static Loader _loader();
};

class AudioManager : public engine::Behaviour {
 public:
  engine::Ref<engine::AudioMixer> masterMixer() const { return masterMixer_; }
  void set_masterMixer(engine::Ref<engine::AudioMixer> mixer) { masterMixer_ = std::move(mixer); }

  void Awake() override;
  void Update() override;

 private:
  engine::Ref<engine::AudioMixer> masterMixer_;
};

}  // namespace QZ::Framework
