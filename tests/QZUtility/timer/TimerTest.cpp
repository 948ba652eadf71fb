#include "QZUtility/timer/Timer.h"

#include <gtest/gtest.h>

#include "QZUtility/log/Common.h"
#include "QZUtility/timer/TimeGetter.h"
#include "engine/scene/Scene.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;

namespace {
class TimerTest : public qztest::EngineTest {};

struct Recorder : engine::Object {
  std::vector<float> calls;
  void Tick(float dt) { calls.push_back(dt); }
};
}  // namespace

TEST_F(TimerTest, IntervalEntriesCarryTheRestAndFrameEntriesGetTheFrameTime) {
  Recorder half, fast, every;
  Util::AddTimer(TimerProcess::Bind<&Recorder::Tick>(&half), 0.5f);
  Util::AddTimer(TimerProcess::Bind<&Recorder::Tick>(&fast), 0.01f);
  Util::AddTimer(TimerProcess::Bind<&Recorder::Tick>(&every), 0);
  Step(60, 1.0f / 60.0f);
  ASSERT_EQ(half.calls.size(), 2u);
  EXPECT_EQ(half.calls[0], 0.5f);
  EXPECT_EQ(every.calls.size(), 60u);
  fast.calls.clear();
  Step(1, 0.05f);
  // One frame of 0.05 spans five intervals of 0.01, yet gives a single call carrying the whole
  // time.
  EXPECT_EQ(fast.calls, (std::vector<float>{0.05f}));
}

TEST_F(TimerTest, SelfRemovalAndDoubleRegistration) {
  Recorder other;
  int selfCalls = 0;
  TimerProcess self;
  // Captures self by reference because it is assigned only after the lambda exists. The callback
  // removes its own entry during the update, and the entry after it must still run in that frame.
  self = TimerProcess([&](float) {
    ++selfCalls;
    Util::RemoveTimer(self);
  });
  Util::AddTimer(self, 0);
  Util::AddTimer(TimerProcess::Bind<&Recorder::Tick>(&other), 0);
  Step(3);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(other.calls.size(), 3u);

  Recorder twice;
  auto p = TimerProcess::Bind<&Recorder::Tick>(&twice);
  Util::AddTimer(p, 0);
  Util::AddTimer(p, 0);
  Step();
  EXPECT_EQ(twice.calls.size(), 2u);
  // Removes one of the two equal registrations, so the next step adds one call: 2 + 1 = 3.
  Util::RemoveTimer(p);
  Step();
  EXPECT_EQ(twice.calls.size(), 3u);
}

TEST_F(TimerTest, ThrowingCallbackIsLoggedAndStaysRegistered) {
  int thrown = 0;
  Recorder after;
  Util::AddTimer(TimerProcess([&](float) {
                   ++thrown;
                   throw 42;  // not even a std::exception
                 }),
                 0);
  Util::AddTimer(TimerProcess::Bind<&Recorder::Tick>(&after), 0);
  Step(2);
  EXPECT_EQ(thrown, 2);
  EXPECT_EQ(after.calls.size(), 2u);
  ExpectLogged(engine::LogType::Exception, "unknown exception", 2);
  EXPECT_EQ(log_.Count(engine::LogType::Exception), 2);
}

TEST_F(TimerTest, EntryOfADestroyedObjectIsSkipped) {
  struct Comp : engine::Behaviour {
    int calls = 0;
    void Tick(float) { ++calls; }
  };
  auto* c = engine::GameObject::Create("c")->AddComponent<Comp>();
  Util::AddTimer(TimerProcess::Bind<&Comp::Tick>(c), 0);
  Step();
  // The timer is not removed first, so its entry now refers to a destroyed component. The counter
  // died with it, which leaves the log as the evidence.
  engine::DestroyImmediate(c->gameObject());
  Step(2);
  EXPECT_EQ(log_.Count(engine::LogType::Exception), 0);
}

TEST_F(TimerTest, HiddenServiceObjectsSurviveASceneLoadAndTheClockComesBack) {
  Util::AddTimer(TimerProcess([](float) {}), 0);
  Step(30);
  EXPECT_NEAR(Common::time(), 0.5f, 1e-4);
  engine::SceneManager::LoadScene("Next");
  for (const char* name : {"Timer", "MainThreadHooker"})
    EXPECT_NE(engine::GameObject::Find(name), nullptr) << name;
  ASSERT_NE(TimeGetter::instance(), nullptr);  // re-created after the load removed it
  Step(30);
  EXPECT_NEAR(Common::time(), 1.0f, 1e-4);
  EXPECT_NEAR(TimeGetter::instance()->time(), 1.0f, 1e-4);
}

TEST_F(TimerTest, TheClockIsNotCreatedFromAWorkerThread) {
  engine::DestroyImmediate(engine::GameObject::Find("TimeGetter"));
  // Starts as a non-null marker, never dereferenced, so that a null afterwards proves the worker
  // stored its result.
  TimeGetter* fromWorker = reinterpret_cast<TimeGetter*>(1);
  std::thread([&] { fromWorker = TimeGetter::instance(); }).join();
  EXPECT_EQ(fromWorker, nullptr);
  EXPECT_NE(TimeGetter::instance(), nullptr);
}
