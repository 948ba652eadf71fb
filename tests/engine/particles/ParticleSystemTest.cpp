#include "engine/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include "engine/Registration.h"
#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using engine::GameObject;
using engine::ParticleBurst;
using engine::ParticleSystem;

namespace {

class ParticleSystemTest : public qztest::EngineTest {
 protected:
  // A looping 5 s system with the given emission and nothing random in its motion.
  ParticleSystem* Make(float rate, std::vector<ParticleBurst> bursts = {}, float lifetime = 5,
                       GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create("PS");
    if (parent) go->transform()->SetParent(parent->transform(), false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->set_rateOverTime(rate);
    ps->set_bursts(std::move(bursts));
    ps->set_startLifetime({lifetime, lifetime});
    ps->set_startSpeed({0, 0});
    return ps;
  }
};

// Frame by frame at 60 frames per second: the k-th particle of a rate of 10 is born at k / 10 s,
// and one of 0.45 s life dies when its age reaches it.
TEST_F(ParticleSystemTest, EmissionByRateCountsFrameByFrame) {
  ParticleSystem* longLived = Make(10);
  ParticleSystem* shortLived = Make(10, {}, 0.45f);
  struct Row {
    int frames;  // since the start
    int longCount, shortCount;
  } rows[] = {{1, 0, 0},  {5, 0, 0},  {6, 1, 1},   {12, 2, 2},  {30, 5, 5},
              {34, 5, 4}, {36, 6, 5}, {60, 10, 5}, {63, 10, 4}, {120, 20, 5}};
  int at = 0;
  for (const Row& r : rows) {
    Step(r.frames - at);
    at = r.frames;
    SCOPED_TRACE("frame " + std::to_string(at));
    EXPECT_EQ(longLived->particleCount(), r.longCount);
    EXPECT_EQ(shortLived->particleCount(), r.shortCount);
    EXPECT_TRUE(longLived->isPlaying());
  }
  EXPECT_NEAR(longLived->time(), 2, 1e-4);
  Step(210);
  EXPECT_NEAR(longLived->time(), 0.5f, 1e-4) << "the 5 s loop starts over";
  EXPECT_EQ(longLived->particleCount(), 50) << "and goes on emitting (5 s life)";
}

// Bursts fire at their time in every loop; a burst at 0 fires on the first step.
TEST_F(ParticleSystemTest, BurstsFireOncePerLoop) {
  ParticleSystem* ps = Make(0, {{0, 5}, {0.5f, 20}});
  ps->set_duration(1);
  const int expected[] = {5, 25, 25, 30, 30, 50, 50, 55};  // after each 0.25 s frame
  for (int i = 0; i < 8; ++i) {
    Step(1, 0.25f);
    EXPECT_EQ(ps->particleCount(), expected[i]) << "after frame " << i + 1;
  }
}

TEST_F(ParticleSystemTest, PlayPauseStopAndAnEndingPlay) {
  ParticleSystem* ps = Make(10, {}, 0.5f);
  Step(30);
  ASSERT_EQ(ps->particleCount(), 5);
  ps->Pause();
  Step(30);
  EXPECT_TRUE(ps->isPaused());
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 5) << "paused: frames change nothing";
  ps->Play();
  Step(6);
  EXPECT_EQ(ps->particleCount(), 5);
  EXPECT_NEAR(ps->time(), 0.6f, 1e-4);

  ps->Stop();  // stop emitting: the particles age out
  EXPECT_TRUE(ps->isStopped());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_EQ(ps->time(), 0);
  EXPECT_EQ(ps->particleCount(), 5);
  Step(15);
  EXPECT_LT(ps->particleCount(), 5);
  Step(15);
  EXPECT_EQ(ps->particleCount(), 0);

  ps->Play();  // from time 0 again
  Step(30);
  EXPECT_EQ(ps->particleCount(), 5);
  ps->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);

  // A one-second play without looping stops emitting at its end and stops once empty.
  ps->set_loop(false);
  ps->set_duration(1);
  ps->Play();
  Step(60);
  EXPECT_EQ(ps->particleCount(), 5);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_NEAR(ps->time(), 1, 1e-6) << "holds at the end";
  Step(31);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());

  // Without playOnAwake a system waits for Play.
  ParticleSystem* idle = Make(10);
  idle->set_playOnAwake(false);
  Step(60);
  EXPECT_TRUE(idle->isStopped());
  EXPECT_EQ(idle->particleCount(), 0);
}

TEST_F(ParticleSystemTest, SimulateRestartsOrContinuesAndRepeatsItsParticles) {
  ParticleSystem* ps = Make(10);
  ps->set_startSpeed({1, 3});
  ps->set_startLifetime({2, 4});
  ps->set_randomSeed(7);
  ps->Simulate(1);
  EXPECT_TRUE(ps->isPaused()) << "Simulate leaves the system paused";
  EXPECT_EQ(ps->particleCount(), 10);
  const auto first = ps->particles();
  Step(10);
  EXPECT_EQ(ps->particleCount(), 10) << "paused: the frame loop leaves it";
  ps->Simulate(1, true, false);
  EXPECT_EQ(ps->particleCount(), 20) << "without restart it goes on";
  EXPECT_NEAR(ps->time(), 2, 1e-5);
  ps->Simulate(1, true, true);
  EXPECT_EQ(ps->particleCount(), 10) << "restart: back to time 0 first";
  EXPECT_EQ(ps->particles().x, first.x) << "the same seed repeats the same particles";
  EXPECT_EQ(ps->particles().lifetime, first.lifetime);
  ps->set_randomSeed(8);
  ps->Simulate(1);
  EXPECT_NE(ps->particles().x, first.x);
  ps->Simulate(-1, true, false);
  ps->Simulate(std::nanf(""), true, false);
  EXPECT_NEAR(ps->time(), 1, 1e-5) << "no time runs backwards or nowhere";
}

