// The mixer asset, audio sources in simulated time, the software mixer's loops and the WAV capture.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/ZipWriter.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Sdl.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/Tone.h"

using engine::AudioMixer;
using engine::AudioSource;
using engine::AudioSystem;

namespace {

// Four groups and two exposed parameters. "MusicVolume" has no "target" and so drives the volume,
// while "SfxPitch" asks for the pitch. UI sits under SFX so that tests can see values combine down
// the tree.
constexpr const char* kMixer = R"({
  "master": {"name": "Master", "children": [
    {"name": "Music", "volume": -6},
    {"name": "SFX", "pitch": 1.5, "children": [{"name": "UI", "volume": -20}]}
  ]},
  "exposed": [
    {"name": "MusicVolume", "group": "Master/Music"},
    {"name": "SfxPitch", "group": "Master/SFX", "target": "pitch"}
  ]
})";

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value. Text that does
// not parse gives a null mixer along with the failed check.
std::unique_ptr<AudioMixer> MakeMixer(const char* text = kMixer) {
  std::string error;
  auto data = engine::ParseAudioMixer(text, error);
  EXPECT_NE(data, nullptr) << error;
  return data ? std::make_unique<AudioMixer>("Mixer", data) : nullptr;
}

TEST(AudioMixerParse, RefusesBadTextWithAReason) {
  struct Case {
    const char* text;
    // A fragment of the expected message, chosen so that each case has to fail for its own reason.
    const char* reason;
  } cases[] = {
      {"[1]", "not a JSON object"},
      {"{}", "no \"master\" group"},
      {R"({"master": {"children": [{"volume": 0}]}})", "needs a \"name\""},
      {R"({"master": {"children": [{"name": "a/b"}]}})", "without '/'"},
      {R"({"master": {"volume": "loud"}})", "\"volume\" must be a number"},
      {R"({"master": {}, "exposed": [{"name": "V", "group": "Master/None"}]})", "no group at"},
      {R"({"master": {}, "exposed": [{"name": "V", "group": "Master", "target": "pan"}]})",
       "\"target\""},
      {R"({"master": {}, "exposed": [{"name": "V", "group": "Master"},
                                     {"name": "V", "group": "Master"}]})",
       "named twice"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(engine::ParseAudioMixer(c.text, error), nullptr) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
  // Nests 40 groups below the master with every bracket closed, so the text is valid JSON and only
  // the depth limit can refuse it.
  std::string deep = R"({"master": {"name": "M")";
  for (int i = 0; i < 40; ++i) deep += R"(, "children": [{"name": "g")";
  for (int i = 0; i < 40; ++i) deep += "}]";
  deep += "}}";
  std::string error;
  EXPECT_EQ(engine::ParseAudioMixer(deep, error), nullptr);
  EXPECT_NE(error.find("deeper"), std::string::npos) << error;
}

