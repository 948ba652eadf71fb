#include "QZFramework/effects/ExternalPlayableListener.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "QZFramework/ComponentTypes.h"
#include "engine/Registration.h"
#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using engine::GameObject;
using engine::ParticleSystem;
using QZ::Framework::ExternalPlayableListener;

namespace {

// "Fire": the listener on the root, a looping 5 s particle system on "Sparks" and an animator
// on "Glow" whose 5 s looping clip sets Glow's x scale to the clip time, so both show how far
// the effect has been advanced.
const char* const kEffect = R"({"qzTemplate": 1, "objects": [{
  "name": "Fire", "components": [{ "type": "Transform" },
    { "type": "ExternalPlayableListener", "m_ForceSampleAtStart": FORCE, "m_EndPosition": {"ref": 9} }],
  "children": [
    { "name": "Sparks", "components": [{ "type": "Transform" },
      { "type": "ParticleSystem", "m_Duration": 5, "m_RateOverTime": 10, "m_StartLifetime": 5,
        "m_Bursts": [{"time": 0, "count": 3}] }] },
    { "name": "Glow", "components": [{ "type": "Transform" },
      { "type": "Animator", "m_Controller": { "length": 5, "curves": [
        { "property": "localScale.x", "keys": [[0, 0], [5, 5]] }] } }] },
    { "name": "Off", "active": false, "components": [{ "type": "Transform" },
      { "type": "ParticleSystem" },
      { "type": "Animator", "m_Controller": { "length": 1 } }] },
    { "name": "End", "id": 9 } ] }]})";

class ExternalPlayableListenerTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterSceneComponentTypes();
    QZ::Framework::RegisterFrameworkComponentTypes();
  }
  GameObject* Make(bool forceSample = false, const std::string& text = kEffect) {
    std::string t = text;
    if (auto at = t.find("FORCE"); at != std::string::npos)
      t.replace(at, 5, forceSample ? "true" : "false");
    std::string error;
    auto data = engine::ParseTemplate(t, error);
    EXPECT_TRUE(data) << error;
    return engine::InstantiateAll(*data).at(0);
  }
  static ParticleSystem* Sparks(GameObject* fx) {
    return fx->transform()->Find("Sparks")->gameObject()->GetComponent<ParticleSystem>();
  }
  static float GlowTime(GameObject* fx) { return fx->transform()->Find("Glow")->localScale().x; }
};

// The playing rules frame by frame. Events per frame: S start, C complete, E end; after each
// frame the particle system's and the animator's time (the same 5 s loop).
TEST_F(ExternalPlayableListenerTest, PlaysCountsAndEndsFrameByFrame) {
  struct Case {
    const char* what;
    float life;  // -1: the fresh default, left alone
    float speed;
    int count;
    int reRequest;  // > 0: the first onComplete asks for this many plays
    std::vector<float> frames;
    std::vector<std::string> events;
    std::vector<float> time;
  } cases[] = {
      {"SetAnimation(name, 2) with life 1: two completions, then one end",
       1,
       1,
       2,
       0,
       {.5f, .5f, .5f, .5f, .5f, .5f},
       {"S", "C", "", "CE", "", ""},
       {.5f, 0, .5f, 1, 1, 1}},
      {"speed 0.5 doubles each play",
       1,
       .5f,
       2,
       0,
       {.5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f},
       {"S", "", "", "C", "", "", "", "CE", ""},
       {.25f, .5f, .75f, 0, .25f, .5f, .75f, 1, 1}},
      {"count 0 loops without an end",
       1,
       1,
       0,
       0,
       {.5f, .5f, .5f, .5f, .5f, .5f},
       {"S", "C", "", "C", "", "C"},
       {.5f, 0, .5f, 0, .5f, 0}},
      {"a 2.5 s frame completes one play and carries 1.5 s into the next",
       1,
       1,
       0,
       0,
       {2.5f, .25f, .25f},
       {"SC", "C", ""},
       {1.5f, .5f, .75f}},
      {"the default life time (-1): one play per frame, nothing carried over",
       -1,
       1,
       3,
       0,
       {.1f, .1f, .1f, .1f},
       {"SC", "C", "CE", ""},
       {.1f, .1f, .1f, .1f}},
      {"a request from onComplete starts afresh: no rest charged, no end, particles restart",
       1,
       1,
       1,
       2,
       {.5f, .5f, .5f, .5f, .5f, .5f},
       {"S", "C", "", "C", "", "CE"},
       {.5f, 1, .5f, 0, .5f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* fx = Make();
    auto* listener = fx->GetComponent<ExternalPlayableListener>();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->GetLifeTime(), -1);
    if (c.life != -1) listener->SetLifeTime(c.life);
    listener->SetAniSpeed(c.speed);
    std::string events;
    int completions = 0;
    listener->onStart = [&](std::string name) {
      EXPECT_EQ(name, "Fire");
      events += 'S';
    };
    listener->onComplete = [&](std::string name) {
      EXPECT_EQ(name, "Fire");
      events += 'C';
      if (++completions == 1 && c.reRequest > 0) listener->SetAnimation("Fire", c.reRequest);
    };
    listener->onEnd = [&](std::string) { events += 'E'; };
    listener->SetAnimation("Fire", c.count);
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      events.clear();
      Step(1, c.frames[i]);
      EXPECT_EQ(events, c.events[i]) << "frame " << i + 1;
      EXPECT_NEAR(Sparks(fx)->time(), c.time[i], 1e-4) << "frame " << i + 1;
      EXPECT_NEAR(GlowTime(fx), c.time[i], 1e-4) << "frame " << i + 1;
      EXPECT_TRUE(Sparks(fx)->isPaused()) << "the listener, not the engine, moves it";
    }
    engine::DestroyImmediate(fx);
  }
}

