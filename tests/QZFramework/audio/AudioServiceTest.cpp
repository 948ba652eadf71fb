// AudioService over real containers: the source pool, loops, the one-shot sweep, onInit, drops while
// loading, failing loads, groups and their exposed parameters, and the errors scripts can cause.
#include "QZFramework/audio/AudioService.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <stdexcept>

#include "QZFramework/ComponentTypes.h"
#include "QZFramework/resources/ResourceFixture.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "fixtures/Tone.h"

using QZ::Framework::Audio;
using QZ::Framework::AudioManager;
using QZ::Framework::AudioService;
using QZ::Framework::ResourceManager;

namespace {

// Test paths start with the key "Sound", which maps to the container "sound" written by SetUp.
constexpr std::string_view kManifest = R"({
  "version": "1.0.0",
  "assetBundleDictionary": {"Sound": {"name": "sound"}, "__sys": {"name": "sys"}},
  "packageDependenceDictionary": {"sound": [], "sys": []},
  "resourceDependenceDictionary": {}
})";

// Only the Music group has an exposed parameter, so setting a volume parameter for SFX must be
// refused.
constexpr const char* kMixer = R"({
  "master": {"children": [{"name": "Music"}, {"name": "SFX"}]},
  "exposed": [{"name": "MusicVolume", "group": "Master/Music"}]
})";

// The co_return is never reached, but it makes the function a coroutine: the exception goes to the
// task's promise instead of leaving the loader call itself.
engine::Task<AudioService::Loaded> ThrowingLoader(std::string path) {
  throw std::runtime_error("cannot read " + path);
  co_return AudioService::Loaded{};
}
// Ends normally with an empty result, the other way in which a load can fail.
engine::Task<AudioService::Loaded> EmptyLoader(std::string) { co_return AudioService::Loaded{}; }

// Starts each test with the service already initialised by a waking AudioManager, over two real
// clips and a mixer with the groups Music and SFX. Requests only begin a load, so the tests step
// frames through Loaded before they look at clips, references or playback.
class AudioServiceTest : public qztest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    // Click: 10 ms; Music: one second.
    WriteBundle("sound", {{"Click.wav", qztest::Wav(80)},
                          {"Music.wav", qztest::ToneWav(8000, 8000, 440, 0.5)}});
    WriteBundle("default", {{"Shared.txt", qztest::TextBytes("shared")}});
    WriteBundle("sys", {{"ResourceMap.json", qztest::TextBytes("{}")}});
    ASSERT_TRUE(Initialize(kManifest));
    std::string error;
    mixer_ = std::make_unique<engine::AudioMixer>("Mixer", engine::ParseAudioMixer(kMixer, error));
    // Inactive until its mixer is set: the manager initialises the service when it wakes.
    audioRoot_ = engine::GameObject::Create("Audio");
    audioRoot_->SetActive(false);
    audioRoot_->AddComponent<AudioManager>()->set_masterMixer(mixer_.get());
    audioRoot_->SetActive(true);
    ASSERT_TRUE(AudioService::isInit());
  }
  // The manager holds the mixer by raw pointer, so the mixer is released only after the base class
  // has torn its part down.
  void TearDown() override {
    ResourceTest::TearDown();
    mixer_.reset();
  }
  // Leaving Loading is enough, and Fail counts too; a test that needs a usable sound has to check
  // the state as well.
  bool Loaded(const std::shared_ptr<Audio>& audio) {
    return StepUntil([&] { return audio->state() != Audio::State::Loading; });
  }
  // Fetching the clip here adds no reference of its own: the tests read 0 once the handles are
  // dropped.
  static int References(std::string_view path) {
    return ResourceManager::GetResource<engine::AudioClip>(path)->referencerCount();
  }
  std::unique_ptr<engine::AudioMixer> mixer_;
  engine::GameObject* audioRoot_ = nullptr;
};