TEST(AudioMixerGroups, MatchPathsAndCombineVolumeAndPitchDownTheTree) {
  auto mixer = MakeMixer();
  std::vector<std::string> names;
  // A path matches the group it names and everything below it, parent first. Matching starts at
  // the root, so "Music" without "Master/" finds nothing.
  for (auto* g : mixer->FindMatchingGroups("Master")) names.push_back(g->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Master", "Music", "SFX", "UI"}));
  names.clear();
  for (auto* g : mixer->FindMatchingGroups("Master/SFX")) names.push_back(g->path());
  EXPECT_EQ(names, (std::vector<std::string>{"Master/SFX", "Master/SFX/UI"}));
  EXPECT_TRUE(mixer->FindMatchingGroups("Music").empty());

  auto* ui = mixer->FindMatchingGroups("Master/SFX/UI").front();
  // Decibels add up along the path: 0 for Master, 0 for SFX and -20 for UI, and 10^(-20/20) is
  // 0.1.
  EXPECT_NEAR(ui->effectiveGain(), std::pow(10.0f, -1.0f), 1e-5);
  // UI sets no pitch of its own, so the 1.5 comes from its parent SFX.
  EXPECT_FLOAT_EQ(ui->effectivePitch(), 1.5f);

  // Exposed parameters drive their group; unknown names change nothing.
  auto* music = mixer->FindMatchingGroups("Master/Music").front();
  float value = 0;
  ASSERT_TRUE(mixer->GetFloat("MusicVolume", value));
  EXPECT_FLOAT_EQ(value, -6);
  EXPECT_TRUE(mixer->SetFloat("MusicVolume", -200));  // clamped to silence
  // An exact zero, where -200 dB taken literally would leave a tiny gain above it.
  EXPECT_EQ(music->effectiveGain(), 0.0f);
  EXPECT_TRUE(mixer->SetFloat("SfxPitch", 0.5f));
  // The parameter belongs to SFX, and the change reaches UI because its pitch is worked out
  // through its parents.
  EXPECT_FLOAT_EQ(ui->effectivePitch(), 0.5f);
  EXPECT_FALSE(mixer->SetFloat("Nothing", 1));
  EXPECT_FALSE(mixer->GetFloat("Nothing", value));
  // Clearing gives the group back its authored -6 dB, not 0.
  EXPECT_TRUE(mixer->ClearFloat("MusicVolume"));
  EXPECT_FLOAT_EQ(music->volumeDb(), -6);
}

class AudioSourceTest : public qztest::EngineTest {
 protected:
  // Each source gets its own object and stays silent until a test calls Play. The caller holds the
  // clip and has to keep it alive while the source may play it.
  AudioSource* NewSource(engine::AudioClip* clip) {
    auto* source = engine::GameObject::Create("s")->AddComponent<AudioSource>();
    source->set_playOnAwake(false);
    source->set_clip(clip);
    return source;
  }
};

// Half a second of sound at 48 kHz, stepped at 60 frames a second: it ends in frame 30.
TEST_F(AudioSourceTest, PlaysOutInSimulatedTimeWithoutAnOutput) {
  auto clip = qztest::ToneClip(24000, 48000);
  struct Case {
    float pitch;
    bool loop;
    int frames;
    // The expected end is 30 frames at pitch 1, 15 at pitch 2 and 60 at pitch 0.5. Each is checked
    // one frame before and one after, so rounding at the exact end does not matter. The looping
    // case runs for more than six clip lengths.
    bool playing;
  } cases[] = {
      {1, false, 29, true},  {1, false, 31, false},   {2, false, 14, true},
      {2, false, 16, false}, {0.5f, false, 59, true}, {0.5f, false, 61, false},
      {1, true, 200, true},
  };
  for (const Case& c : cases) {
    AudioSource* source = NewSource(clip.get());
    source->set_pitch(c.pitch);
    source->set_loop(c.loop);
    source->Play();
    Step(c.frames);
    EXPECT_EQ(source->isPlaying(), c.playing)
        << "pitch " << c.pitch << " loop " << c.loop << " after " << c.frames << " frames";
    if (!c.playing) {
      EXPECT_EQ(source->time(), 0.0f);  // rewound at its end
    }
    // Removes the source before the next row, so the looping one does not play on.
    engine::DestroyImmediate(source->gameObject());
  }
}

TEST_F(AudioSourceTest, PauseStopOneShotsAndDisabling) {
  auto clip = qztest::ToneClip(24000, 48000);
  AudioSource* source = NewSource(clip.get());
  source->Play();
  // Six frames at 60 a second are 0.1 s.
  Step(6);
  source->Pause();
  const float at = source->time();
  EXPECT_NEAR(at, 0.1f, 0.001f);
  Step(10);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), at);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  // Stop rewinds to the start, unlike Pause, which kept the position. It also silences the source,
  // so the next isPlaying can only be true because of the one-shot.
  source->Stop();
  EXPECT_EQ(source->time(), 0.0f);

  // A one-shot plays on top without touching the clip, and counts as playing.
  source->PlayOneShot(clip.get(), 0.5f);
  EXPECT_TRUE(source->isPlaying());
  // One frame more than the clip's 30, so the one-shot has run out.
  Step(31);
  EXPECT_FALSE(source->isPlaying());

  // Disabled: stopped, and Play only warns.
  source->Play();
  source->set_enabled(false);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_FALSE(source->isPlaying());
}