TEST_F(ExternalPlayableListenerTest, CreationTakesTheEffectFromTheEngine) {
  GameObject* fx = Make();
  auto* listener = fx->GetComponent<ExternalPlayableListener>();
  ASSERT_EQ(listener->runtimeParticleSystems().size(), 1u) << "active children only";
  ASSERT_EQ(listener->runtimeAnimators().size(), 2u) << "every animator below";
  for (const auto& a : listener->runtimeAnimators()) EXPECT_FALSE(a->enabled());
  EXPECT_NE(fx->GetComponent<engine::SortingGroup>(), nullptr);
  EXPECT_EQ(listener->endTransform(), fx->transform()->Find("End"));
  EXPECT_EQ(listener->speed(), 1);
  Step(30);
  EXPECT_EQ(Sparks(fx)->particleCount(), 0) << "idle: nothing plays by itself";
  EXPECT_TRUE(Sparks(fx)->isPaused());
  EXPECT_EQ(GlowTime(fx), 0);

  // A request with the wrong name throws and changes nothing.
  listener->SetAnimation("Fire", 2);
  try {
    listener->SetAnimation("Ice", 5);
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "SetAnimation: 传入的粒子动画名错误 prefab:Fire name: Ice");
  }
  EXPECT_EQ(listener->animationCount(), 2);
  EXPECT_FALSE(listener->isLoop());
}

// "(Clone)" is no part of the effect's name: neither for an object named so before the listener
// wakes, nor for a copy, which the engine names after it has woken.
TEST_F(ExternalPlayableListenerTest, AnswersOnlyToItsNameWithoutClone) {
  GameObject* odd = GameObject::Create("Boom(Clone)(Clone)");
  auto* direct = odd->AddComponent<ExternalPlayableListener>();
  EXPECT_EQ(direct->animationName(), "Boom");
  EXPECT_EQ(odd->name(), "Boom");

  GameObject* copy = engine::Instantiate(Make());
  ASSERT_NE(copy, nullptr);
  auto* listener = copy->GetComponent<ExternalPlayableListener>();
  EXPECT_EQ(listener->animationName(), "Fire");
  EXPECT_THROW(listener->SetAnimation("Fire(Clone)", 1), std::logic_error);
  listener->SetAnimation("Fire", 1);
  Step();
  EXPECT_EQ(copy->name(), "Fire") << "renamed before its first frame";
}