// Two handles are dropped in the order a, b, and the next request must receive b's source. Loop,
// pitch and playback are changed on b first, so that a setting left behind would show on the
// reused source.
TEST_F(AudioServiceTest, SourcesArePooledLastInFirstOutAndComeBackClean) {
  auto a = AudioService::GetAudio("Sound/Music", "Music");
  auto b = AudioService::GetAudio("Sound/Music", "SFX");
  ASSERT_TRUE(Loaded(a) && Loaded(b));
  EXPECT_EQ(a->state(), Audio::State::Active);
  engine::AudioSource* sa = a->source();
  engine::AudioSource* sb = b->source();
  ASSERT_NE(sa, sb);
  EXPECT_EQ(sa->gameObject()->name(), "source");
  EXPECT_EQ(sa->transform()->parent(), audioRoot_->transform());
  // Both handles hold the same clip, and each counts as one referencer.
  EXPECT_EQ(References("Sound/Music"), 2);
  b->SetLoop(true);
  b->SetPitch(2);
  b->Play();
  a->Drop();
  b->Drop();
  a->Drop();  // harmless
  EXPECT_EQ(a->state(), Audio::State::Dead);
  // Still two after three drops: the repeated Drop of a must not put its source into the pool
  // twice, or two later sounds would share it.
  EXPECT_EQ(AudioService::idleSourceCount(), 2u);
  EXPECT_EQ(References("Sound/Music"), 0);

  auto c = AudioService::GetAudio("Sound/Click", "");
  ASSERT_EQ(c->source(), sb);  // the last returned
  EXPECT_EQ(sb->pitch(), 1.0f);
  // The new handle has not finished loading, so the clip is null only because the drop cleared the
  // old one.
  EXPECT_EQ(sb->clip(), nullptr);
  EXPECT_FALSE(sb->loop());
  EXPECT_FALSE(sb->isPlaying());
  EXPECT_TRUE(sb->enabled());
  EXPECT_EQ(sb->outputAudioMixerGroup(), nullptr);
  EXPECT_EQ(audioRoot_->transform()->childCount(), 2);  // no third object
}

// The clip lasts one second, so 3.5 seconds pass its end three times and playback can go on only
// by looping.
TEST_F(AudioServiceTest, ALoopingSoundPlaysOnUntilTheLoopIsOff) {
  auto music = AudioService::GetAudio("Sound/Music", "Music");
  ASSERT_TRUE(Loaded(music));
  EXPECT_FALSE(music->IsPlaying());  // loads without playing
  music->SetLoop(true);
  music->Play();
  StepSeconds(3.5f);
  EXPECT_TRUE(music->IsPlaying());
  music->SetLoop(false);
  // Slightly more than one clip length, so the sound reaches its end wherever the playhead stood
  // when the loop was turned off.
  StepSeconds(1.1f);
  EXPECT_FALSE(music->IsPlaying());
}

// Follows a one-shot from start to sweep: a sound that has ended keeps its source and its clip
// reference until the frame count reaches a multiple of kSweepFrames, and only then do both go
// back.
TEST_F(AudioServiceTest, AFinishedOneShotIsSweptAtTheNextMultipleOf600Frames) {
  // The volume of 2 lies outside the range on purpose; the pitch of 1.5 gives the later reuse of
  // the source something to reset.
  AudioService::PlayOneShot("Sound/Click", 2.0f, "SFX", 1.5f);
  ASSERT_EQ(AudioService::oneShotAudios().size(), 1u);
  const auto shot = AudioService::oneShotAudios().front();
  ASSERT_TRUE(Loaded(shot));
  engine::AudioSource* source = shot->source();
  EXPECT_EQ(source->pitch(), 1.5f);
  EXPECT_EQ(source->volume(), 1.0f);  // clamped
  EXPECT_EQ(References("Sound/Click"), 1);
  StepUntil([&] { return !source->isPlaying(); });
  // Still held on every frame before the sweep's.
  while ((engine::Time::frameCount() + 1) % AudioService::kSweepFrames != 0) {
    Step();
    ASSERT_EQ(AudioService::oneShotAudios().size(), 1u) << engine::Time::frameCount();
  }
  // With an interval of 600 the loop above stops at a count such as 599, because 599 + 1 divides
  // evenly; this single step reaches 600 and runs the sweep.
  Step();
  EXPECT_EQ(engine::Time::frameCount() % AudioService::kSweepFrames, 0);
  EXPECT_TRUE(AudioService::oneShotAudios().empty());
  EXPECT_EQ(shot->state(), Audio::State::Dead);
  EXPECT_EQ(References("Sound/Click"), 0);
  EXPECT_EQ(AudioService::idleSourceCount(), 1u);

  auto next = AudioService::GetAudio("Sound/Music", "");
  EXPECT_EQ(next->source(), source);
  EXPECT_EQ(source->pitch(), 1.0f);
  EXPECT_EQ(source->volume(), 1.0f);
  EXPECT_EQ(source->clip(), nullptr);
  EXPECT_FALSE(source->loop());
}

