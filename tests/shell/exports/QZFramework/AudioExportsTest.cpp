// AudioService and Audio as scripts see them: handles, their calls, and a handle that Lua collects
// without Drop giving its source and its reference back.
#include <memory>
#include <string>

#include "QZFramework/audio/AudioService.h"
#include "engine/scene/GameObject.h"
#include "fixtures/LuaFixture.h"
#include "fixtures/Tone.h"

namespace {

using QZ::Framework::AudioService;

// A resource that only counts its referencers: the service's loads need nothing else of one.
class CountingResource final : public QZ::Framework::IResource {
 public:
  void SetPreloadStatus() override {}
  // Finishes without suspending, so a preload never needs a frame to complete.
  engine::Task<> PreLoadAsync(QZ::Framework::LoadPriority) override { co_return; }
  bool TryUnload(bool) override { return false; }
  void TryUnloadImmediately() override {}
  void MarkOverTime() override {}
  // Only the balance matters: the tests expect count to return to 0 once the handles have let go,
  // whichever referencer took the reference.
  void AddReference(const QZ::Framework::ResourceReferencer&, std::string_view) override {
    ++count;
  }
  void RemoveReference(const QZ::Framework::ResourceReferencer&, std::string_view) override {
    --count;
  }
  const std::string& path() const override { return path_; }
  QZ::Framework::LoadStatus loadStatus() const override {
    return QZ::Framework::LoadStatus::Complete;
  }
  QZ::Framework::LoadPriority priority() const override {
    return QZ::Framework::LoadPriority::High;
  }
  int32_t referencerCount() const override { return count; }
  int32_t count = 0;

 private:
  std::string path_ = "Sound/Tone";
};

// At file scope because ToneLoader is a plain function with no captures to reach the fixture
// through. SetUp fills both before each test and TearDown empties them.
std::unique_ptr<engine::AudioClip> g_clip;
std::shared_ptr<CountingResource> g_resource;

// Ignores the path, so whatever name is loaded gives the same clip and resource. The clip goes out
// as a raw pointer and stays owned by g_clip, which therefore has to outlive the sounds playing
// it.
engine::Task<AudioService::Loaded> ToneLoader(std::string) {
  co_return AudioService::Loaded{g_clip.get(), g_resource};
}

class AudioExportsTest : public qztest::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    g_clip = qztest::ToneClip(4800, 48000);  // 0.1 s
    g_resource = std::make_shared<CountingResource>();
    std::string error;
    mixer_ = std::make_unique<engine::AudioMixer>(
        "Mixer", engine::ParseAudioMixer(
                     R"({"master": {"children": [{"name": "Music"}]},
                         "exposed": [{"name": "MusicVolume", "group": "Master/Music"}]})",
                     error));
    // The service is reached through static calls and gets the mixer as a raw pointer, so the
    // mixer is built first and Init is repeated for each test.
    AudioService::Init(mixer_.get(), engine::GameObject::Create("Audio")->transform());
    AudioService::SetLoader(&ToneLoader);
  }
  // The base teardown comes first, while the mixer, clip and resource that the service was given
  // still exist; they are released after it.
  void TearDown() override {
    LuaTest::TearDown();
    mixer_.reset();
    g_clip.reset();
    g_resource.reset();
  }
  std::unique_ptr<engine::AudioMixer> mixer_;
};