// Runs two copies of one playback position side by side, one through the loop that produces sound
// and one through the loop that only moves the position. They have to agree after each chunk, or a
// sound would end at a different moment depending on which loop carried it.
TEST(MixingLoops, MixingAndAdvancingMoveAVoiceAlike) {
  engine::Pcm pcm;
  pcm.channels = 2;
  pcm.frequency = 44100;
  pcm.frames = 1000;
  // Holds one frame more than pcm.frames, 1001 in all, and the two lines below set that extra
  // frame to zero. A read one frame past the last therefore stays inside the buffer.
  pcm.samples.assign(static_cast<std::size_t>((pcm.frames + 1) * 2), 0.25f);
  pcm.samples[static_cast<std::size_t>(pcm.frames * 2)] = 0;
  pcm.samples[static_cast<std::size_t>(pcm.frames * 2 + 1)] = 0;
  struct Case {
    double step;
    bool loop;
    // The steps cover unchanged, slower and faster playback, and 0.91875 is 44100 / 48000. With a
    // step of 1 and chunks of 64, the 1000 frames run out in round 16. A looping row of 1.7 * 333
    // moves about 566 frames a round and so wraps in its second.
    int chunk;
  } cases[] = {{1.0, false, 64},
               {0.91875, false, 100},
               {1.7, true, 333},
               {0.37, true, 1024},
               {3.9, false, 7}};
  for (const Case& c : cases) {
    double mixed = 0, advanced = 0;
    std::vector<float> out(static_cast<std::size_t>(c.chunk) * 2);
    for (int round = 0; round < 100; ++round) {
      // Cleared each round so that the limit below applies to one chunk alone; mixing that adds to
      // the buffer would otherwise build up from round to round.
      std::fill(out.begin(), out.end(), 0.0f);
      const bool a = engine::MixVoice(pcm, mixed, c.step, c.loop, 1, out.data(), c.chunk);
      const bool b = engine::AdvanceVoice(pcm.frames, advanced, c.step, c.loop, c.chunk);
      ASSERT_EQ(a, b) << "step " << c.step << " round " << round;
      ASSERT_DOUBLE_EQ(mixed, advanced) << "step " << c.step << " round " << round;
      // Samples lie between 0 and 0.25 and the gain is 1, so blending neighbouring samples cannot
      // go above 0.25.
      for (float v : out) ASSERT_LE(std::abs(v), 0.25f + 1e-6f);
      // The voice has ended in both loops, as the flags were just found equal. The looping rows go
      // through all 100 rounds.
      if (!a) break;
    }
  }
}

// The mix written to a WAV file: a tone at 0.5 through a source at volume 0.5 in a group at
// -6.02 dB comes out at 0.125 for the clip's length, then silence.
TEST_F(AudioSourceTest, TheCaptureHoldsTheMixAtItsLevelAndLength) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("qz-audio-capture-" + std::to_string(::getpid()) + ".wav");
  std::string error;
  auto capture = AudioSystem::OpenCapture(file.string(), error);
  ASSERT_NE(capture, nullptr) << error;
  // Added before Play and before the frame count is read, so the file holds exactly the frames
  // counted below.
  AudioSystem::AddOutput(std::move(capture));
  auto mixer = MakeMixer(R"({"master": {"children": [{"name": "Music", "volume": -6.0206}]}})");
  auto clip = qztest::ToneClip(24000, 48000, 440, 0.5);
  AudioSource* source = NewSource(clip.get());
  source->set_volume(0.5f);
  source->set_outputAudioMixerGroup(mixer->FindMatchingGroups("Master/Music").front());
  source->Play();
  // The counter may already have moved, so only the difference belongs to this test.
  const int64_t before = AudioSystem::framesRendered();
  // One second in 60 frames: half of it tone and half silence.
  Step(60);
  const int64_t rendered = AudioSystem::framesRendered() - before;
  // Lets go of the capture, which has to happen before the file is opened for reading.
  AudioSystem::ClearOutputs();
  // One frame of slack for rounding when 60 steps of 1/60 s are added up.
  EXPECT_NEAR(static_cast<double>(rendered), 48000, 1);

  SF_INFO info{};
  SNDFILE* in = sf_open(file.string().c_str(), SFM_READ, &info);
  ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.frames, rendered);
  std::vector<float> samples(static_cast<std::size_t>(info.frames * 2));
  EXPECT_EQ(sf_readf_float(in, samples.data(), info.frames), info.frames);
  sf_close(in);
  std::filesystem::remove(file);

  double sum = 0, peak = 0, tail = 0;
  // Looks at 23000 of the tone's 24000 frames, which keeps clear of its end. Samples alternate
  // left and right, so frame i is at 2 * i and 2 * i + 1, and both sides have to be identical.
  for (int i = 0; i < 23000; ++i) {
    sum += samples[static_cast<std::size_t>(2 * i)] * samples[static_cast<std::size_t>(2 * i)];
    peak = std::max(peak, static_cast<double>(std::abs(samples[static_cast<std::size_t>(2 * i)])));
    EXPECT_EQ(samples[static_cast<std::size_t>(2 * i)],
              samples[static_cast<std::size_t>(2 * i + 1)]);
  }
  // Starts at frame 24001, one past the frame where the tone stops, and goes through both channels
  // to the end of the file.
  for (std::size_t i = 2 * 24001; i < samples.size(); ++i)
    tail = std::max(tail, static_cast<double>(std::abs(samples[i])));
  EXPECT_NEAR(peak, 0.125, 0.002);
  // The RMS of a sine is its peak divided by the square root of 2, here about 0.088. The range
  // covers some 210 cycles, so the unfinished last one hardly shifts the result.
  EXPECT_NEAR(std::sqrt(sum / 23000), 0.125 / std::sqrt(2.0), 0.002);
  EXPECT_EQ(tail, 0.0);
}