// A handle keeps one pending callback, so a second SetOnInit during the load replaces the first.
TEST_F(AudioServiceTest, OnInitBeforeTheLoadRunsTheLastOneOnceAndAfterItAtOnce) {
  int first = 0, second = 0, late = 0;
  auto audio = AudioService::GetAudio("Sound/Music", "Music");
  ASSERT_EQ(audio->state(), Audio::State::Loading);
  audio->SetOnInit(Audio::OnInit([&] { ++first; }));
  audio->SetOnInit(Audio::OnInit([&] { ++second; }));
  ASSERT_TRUE(Loaded(audio));
  // The extra frames would expose a callback that runs again after the load.
  Step(10);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  audio->SetOnInit(Audio::OnInit([&] { ++late; }));
  // No frame is stepped in between: on a loaded handle the callback runs inside SetOnInit.
  EXPECT_EQ(late, 1);
}

// Dropping during a load returns the source at once, while the load itself runs on. When it ends,
// the handle turns from Dead to Fail, keeps no reference to the clip and never runs its callback.
TEST_F(AudioServiceTest, DropWhileLoadingEndsInFailWithoutAReference) {
  int inits = 0;
  auto audio = AudioService::GetAudio("Sound/Music", "Music");
  audio->SetOnInit(Audio::OnInit([&] { ++inits; }));
  audio->Drop();
  EXPECT_EQ(AudioService::idleSourceCount(), 1u);
  EXPECT_EQ(audio->state(), Audio::State::Dead);
  // Dead until the load ends, then Fail.
  ASSERT_TRUE(StepUntil([&] { return audio->state() == Audio::State::Fail; }));
  EXPECT_EQ(References("Sound/Music"), 0);
  EXPECT_EQ(inits, 0);

  // A handle let go of without Drop drops itself, loaded or not.
  auto kept = AudioService::GetAudio("Sound/Music", "Music");
  ASSERT_TRUE(Loaded(kept));
  EXPECT_EQ(References("Sound/Music"), 1);
  kept.reset();
  EXPECT_EQ(References("Sound/Music"), 0);
  // The count stays at one because each request here takes the same pooled source and gives it
  // back.
  EXPECT_EQ(AudioService::idleSourceCount(), 1u);
  auto gone = AudioService::GetAudio("Sound/Music", "Music");
  gone.reset();
  EXPECT_EQ(AudioService::idleSourceCount(), 1u);
  // Gives the load of the released handle time to finish; its late result must not leave a
  // reference behind.
  Step(30);
  EXPECT_EQ(References("Sound/Music"), 0);
}

// Runs a throwing loader through both GetAudio and PlayOneShot, and an empty one through GetAudio.
// Each case must end in Fail, with an error that names the path.
TEST_F(AudioServiceTest, ALoadThatThrowsOrGivesNothingFailsAndLeaksNoSource) {
  // The count of 2 matches the two cases in the table that use ThrowingLoader.
  ExpectLogged(engine::LogType::Error, "Audio: loading 'Sound/Music' failed: cannot read", 2);
  ExpectLogged(engine::LogType::Error, "Audio: loading 'Sound/Music' failed: no resource");
  struct Case {
    AudioService::Loader loader;
    bool oneShot;
  } cases[] = {{&ThrowingLoader, false}, {&ThrowingLoader, true}, {&EmptyLoader, false}};
  for (const Case& c : cases) {
    AudioService::SetLoader(c.loader);
    std::shared_ptr<Audio> audio;
    if (c.oneShot) {
      AudioService::PlayOneShot("Sound/Music", 1, "", 1);
      // PlayOneShot hands back no handle here, so the newest entry of the service's list is taken.
      audio = AudioService::oneShotAudios().back();
    } else {
      audio = AudioService::GetAudio("Sound/Music", "");
    }
    ASSERT_TRUE(Loaded(audio));
    EXPECT_EQ(audio->state(), Audio::State::Fail);
    EXPECT_EQ(audio->source(), nullptr);
    // One idle source after each case: the failed handle has given its source back, and the next
    // case takes that one again. A leak would make the pool create another and leave this count
    // short.
    EXPECT_EQ(AudioService::idleSourceCount(), 1u);
  }
  AudioService::SetLoader(nullptr);
  // The failed one-shot goes at the next sweep.
  Step(AudioService::kSweepFrames);
  EXPECT_TRUE(AudioService::oneShotAudios().empty());
}