// The loader completes without suspending, so the init callback has already run once when the
// script returns. SetFloat answers true for the exposed MusicVolume and false for a name the mixer
// does not expose.
TEST_F(AudioExportsTest, AScriptPlaysASoundAndItsCollectedHandleDropsItself) {
  EXPECT_EQ(Run(R"lua(
    local S = QZ.Framework.AudioService
    local inits = 0
    sound = S.GetAudio("Sound/Tone", "Music")
    sound:SetOnInit(function() inits = inits + 1 end)
    sound:SetPitch(2)
    sound:Play()
    return inits, sound:IsPlaying(), sound:GetPitch(), table.concat(S.GetAudioGroupNames(), ","),
      S.SetFloat("MusicVolume", -10), S.SetFloat("Nothing", 0)
  )lua"),
            "1 true 2 Master,Music true false");
  EXPECT_EQ(g_resource->count, 1);
  Step(4);  // 0.1 s at pitch 2: over after 0.05 s
  EXPECT_EQ(Run("return sound:IsPlaying()"), "false");
  // The sound has ended, but the script still holds the handle, so its source is not yet back
  // among the idle ones.
  EXPECT_EQ(AudioService::idleSourceCount(), 0u);
  // An object with a finalizer needs two full collections in Lua: the first runs the finalizer,
  // the second frees the memory.
  EXPECT_EQ(Run("sound = nil; collectgarbage(); collectgarbage()"), "");
  EXPECT_EQ(AudioService::idleSourceCount(), 1u);
  EXPECT_EQ(g_resource->count, 0);
}

TEST_F(AudioExportsTest, OneShotsTakeTheirDefaultsAndBadCallsAreLogged) {
  // The empty path is passed twice, to PlayOneShot and to GetAudio, and each logs once.
  ExpectLogged(engine::LogType::Error, "音频路径为空", 2);
  // Three calls follow the first Drop: Drop, Play and GetPitch. Two log lines are expected, and
  // GetPitch still answers 1.
  ExpectLogged(engine::LogType::Error, "was dropped", 2);
  EXPECT_EQ(Run(R"lua(
    local S = QZ.Framework.AudioService
    S.PlayOneShot("Sound/Tone")
    S.PlayOneShot("")
    local none = S.GetAudio("")
    local sound = S.GetAudio("Sound/Tone")
    sound:Drop()
    sound:Drop()
    sound:Play()
    return none, sound:GetPitch()
  )lua"),
            "nil 1");
  // Only the valid PlayOneShot is listed; the one with an empty path left no entry behind.
  ASSERT_EQ(AudioService::oneShotAudios().size(), 1u);
  EXPECT_TRUE(AudioService::oneShotAudios().front()->IsPlaying());
  EXPECT_EQ(Run("QZ.Framework.AudioService.DropAllOneShot()"), "");
  EXPECT_TRUE(AudioService::oneShotAudios().empty());
  // Covers both ways of letting go: the explicit Drop of the handle and DropAllOneShot.
  EXPECT_EQ(g_resource->count, 0);
}

}  // namespace

namespace {

// The engine's audio kinds as scripts see them.
class EngineAudioExportsTest : public qztest::LuaTest {};

TEST_F(EngineAudioExportsTest, SourcesAndMixersAreReachable) {
  std::string error;
  auto mixer = std::make_unique<engine::AudioMixer>(
      "Mixer", engine::ParseAudioMixer(
                   R"({"master": {"children": [{"name": "Music", "volume": -3}]},
                       "exposed": [{"name": "MusicVolume", "group": "Master/Music"}]})",
                   error));
  engine::GameObject::Create("Speaker");
  qz::lua::Stack<engine::AudioMixer*>::push(L(), mixer.get());
  lua_setglobal(L(), "mixer");
  // The pitch of 20 reads back as 10, so the setter limits it. groups[2] is Music, as Lua counts
  // from 1 and Master comes first. GetFloat gives a success flag and a value: before is the -3
  // from the JSON, and the unknown name, last in the return list, adds both "false" and "0".
  EXPECT_EQ(Run(R"lua(
    local source = GameObject.Find("Speaker"):AddComponent(AudioSource)
    source.pitch = 20
    source.volume = 0.25
    local groups = mixer:FindMatchingGroups("Master")
    source.outputAudioMixerGroup = groups[2]
    local ok, before = mixer:GetFloat("MusicVolume")
    mixer:SetFloat("MusicVolume", -12)
    local _, after = mixer:GetFloat("MusicVolume")
    return source.pitch, source.volume, source.isPlaying, #groups,
      source.outputAudioMixerGroup.name, ok, before, after, mixer:GetFloat("None")
  )lua"),
            "10 0.25 false 2 Music true -3 -12 false 0");
  mixer.reset();
}

}  // namespace