// The device output on SDL's dummy driver (no sound card needed): it holds SDL's audio subsystem
// while it lives and lets go of it when the outputs are cleared.
TEST_F(AudioSourceTest, TheDeviceOutputHoldsSdlAudioOnlyWhileItLives) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // Copied because setenv may invalidate the text that getenv returned. From here on the pointer
  // only tells whether the variable was set at all.
  const std::string saved = before ? before : "";
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Taken before the device opens, so the checks below do not depend on handles that others
  // already hold.
  const int handles = engine::SdlLibrary::handleCount();
  std::string error;
  auto device = AudioSystem::OpenDevice(error);
  // Put back before the first ASSERT, which would leave the function early and pass the dummy
  // driver on to later tests.
  if (before) ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_NE(device, nullptr) << error;
  EXPECT_EQ(engine::SdlLibrary::handleCount(), handles + 1);
  AudioSystem::AddOutput(std::move(device));
  auto clip = qztest::ToneClip(24000, 48000);
  AudioSource* source = NewSource(clip.get());
  source->Play();
  Step(31);  // the mix goes to the device; playback keeps the engine's time
  EXPECT_FALSE(source->isPlaying());
  // The output was moved into the system, so clearing the outputs is what destroys it and brings
  // the handle count back.
  AudioSystem::ClearOutputs();
  EXPECT_EQ(engine::SdlLibrary::handleCount(), handles);
}

// The mixer as content: a template's reference to a ".mixer" entry finds the asset.
TEST_F(AudioSourceTest, AMixerEntryLoadsAsAnAudioMixerAsset) {
  engine::ZipWriter writer;
  // "{}" is valid JSON without a master group, so this entry fails when it is loaded and not when
  // the bundle is opened.
  const std::string good = kMixer, bad = "{}";
  writer.Add("Main.mixer", std::vector<uint8_t>(good.begin(), good.end()));
  writer.Add("Bad.mixer", std::vector<uint8_t>(bad.begin(), bad.end()));
  std::string error;
  const auto file = std::filesystem::temp_directory_path() /
                    ("qz-audio-mixer-" + std::to_string(::getpid()) + ".ab");
  ASSERT_TRUE(writer.Write(file.string(), error)) << error;
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(file.string());
  ASSERT_NE(bundle, nullptr);
  // Asks for no particular type, so the entry itself decides what is made, and the cast then
  // checks that it is a mixer.
  auto* mixer = dynamic_cast<AudioMixer*>(bundle->LoadAsset("Main", engine::AssetType::Any));
  ASSERT_NE(mixer, nullptr);
  EXPECT_EQ(mixer->groups().size(), 4u);
  // The names come back in the order in which the text declares them.
  EXPECT_EQ(mixer->exposedParameterNames(), (std::vector<std::string>{"MusicVolume", "SfxPitch"}));
  ExpectLogged(engine::LogType::Error, "no \"master\" group");
  EXPECT_EQ(bundle->LoadAsset("Bad", engine::AssetType::Any), nullptr);
  // Destroys the loaded mixer as well, so the pointer above must not be used after this.
  bundle->Unload(true);
  std::filesystem::remove(file);
}

}  // namespace
