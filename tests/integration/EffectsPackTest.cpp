// An effect template with particle systems, an animator and the playable-effect component goes
// through qzpack's template check and comes back out of its container ready to play.
#include <gtest/gtest.h>

#include <filesystem>

#include "QZFramework/effects/ExternalPlayableListener.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "fixtures/EngineFixture.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "shell/ComponentTypes.h"

namespace fs = std::filesystem;

namespace {

// Writes a small content source to disk, packs it with the qzpack program and checks both
// outcomes: a template that plays, or a build that fails with a helpful message. SetUp stores the
// JSON below as Effects/Fire.prefab and Pack turns src into out. The first test then loads the
// container into the engine of the base fixture, while the second spoils a field name before
// packing. The numbers the first test expects come from this JSON, so change both together.
constexpr const char* kFire = R"({"qzTemplate": 1, "objects": [{
  "name": "Fire", "components": [{ "type": "Transform" },
    { "type": "ExternalPlayableListener", "m_AnimationLifeTime": 1.5, "m_EndPosition": {"ref": 5},
      "m_ForceSampleAtStart": true }],
  "children": [
    { "name": "Sparks", "components": [{ "type": "Transform" },
      { "type": "ParticleSystem", "m_Duration": 2, "m_Looping": true, "m_PlayOnAwake": true,
        "m_StartLifetime": [1, 2], "m_StartSpeed": 3, "m_StartSize": [0.5, 1],
        "m_StartColor": [1, 0.5, 0, 1], "m_GravityModifier": 0.2, "m_MaxParticles": 200,
        "m_RandomSeed": 11, "m_RateOverTime": 40, "m_Bursts": [{"time": 0, "count": 12}],
        "m_ShapeRadius": 0.1, "m_ShapeArc": 60 },
      { "type": "ParticleSystemRenderer", "m_Enabled": true, "m_SortingLayerID": 3,
        "m_SortingOrder": 2 }] },
    { "name": "Glow", "components": [{ "type": "Transform" },
      { "type": "Animator", "enabled": true, "m_Speed": 1, "m_Controller": { "name": "Pulse",
        "length": 1, "loop": true, "curves": [
          { "path": "", "property": "localScale.x", "keys": [[0, 1], [0.5, 2], [1, 1]] }] } }] },
    { "name": "End", "id": 5, "components": [{ "type": "Transform", "localPosition": [4, 0, 0] }] }
  ] }]})";

class EffectsPackTest : public qztest::EngineTest {
 protected:
  // The component types are registered in this process because the test instantiates the template
  // here; qzpack runs as a separate process.
  void SetUp() override {
    EngineTest::SetUp();
    QZ::Shell::RegisterAllComponentTypes();
    root_ = qztest::ScratchDir("effects-pack");
    qztest::WriteFile(root_ / "src/qzpack.json", R"({"version": "1.0.0",
      "bundles": [{"folder": "Effects"}], "scripts": {"folder": "Lua"}})");
    qztest::WriteFile(root_ / "src/Lua/Main.lua", "function Main() end\n");
    qztest::WriteFile(root_ / "src/Effects/Fire.prefab", kFire);
  }
  // The engine goes down first, so the packed files outlast whatever was loaded from them.
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(root_);
  }
  // Hands back the status and output without asserting, since one test needs the build to fail.
  qztest::RunResult Pack() {
    return qztest::RunProgram(QZPACK_PATH,
                              "build " + (root_ / "src").string() + " " + (root_ / "out").string());
  }
  fs::path root_;
};

TEST_F(EffectsPackTest, AnEffectTemplatePacksAndPlaysFromItsContainer) {
  const auto r = Pack();
  ASSERT_EQ(r.status, 0) << r.output;
  auto* bundle = engine::AssetBundle::LoadFromFile((root_ / "out/AssetBundle/effects.ab").string());
  ASSERT_NE(bundle, nullptr);
  engine::GameObject* fx = engine::Instantiate(bundle->LoadAsset<engine::Template>("Fire"));
  ASSERT_NE(fx, nullptr);
  auto* listener = fx->GetComponent<QZ::Framework::ExternalPlayableListener>();
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->GetLifeTime(), 1.5f);
  // The template's {"ref": 5} must resolve to the End object inside this instance, the one with
  // "id": 5.
  EXPECT_EQ(listener->endTransform(), fx->transform()->Find("End"));
  ASSERT_EQ(listener->runtimeParticleSystems().size(), 1u);
  ASSERT_EQ(listener->runtimeAnimators().size(), 1u);
  auto* sparks = listener->runtimeParticleSystems()[0].get();
  EXPECT_EQ(sparks->randomSeed(), 11u);
  EXPECT_EQ(sparks->bursts().size(), 1u);
  int completions = 0;
  listener->onComplete = [&](std::string) { ++completions; };
  // Two plays of 1.5 s last 3 s: the 0.5 s step below plus five more reach exactly that, hence two
  // completions.
  listener->SetAnimation("Fire", 2);
  Step(1, 0.5f);
  // 12 + 40 * 0.5 = 32; the shortest lifetime is 1 s, so none has expired, and the cap of 200 is
  // far off.
  EXPECT_EQ(sparks->particleCount(), 32) << "the burst of 12 and 20 by rate in the first 0.5 s";
  Step(5, 0.5f);
  EXPECT_EQ(completions, 2);
}

TEST_F(EffectsPackTest, AMisspeltEffectFieldFailsTheBuild) {
  // Only the case of one letter changes, close enough for the tool to suggest the right name.
  qztest::ReplaceInFile(root_ / "src/Effects/Fire.prefab", "m_AnimationLifeTime",
                        "m_AnimationLifetime");
  const auto r = Pack();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("ExternalPlayableListener: unknown field \"m_AnimationLifetime\" (did "
                          "you mean \"m_AnimationLifeTime\"?)"),
            std::string::npos)
      << r.output;
}

}  // namespace