// withChildren reaches the systems on the objects below; without it only this one moves.
TEST_F(ParticleSystemTest, ChildSystemsFollowWithChildren) {
  ParticleSystem* parent = Make(10);
  ParticleSystem* child = Make(20, {}, 5, parent->gameObject());
  parent->Simulate(1, true);
  EXPECT_EQ(parent->particleCount(), 10);
  EXPECT_EQ(child->particleCount(), 20);
  parent->Simulate(0.5f, false, false);
  EXPECT_EQ(parent->particleCount(), 15);
  EXPECT_EQ(child->particleCount(), 20);
  parent->Play(false);
  EXPECT_TRUE(parent->isPlaying());
  EXPECT_TRUE(child->isPaused());
  parent->Play();
  EXPECT_TRUE(child->isPlaying());
  parent->Pause();
  EXPECT_TRUE(parent->isPaused());
  EXPECT_TRUE(child->isPaused());
  parent->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(child->particleCount(), 0);
  // An inactive child is not reached.
  parent->Simulate(1);
  child->gameObject()->SetActive(false);
  parent->Simulate(1, true, false);
  EXPECT_EQ(parent->particleCount(), 20);
  EXPECT_EQ(child->particleCount(), 20);
}

// One particle at rest under gravity 1 for one second: 50 fixed steps of 0.02 s integrate to
// 9.81 × 0.02² × (1 + ... + 50) = 9.81 × 0.51 below the start, one step of 1 s to 9.81. Both
// agree on the particles and their ages, and fixed steps match frames at 50 per second.
TEST_F(ParticleSystemTest, FixedStepsAgainstOneVariableStep) {
  struct Case {
    const char* what;
    bool fixed;
    float y;
  } cases[] = {{"fixed steps", true, -9.81f * 0.51f}, {"one variable step", false, -9.81f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParticleSystem* ps = Make(0, {{0, 1}});
    ps->set_gravityModifier(1);
    ps->Simulate(1, true, true, c.fixed);
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_NEAR(ps->particles().age[0], 1, 1e-5);
    EXPECT_NEAR(ps->particles().y[0], c.y, 1e-3);
    // Rate emission: the same particles and ages either way.
    ParticleSystem* rate = Make(10);
    rate->Simulate(1, true, true, c.fixed);
    ASSERT_EQ(rate->particleCount(), 10);
    EXPECT_NEAR(rate->particles().age.front(), 0.9f, 1e-5);
    EXPECT_NEAR(rate->particles().age.back(), 0, 1e-5);
  }
  ParticleSystem* framed = Make(0, {{0, 1}});
  framed->set_gravityModifier(1);
  Step(50, ParticleSystem::kFixedTimeStep);
  EXPECT_NEAR(framed->particles().y[0], -9.81f * 0.51f, 1e-3);
}

TEST_F(ParticleSystemTest, RendererBoundsAndTemplateFields) {
  engine::RegisterSceneComponentTypes();
  const std::string kTemplate = R"({"qzTemplate": 1, "objects": [{
    "name": "Spark", "components": [
      { "type": "Transform", "localPosition": [10, 20, 0] },
      { "type": "ParticleSystem", "m_Duration": 2, "m_Looping": false, "m_PlayOnAwake": false,
        "m_StartLifetime": [1, 2], "m_StartSpeed": 0, "m_StartSize": 2,
        "m_StartColor": [1, 0, 0, 1], "m_GravityModifier": 0.5, "m_MaxParticles": 50,
        "m_RandomSeed": 3, "m_RateOverTime": 0, "m_Bursts": [{"time": 0, "count": 1}],
        "m_ShapeRadius": 0, "m_ShapeArc": 90 },
      { "type": "ParticleSystemRenderer", "m_SortingOrder": 4 } ] }]})";
  std::string error;
  auto data = engine::ParseTemplate(kTemplate, error);
  ASSERT_TRUE(data) << error;
  GameObject* go = engine::InstantiateAll(*data).at(0);
  auto* ps = go->GetComponent<ParticleSystem>();
  auto* r = go->GetComponent<engine::ParticleSystemRenderer>();
  ASSERT_TRUE(ps && r);
  EXPECT_EQ(ps->duration(), 2);
  EXPECT_FALSE(ps->loop());
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(ps->startLifetime(), (engine::ParticleRange{1, 2}));
  EXPECT_EQ(ps->startSize(), (engine::ParticleRange{2, 2}));
  EXPECT_EQ(ps->maxParticles(), 50);
  EXPECT_EQ(ps->randomSeed(), 3u);
  EXPECT_EQ(ps->bursts(), (std::vector<ParticleBurst>{{0, 1}}));
  EXPECT_EQ(ps->shapeArc(), 90);
  EXPECT_EQ(r->sortingOrder(), 4);
  EXPECT_EQ(r->kind(), engine::Renderer::Kind::Particle);

  EXPECT_EQ(r->bounds(), (engine::Rect{10, 20, 0, 0})) << "no particles: empty at the object";
  ps->set_gravityModifier(0);
  ps->Simulate(0.1f);
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_EQ(r->bounds(), (engine::Rect{9, 19, 2, 2})) << "a size-2 particle at rest at the origin";
  go->transform()->set_localScale({2, 3, 1});
  EXPECT_EQ(r->bounds(), (engine::Rect{8, 17, 4, 6}));
}

}  // namespace
