#include "QZFramework/core/Updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "QZFramework/core/Game.h"
#include "engine/scene/Scene.h"
#include "fixtures/AllocationCounter.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;
using Handler = engine::Delegate<void()>;

namespace {
std::vector<std::string> g_calls;

// An ordinary scene behaviour: the drivers must run around it.
class Ordinary : public engine::Behaviour {
 public:
  void Update() override { g_calls.push_back("behaviour.Update"); }
  void LateUpdate() override { g_calls.push_back("behaviour.LateUpdate"); }
};

class UpdaterTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_calls.clear();
  }
  static Handler Record(std::string what) {
    return Handler([what] { g_calls.push_back(what); });
  }
  int Count(const std::string& what) const {
    return static_cast<int>(std::count(g_calls.begin(), g_calls.end(), what));
  }
};
}  // namespace

TEST_F(UpdaterTest, StartTwiceMakesOneDriverObject) {
  Updater::Start();
  Updater::Start();
  int objects = 0;
  for (auto& root : engine::SceneManager::roots()) objects += root->name() == "Updater";
  EXPECT_EQ(objects, 1);
  std::vector<GameEarlyBehaviour*> early;
  Updater::s_Go->GetComponents(early);
  EXPECT_EQ(early.size(), 1u);
  EXPECT_NE(Updater::s_Go->GetComponent<GameLateBehaviour>(), nullptr);
}

TEST_F(UpdaterTest, EventsRunAroundTheSceneInFrameOrder) {
  engine::GameObject::Create("scene")->AddComponent<Ordinary>();
  Updater::onLastLateUpdate += Record("last");
  Updater::onLateUpdate += Record("late");
  Updater::onUpdate += Record("update1");
  Updater::onUpdate += Record("update2");
  Updater::Start();  // created after the ordinary behaviour, still runs first
  Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"update1", "update2", "behaviour.Update", "late",
                                               "behaviour.LateUpdate", "last"}));
}

TEST_F(UpdaterTest, RareEventsNeedStrictlyMoreThanFiveSecondsAndFireOncePerFrame) {
  Updater::onRareUpdate += Record("rare");
  Updater::onRareLateUpdate += Record("rareLate");
  Updater::Start();
  // 1.25 is exact in binary, so the sum is 5.0 without rounding and tests the strict comparison.
  Step(4, 1.25f);  // exactly 5.0 s
  EXPECT_EQ(Count("rare"), 0);
  // The total is now 5.25: the events fire and 0.25 s is carried over.
  Step(1, 0.25f);
  EXPECT_EQ(Count("rare"), 1);
  EXPECT_EQ(Count("rareLate"), 1);
  g_calls.clear();
  // Firing takes 5 s off the backlog: 12.25 leaves 7.25, which fires in the next frame even with a
  // zero step and leaves 2.25, too little for a third time.
  Step(1, 12.0f);  // 12.25 s of backlog: fires now and once more in the next frame
  EXPECT_EQ(Count("rare"), 1);
  Step(1, 0.0f);
  EXPECT_EQ(Count("rare"), 2);
  Step(1, 0.0f);
  EXPECT_EQ(Count("rare"), 2);
}

TEST_F(UpdaterTest, HandlerRemovingItselfCompletesAndTheRestStillRun) {
  // Declared before it is assigned, because the lambda captures it by reference in order to remove
  // itself.
  Handler self;
  self = Handler([&] {
    Updater::onUpdate -= self;
    // Runs after the removal, so the closure must outlive its own entry in the list. Over two
    // frames this gives one "self done" and two "after".
    g_calls.push_back("self done");
  });
  Updater::onUpdate += self;
  Updater::onUpdate += Record("after");
  Updater::Start();
  Step(2);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"self done", "after", "after"}));
}

TEST_F(UpdaterTest, ThrowingHandlerStopsOnlyThatFramesLaterHandlers) {
  bool fail = true;
  Updater::onUpdate += Handler([&] {
    if (fail) throw std::runtime_error("handler failed");
  });
  Updater::onUpdate += Record("after");
  Updater::Start();
  Step();
  EXPECT_EQ(Count("after"), 0);
  ExpectLogged(engine::LogType::Exception, "handler failed");
  EXPECT_TRUE(log_.Contains("handler failed"));
  fail = false;
  Step();
  EXPECT_EQ(Count("after"), 1);
}

TEST_F(UpdaterTest, RemoveTakesTheLastEqualHandler) {
  struct Target : engine::Object {
    void Hit() { g_calls.push_back("hit"); }
  } target;
  auto hit = Handler::Bind<&Target::Hit>(&target);
  Updater::onUpdate += hit;
  Updater::onUpdate += Record("middle");
  Updater::onUpdate += hit;
  // Taking out the first equal handler instead would leave "middle", "hit".
  Updater::onUpdate -= hit;
  Updater::Start();
  Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hit", "middle"}));
}

TEST_F(UpdaterTest, ConcurrentSubscribersLoseNoChange) {
  constexpr int kThreads = 4, kEach = 500;
  std::vector<Handler> handlers;
  for (int i = 0; i < kThreads * kEach; ++i) handlers.emplace_back([] {});
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread works on its own 500 handlers: thread 2 uses 1000 to 1499.
      const std::size_t base = static_cast<std::size_t>(t * kEach);
      for (std::size_t i = 0; i < kEach; ++i) Updater::onLateUpdate += handlers[base + i];
      for (std::size_t i = 0; i < kEach; i += 2) Updater::onLateUpdate -= handlers[base + i];
      // Counted down after a thread's last change, so the stepping loop ends only when the writers
      // are done.
      --running;
    });
  Updater::Start();
  while (running > 0) Step();  // the main thread keeps raising while writers swap lists
  for (auto& th : threads) th.join();
  // Of 2000 additions each thread takes back every second one, 250 of its 500, so 1000 remain; a
  // lost addition or removal would change the total.
  EXPECT_EQ(Updater::onLateUpdate.size(), static_cast<std::size_t>(kThreads * kEach / 2));
}

TEST_F(UpdaterTest, RaisingAllocatesNothing) {
  struct Counter : engine::Object {
    int n = 0;
    void Hit() { ++n; }
  } counter;
  for (int i = 0; i < 1000; ++i) Updater::onUpdate += Handler::Bind<&Counter::Hit>(&counter);
  qztest::AllocationCounter allocations;
  // Counting starts after the 1000 subscriptions, and Raise is called directly, so neither
  // subscribing nor the rest of a frame is measured.
  allocations.Start();
  Updater::onUpdate.Raise();
  EXPECT_EQ(allocations.Stop(), 0u);
  EXPECT_EQ(counter.n, 1000);
}

TEST_F(UpdaterTest, QuitSetsTheQuittingFlagForGood) {
  engine::GameObject::Create("entry")->AddComponent<QZ::Framework::Game>();
  EXPECT_FALSE(QZ::Framework::Game::quitting());
  // No frame is stepped: the flag must follow from the announcement alone.
  engine_->AnnounceQuit();
  EXPECT_TRUE(QZ::Framework::Game::quitting());
}

TEST_F(UpdaterTest, DriverObjectSurvivesASceneLoadAndKeepsDriving) {
  Updater::onUpdate += Record("update");
  Updater::Start();
  engine::SceneManager::LoadScene("Next");
  ASSERT_TRUE(Updater::s_Go);
  Step();
  // One frame must give one call: 0 would mean that the driver went with the old scene.
  EXPECT_EQ(Count("update"), 1);
}