// A clip missing from its container differs from a loader that gives nothing: the handle becomes
// Active with a null clip, and its callback still runs. Playing it has no effect.
TEST_F(AudioServiceTest, AMissingClipEndsActiveWithoutAClipAndItsOneShotIsSwept) {
  ExpectLogged(engine::LogType::Error, "has no asset 'None'", kAtLeastOnce);
  ExpectLogged(engine::LogType::Error, "载入资源(Sound/None)失败", kAtLeastOnce);
  int inits = 0;
  auto audio = AudioService::GetAudio("Sound/None", "");
  audio->SetOnInit(Audio::OnInit([&] { ++inits; }));
  ASSERT_TRUE(Loaded(audio));
  EXPECT_EQ(audio->state(), Audio::State::Active);
  EXPECT_EQ(audio->source()->clip(), nullptr);
  EXPECT_EQ(inits, 1);
  audio->Play();
  EXPECT_FALSE(audio->IsPlaying());

  AudioService::PlayOneShot("Sound/None", 1, "", 1);
  ASSERT_TRUE(Loaded(AudioService::oneShotAudios().back()));
  // Any run of kSweepFrames consecutive frames contains one multiple of that number, so a sweep is
  // certain whatever the current count.
  Step(AudioService::kSweepFrames);
  EXPECT_TRUE(AudioService::oneShotAudios().empty());
}

// Covers an empty path, an unknown group, a dropped handle and a repeated start. Each is reported
// through the log, apart from the direct Init call, which throws.
TEST_F(AudioServiceTest, ScriptMistakesAreLoggedAndChangeNothing) {
  // One error from GetAudio and one from PlayOneShot.
  ExpectLogged(engine::LogType::Error, "音频路径为空", 2);
  EXPECT_EQ(AudioService::GetAudio("", "Music"), nullptr);
  AudioService::PlayOneShot("", 1, "Music", 1);
  EXPECT_TRUE(AudioService::oneShotAudios().empty());

  // An unknown group: logged, and the sound plays outside any group.
  ExpectLogged(engine::LogType::Error, "音频组 Voice 不存在");
  auto voice = AudioService::GetAudio("Sound/Music", "Voice");
  ASSERT_TRUE(Loaded(voice));
  EXPECT_EQ(voice->source()->outputAudioMixerGroup(), nullptr);
  voice->Play();
  EXPECT_TRUE(voice->IsPlaying());

  // A dropped handle: every call logs and does nothing.
  ExpectLogged(engine::LogType::Error, "was dropped", 5);
  voice->Drop();
  voice->Play();
  voice->SetLoop(true);
  voice->SetPitch(3);
  EXPECT_FALSE(voice->IsPlaying());
  // The default pitch, not the 3 passed above, since the dropped handle ignored that call.
  EXPECT_EQ(voice->GetPitch(), 1.0f);

  // A second start of the service: the first refuses, the second AudioManager's wake is logged.
  try {
    AudioService::Init(nullptr, nullptr);
    ADD_FAILURE() << "a second Init must throw";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "AudioService无法适配场景切换或多次初始化");
  }
  ExpectLogged(engine::LogType::Exception, "AudioService无法适配场景切换或多次初始化");
  // Adding the component to an active object wakes it at once. The exception from its start ends
  // up in the log and does not reach this test.
  engine::GameObject::Create("Second")->AddComponent<AudioManager>();
  // The refused starts must leave the first mixer in place.
  EXPECT_EQ(AudioService::uniqueMixer(), mixer_.get());
}

