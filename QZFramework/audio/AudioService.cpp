/*
 * Plays sounds by path on a pool of AudioSource objects kept under one root. A request takes a
 * source, wraps it in a shared handle and starts a load; when the load ends the source gets its
 * clip and, for one-shots, starts. Dropping a handle resets its source and puts it back in the
 * pool. The scene component's Awake has to run Init first, and its Update drives the sweep that
 * ends finished one-shots. The pool, the groups and the one-shot list sit in one engine-owned
 * record.
 */
#include "QZFramework/audio/AudioService.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "QZFramework/resources/ResourceManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace QZ::Framework {

namespace {
// Scene objects and the mixer are held as Ref and tested on use, because they can be destroyed
// while this record lives on.
struct State {
  bool isInit = false;
  engine::Ref<engine::Transform> audioRoot;
  engine::Ref<engine::AudioMixer> uniqueMixer;
  // In the mixer's order, parents first: GetAudioGroupNames keeps it.
  std::vector<std::pair<std::string, engine::Ref<engine::AudioMixerGroup>>> groups;
  // Used as a stack. Entries whose object was destroyed stay here until _TakeSource pops them.
  std::vector<engine::Ref<engine::AudioSource>> s_IdleAudioSources;
  // The load holds a handle only weakly, so this share is what keeps a one-shot alive until the
  // sweep.
  std::vector<std::shared_ptr<Audio>> s_OneShotAudios;
  AudioService::Loader loader = nullptr;
};
State& state() { return engine::EngineOwned<State>(); }

bool RequireInit(const char* call) {
  if (state().isInit) return true;
  engine::Debug::LogError(std::string("AudioService: not initialised (no AudioManager started); ") +
                          call + " does nothing");
  return false;
}

// The path is taken by value so that the coroutine owns it across the await. A null clip with a
// resource still counts as a successful load in _LoadAsync; a null resource does not.
engine::Task<AudioService::Loaded> LoadFromResources(std::string path) {
  AudioService::Loaded loaded;
  const engine::Task<engine::AudioClip*> load = ResourceManager::LoadAudioClipAsync(path);
  loaded.clip = co_await load;
  loaded.resource = ResourceManager::GetResource<engine::AudioClip>(path);
  co_return loaded;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Audio
// ---------------------------------------------------------------------------------------------
Audio::Audio(std::string path, bool autoPlay)
    : _referencer(ResourceReferencer::New("QZ.Framework.Audio")),
      _path(std::move(path)),
      _autoPlay(autoPlay) {}

std::shared_ptr<Audio> Audio::_New(std::string path, engine::AudioMixerGroup* group,
                                   engine::AudioSource* sourceComp, bool autoPlay) {
  if (!sourceComp) throw std::logic_error("Assert Info : AudioSource组件为空");
  std::shared_ptr<Audio> audio(new Audio(std::move(path), autoPlay));
  // The source is set before the load starts: a load that ends at once would otherwise find none
  // and mark the handle Fail.
  audio->m_Source = sourceComp;
  sourceComp->set_outputAudioMixerGroup(group);
  // Fire and forget: the load holds the handle weakly, so a handle that scripts let go of is not
  // kept alive by its own load.
  [[maybe_unused]] auto load = _LoadAsync(audio, audio->_path);
  return audio;
}

Audio::~Audio() { Drop(); }

// Static and given a weak pointer, so nothing of the handle may be touched after the await until
// lock() has succeeded.
engine::Task<> Audio::_LoadAsync(std::weak_ptr<Audio> weak, std::string path) {
  AudioService::Loaded loaded;
  std::string failure;
  try {
    const engine::Task<AudioService::Loaded> load = AudioService::_loader()(path);
    loaded = co_await load;
    if (!loaded.resource) failure = "no resource for the path";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // This share also keeps the handle alive to the end of the function, even if onInit releases the
  // last outside one.
  const std::shared_ptr<Audio> self = weak.lock();
  if (!self) co_return;  // dropped itself when its last share went
  // The source is empty if the handle was dropped during the load or the source's object was
  // destroyed. No reference has been added yet, so there is none to release.
  if (!self->m_Source) {
    self->m_State = State::Fail;
    co_return;
  }
  if (!failure.empty()) {
    engine::Debug::LogError("Audio: loading '" + path + "' failed: " + failure);
    // Drop sets Dead, so Fail has to be written after it.
    self->Drop();
    self->m_State = State::Fail;
    co_return;
  }
  self->m_Resource = std::move(loaded.resource);
  // Drop removes the reference with the same referencer and the same empty name; keep the two
  // calls matched.
  self->m_Resource->AddReference(self->_referencer, "");
  self->m_Source->set_clip(loaded.clip);
  self->m_State = State::Active;
  // The state is already Active and the member already emptied here, so a SetOnInit from inside
  // the callback runs its delegate at once and nothing is called twice.
  if (OnInit onInit = std::exchange(self->m_OnInit, nullptr); onInit.alive()) onInit();
  // The callback may have dropped the handle.
  if (self->_autoPlay && self->m_Source && !self->m_Source->isPlaying()) self->m_Source->Play();
}

engine::AudioSource* Audio::_Live(const char* call) const {
  if (engine::AudioSource* source = m_Source.get()) return source;
  engine::Debug::LogError(std::string("Audio.") + call + ": the sound '" + _path +
                          "' was dropped; nothing done");
  return nullptr;
}

void Audio::Play() {
  if (auto* s = _Live("Play")) s->Play();
}
void Audio::Stop() {
  if (auto* s = _Live("Stop")) s->Stop();
}
void Audio::SetLoop(bool loop) {
  if (auto* s = _Live("SetLoop")) s->set_loop(loop);
}
bool Audio::IsPlaying() const {
  const auto* s = _Live("IsPlaying");
  return s && s->isPlaying();
}
void Audio::SetPitch(float pitch) {
  if (auto* s = _Live("SetPitch")) s->set_pitch(pitch);
}
float Audio::GetPitch() const {
  const auto* s = _Live("GetPitch");
  return s ? s->pitch() : 1.0f;
}

// Once Active, the load has passed the point where it calls the stored delegate, so a late one is
// run here instead.
void Audio::SetOnInit(OnInit onInit) {
  if (m_State == State::Active) {
    if (onInit.alive()) onInit();
    return;
  }
  m_OnInit = std::move(onInit);
}

// Emptying m_Source and m_Resource makes a second call harmless. Without that the same source
// would enter the pool twice and be handed to two sounds.
void Audio::Drop() {
  m_OnInit = nullptr;
  if (engine::AudioSource* source = m_Source.get()) AudioService::_ReturnSource(source);
  m_Source = nullptr;
  if (auto resource = std::exchange(m_Resource, nullptr))
    resource->RemoveReference(_referencer, "");
  m_State = State::Dead;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] AudioService
// ---------------------------------------------------------------------------------------------
void AudioService::Init(engine::AudioMixer* mixer, engine::Transform* root) {
  State& s = state();
  // Checked before anything is changed, so a second call leaves the running service as it was.
  if (s.isInit) throw std::logic_error("AudioService无法适配场景切换或多次初始化");
  s.isInit = true;
  s.s_IdleAudioSources.clear();
  s.s_OneShotAudios.clear();
  s.uniqueMixer = mixer;
  s.groups.clear();
  if (mixer)
    for (engine::AudioMixerGroup* g : mixer->FindMatchingGroups("Master")) {
      // _FindGroup returns the first match, so a second entry of the same name could never be
      // chosen.
      const bool known = std::any_of(s.groups.begin(), s.groups.end(),
                                     [&](const auto& entry) { return entry.first == g->name(); });
      if (known) {
        engine::Debug::LogWarning("AudioService: the mixer has two groups named '" + g->name() +
                                  "'; '" + g->path() + "' is not reachable by name");
        continue;
      }
      s.groups.emplace_back(g->name(), g);
    }
  s.audioRoot = root;
}

engine::AudioMixerGroup* AudioService::_FindGroup(std::string_view groupName) {
  if (groupName.empty()) return nullptr;
  for (const auto& [name, group] : state().groups)
    if (name == groupName) return group.get();
  engine::Debug::LogError("音频组 " + std::string(groupName) + " 不存在");
  return nullptr;
}

std::shared_ptr<Audio> AudioService::_Create(std::string_view path, std::string_view groupName,
                                             bool autoPlay) {
  engine::AudioMixerGroup* group = _FindGroup(groupName);
  // A null source is not tested here: _New throws for it, so with the audio root gone GetAudio
  // throws instead of returning null.
  engine::AudioSource* source = _TakeSource();
  try {
    return Audio::_New(std::string(path), group, source, autoPlay);
  } catch (...) {
    if (source) _ReturnSource(source);
    throw;
  }
}

std::shared_ptr<Audio> AudioService::GetAudio(std::string_view path, std::string_view groupName) {
  if (!RequireInit("GetAudio")) return nullptr;
  if (path.empty()) {
    engine::Debug::LogError("音频路径为空");
    return nullptr;
  }
  return _Create(path, groupName, false);
}

void AudioService::PlayOneShot(std::string_view path, float volume, std::string_view groupName,
                               float pitch) {
  if (!RequireInit("PlayOneShot")) return;
  if (path.empty()) {
    engine::Debug::LogError("音频路径为空");
    return;
  }
  try {
    std::shared_ptr<Audio> audio = _Create(path, groupName, true);
    // There is no source if the load has already failed; the handle is still listed and the sweep
    // removes it.
    if (engine::AudioSource* source = audio->source()) {
      source->set_pitch(pitch);
      // clamp would let NaN through, hence the finite test: 1.5 gives 1, -0.2 gives 0, NaN and
      // both infinities give 1.
      source->set_volume(std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f);
    }
    state().s_OneShotAudios.push_back(std::move(audio));
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
    throw;
  }
}

bool AudioService::SetFloat(std::string_view property, float value) {
  if (!RequireInit("SetFloat")) return false;
  engine::AudioMixer* mixer = state().uniqueMixer.get();
  return mixer && mixer->SetFloat(property, value);
}

std::vector<std::string> AudioService::GetAudioGroupNames() {
  std::vector<std::string> out;
  if (!RequireInit("GetAudioGroupNames")) return out;
  for (const auto& entry : state().groups) out.push_back(entry.first);
  return out;
}

void AudioService::DropAllOneShot(std::string_view) {
  if (!RequireInit("DropAllOneShot")) return;
  // Dropping returns sources to the pool; the list is emptied first so nothing re-enters it.
  auto oneShots = std::exchange(state().s_OneShotAudios, {});
  // Drop is called outright so that the source is freed even if another share of the handle
  // exists.
  for (auto& audio : oneShots) audio->Drop();
}

void AudioService::Update() {
  State& s = state();
  // Frames 600 and 1200 sweep, 601 does not, so a finished one-shot can hold its source for up to
  // 600 frames.
  if (!s.isInit || engine::Time::frameCount() % kSweepFrames != 0) return;
  auto& list = s.s_OneShotAudios;
  // Runs from the back so that an erase moves only entries already visited. With three entries i
  // is 2, 1, 0; with none the body is skipped.
  for (std::size_t i = list.size(); i-- > 0;) {
    Audio& audio = *list[i];
    const Audio::State st = audio.state();
    // An Active handle whose source was destroyed also counts as over. Loading ones are left out
    // because they are not playing yet.
    const bool over =
        st == Audio::State::Active && !(audio.source() && audio.source()->isPlaying());
    if (!over && st != Audio::State::Fail && st != Audio::State::Dead) continue;
    // Must come before the erase, which may destroy the handle this reference points to.
    audio.Drop();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool AudioService::isInit() { return state().isInit; }
engine::AudioMixer* AudioService::uniqueMixer() { return state().uniqueMixer.get(); }
std::size_t AudioService::idleSourceCount() {
  std::size_t n = 0;
  for (const auto& s : state().s_IdleAudioSources) n += s ? 1 : 0;
  return n;
}
const std::vector<std::shared_ptr<Audio>>& AudioService::oneShotAudios() {
  return state().s_OneShotAudios;
}

void AudioService::SetLoader(Loader loader) { state().loader = loader; }
AudioService::Loader AudioService::_loader() {
  return state().loader ? state().loader : &LoadFromResources;
}

engine::AudioSource* AudioService::_TakeSource() {
  State& s = state();
  auto& pool = s.s_IdleAudioSources;
  while (!pool.empty()) {
    engine::Ref<engine::AudioSource> last = pool.back();
    pool.pop_back();
    if (!last) continue;  // its object went with a scene: not reusable
    // Pitch is reset here because _ReturnSource leaves it alone.
    last->set_pitch(1);
    last->set_enabled(true);
    return last.get();
  }
  engine::Transform* root = s.audioRoot.get();
  if (!root) {
    engine::Debug::LogError("AudioService: the audio root is gone; no source to play on");
    return nullptr;
  }
  engine::GameObject* go = engine::GameObject::Create("source", root);
  auto* source = go->AddComponent<engine::AudioSource>();
  source->set_playOnAwake(false);
  return source;
}

// The caller must give up its own pointer, as duplicates are not detected. The mixer group is not
// reset, since _New sets it on each use, null included.
void AudioService::_ReturnSource(engine::AudioSource* source) {
  source->set_clip(nullptr);
  source->set_loop(false);
  source->Stop();
  source->set_time(0);
  source->set_volume(1);
  source->set_enabled(false);
  state().s_IdleAudioSources.emplace_back(source);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] AudioManager
// ---------------------------------------------------------------------------------------------
void AudioManager::Awake() { AudioService::Init(masterMixer_.get(), transform()); }

void AudioManager::Update() { AudioService::Update(); }

}  // namespace QZ::Framework