TEST_F(ExternalPlayableListenerTest, ForceSampleShowsParticlesAtOnceAndTheFirstPlayRestarts) {
  GameObject* fx = Make(true);
  auto* listener = fx->GetComponent<ExternalPlayableListener>();
  Step(1, 0.5f);
  EXPECT_EQ(Sparks(fx)->particleCount(), 3) << "the burst at 0, sampled for 0.005 s";
  EXPECT_NEAR(Sparks(fx)->time(), 0.005f, 1e-6);
  listener->SetLifeTime(1);
  listener->SetAnimation("Fire", 1);
  Step(1, 0.25f);
  EXPECT_NEAR(Sparks(fx)->time(), 0.25f, 1e-5) << "restarted, not 0.255";
  EXPECT_EQ(Sparks(fx)->particleCount(), 5) << "burst of 3 and 2 by rate in 0.25 s";
}

TEST_F(ExternalPlayableListenerTest, AnAnimatorWithoutControllerIsReportedAndStillDisabled) {
  ExpectLogged(engine::LogType::Error, "Smoke--Puff的控制器为空");
  GameObject* fx = GameObject::Create("Smoke");
  GameObject* puff = GameObject::Create("Puff");
  puff->transform()->SetParent(fx->transform(), false);
  auto* animator = puff->AddComponent<engine::Animator>();
  fx->AddComponent<ExternalPlayableListener>();
  EXPECT_FALSE(animator->enabled());
}

// A handler may destroy the effect it is told about, at once; the listener must not touch itself
// afterwards.
TEST_F(ExternalPlayableListenerTest, AHandlerMayDestroyTheEffectAtOnce) {
  for (const char* which : {"start", "complete"}) {
    SCOPED_TRACE(which);
    GameObject* fx = Make(true);
    auto* listener = fx->GetComponent<ExternalPlayableListener>();
    engine::Ref<GameObject> alive(fx);
    const auto destroy = [fx](std::string) { engine::DestroyImmediate(fx); };
    if (std::string(which) == "start") listener->onStart = destroy;
    else listener->onComplete = destroy;
    listener->SetAnimation("Fire", 2);
    Step(1, 0.1f);
    EXPECT_FALSE(alive);
  }
}

class FakeMesh : public engine::Renderer {
 public:
  Kind kind() const override { return Kind::Mesh; }
};
class FakeSkinnedMesh : public engine::Renderer {
 public:
  Kind kind() const override { return Kind::SkinnedMesh; }
};

TEST_F(ExternalPlayableListenerTest, SortingReachesMeshRenderersAndTheGroup) {
  GameObject* fx = Make();
  auto* mesh = fx->transform()->Find("Glow")->gameObject()->AddComponent<FakeMesh>();
  auto* skinned = fx->transform()->Find("Off")->gameObject()->AddComponent<FakeSkinnedMesh>();
  auto* particles =
      fx->transform()->Find("Sparks")->gameObject()->AddComponent<engine::ParticleSystemRenderer>();
  auto* listener = fx->GetComponent<ExternalPlayableListener>();
  auto* group = fx->GetComponent<engine::SortingGroup>();
  listener->SetSortingInfo(3, 7);
  for (engine::Renderer* r : std::vector<engine::Renderer*>{mesh, skinned}) {
    EXPECT_EQ(r->sortingLayerID(), 3);
    EXPECT_EQ(r->sortingOrder(), 7);
  }
  EXPECT_EQ(group->sortingLayerID(), 3);
  EXPECT_EQ(group->sortingOrder(), 7);
  EXPECT_EQ(particles->sortingOrder(), 0) << "particles sort through the group";
  listener->SetSortingOrder(-2);
  EXPECT_EQ(mesh->sortingOrder(), -2);
  EXPECT_EQ(mesh->sortingLayerID(), 3);
  EXPECT_EQ(group->sortingOrder(), -2);
  listener->SetSortingLayerId(5);
  EXPECT_EQ(skinned->sortingLayerID(), 5);
  EXPECT_EQ(skinned->sortingOrder(), -2);
  EXPECT_EQ(group->sortingLayerID(), 5);
}

}  // namespace