// Checks the exposed parameter twice, first as the gain the group computes and then as the level
// of samples captured from the real output.
TEST_F(AudioServiceTest, ExposedParametersDriveTheGroupsVolume) {
  EXPECT_EQ(AudioService::GetAudioGroupNames(),
            (std::vector<std::string>{"Master", "Music", "SFX"}));
  auto music = AudioService::GetAudio("Sound/Music", "Music");
  // The group is assigned when the handle is requested, so it can be read before the clip has
  // loaded.
  engine::AudioMixerGroup* group = music->source()->outputAudioMixerGroup().get();
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->effectiveGain(), 1.0f);
  EXPECT_TRUE(AudioService::SetFloat("MusicVolume", -20));
  // The parameter is in decibels: 10^(-20 / 20) = 0.1.
  EXPECT_NEAR(group->effectiveGain(), 0.1f, 1e-6);
  EXPECT_FALSE(AudioService::SetFloat("SfxVolume", -20));
  ASSERT_TRUE(Loaded(music));

  // And the mix says so: a tone at 0.5, 20 dB down, reaches the output at 0.05.
  const auto file = root_ / "music.wav";
  std::string error;
  engine::AudioSystem::AddOutput(engine::AudioSystem::OpenCapture(file.string(), error));
  ASSERT_EQ(engine::AudioSystem::outputCount(), 1) << error;
  music->Play();
  Step(30);
  // Removing the output ends the capture before the file is read back.
  engine::AudioSystem::ClearOutputs();
  SF_INFO info{};
  SNDFILE* in = sf_open(file.string().c_str(), SFM_READ, &info);
  ASSERT_NE(in, nullptr);
  // sf_readf_float writes frames times channels values, so this buffer fits a capture of at most
  // two channels.
  std::vector<float> samples(static_cast<std::size_t>(info.frames * 2));
  sf_readf_float(in, samples.data(), info.frames);
  sf_close(in);
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::abs(v));
  // The clip's peak of 0.5 times the gain of 0.1 gives 0.05; the tolerance allows four percent.
  EXPECT_NEAR(peak, 0.05f, 0.002f);
}

// Creates no AudioManager, so nothing initialises the service.
class AudioServiceBeforeInitTest : public qztest::EngineTest {};

TEST_F(AudioServiceBeforeInitTest, CallsBeforeTheManagerStartsAreLoggedAndDoNothing) {
  // One error for each call below except Update.
  ExpectLogged(engine::LogType::Error, "AudioService: not initialised", 5);
  EXPECT_EQ(AudioService::GetAudio("Sound/Music", ""), nullptr);
  AudioService::PlayOneShot("Sound/Music", 1, "", 1);
  EXPECT_FALSE(AudioService::SetFloat("MusicVolume", 0));
  EXPECT_TRUE(AudioService::GetAudioGroupNames().empty());
  AudioService::DropAllOneShot("");
  AudioService::Update();  // the manager's own call: silent
}

}  // namespace

namespace {

// The scene's AudioManager names its mixer by an asset reference; waking up starts the service.
class AudioManagerTemplateTest : public qztest::EngineTest {};

// Packs a mixer and a scene into a container on disk, loads the scene and instantiates it. The
// service must then run with the mixer that the component's reference names.
TEST_F(AudioManagerTemplateTest, TheManagersMixerComesFromItsAssetReference) {
  // The component type has to be registered before a template that names "AudioManager" is
  // instantiated.
  QZ::Framework::RegisterFrameworkComponentTypes();
  const std::string mixer = R"({"master": {"children": [{"name": "Music"}, {"name": "Voice"}]}})";
  const std::string scene = R"({"qzTemplate": 1, "objects": [{"name": "Audio", "components": [
    {"type": "AudioManager",
     "masterMixer": {"bundle": "audio", "asset": "Main.mixer", "type": "AudioMixer"}}]}]})";
  engine::ZipWriter writer;
  writer.Add("Main.mixer", std::vector<uint8_t>(mixer.begin(), mixer.end()));
  writer.Add("Scene.prefab", std::vector<uint8_t>(scene.begin(), scene.end()));
  // The reference names the container "audio": the file's name.
  const auto dir =
      std::filesystem::temp_directory_path() / ("qz-audio-manager-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string error;
  ASSERT_TRUE(writer.Write((dir / "audio.ab").string(), error)) << error;
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile((dir / "audio.ab").string());
  ASSERT_NE(bundle, nullptr);
  auto* prefab =
      dynamic_cast<engine::Template*>(bundle->LoadAsset("Scene", engine::AssetType::Template));
  ASSERT_NE(prefab, nullptr);
  // No explicit Init follows: waking the instantiated manager is what starts the service.
  engine::Instantiate(prefab);
  ASSERT_TRUE(AudioService::isInit());
  ASSERT_NE(AudioService::uniqueMixer(), nullptr);
  // The asset's name is its file name without the extension.
  EXPECT_EQ(AudioService::uniqueMixer()->name(), "Main");
  EXPECT_EQ(AudioService::GetAudioGroupNames(),
            (std::vector<std::string>{"Master", "Music", "Voice"}));
  bundle->Unload(true);
  std::filesystem::remove_all(dir);
}

}  // namespace
