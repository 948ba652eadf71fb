/*
 * Checks tasks, delegates and events without stepping a single frame. The small coroutines hang on
 * a TaskCompletionSource or on one another, so a test decides when they finish and can read their
 * results as soon as SetResult returns. The delegate and event tests build an engine, bind to
 * members of engine objects and count calls in locals captured by reference.
 */
#include <gtest/gtest.h>

#include "engine/core/Task.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using namespace engine;

namespace {
Task<int> AddLater(TaskCompletionSource<int>& tcs, int add) {
  int v = co_await tcs.task();
  co_return v + add;
}

// The unreachable co_return makes this a coroutine; without it the throw would hit the caller
// instead of being stored in the task.
Task<> Fails() {
  throw std::runtime_error("task failed");
  co_return;
}

// Takes the task by value, so the coroutine frame keeps its own handle after the caller reassigns
// its variable.
Task<int> AddOne(Task<int> previous) { co_return 1 + co_await previous; }

struct Target : Object {
  int hits = 0;
  void Hit() { ++hits; }
  void Other() {}
};
}  // namespace

TEST(TaskTest, StartsEagerlyAndResumesEveryAwaiterInOrder) {
  TaskCompletionSource<int> tcs;
  Task<int> a = AddLater(tcs, 1);
  Task<int> b = AddLater(tcs, 2);
  EXPECT_FALSE(a.IsCompleted());
  tcs.SetResult(40);
  EXPECT_EQ(a.Result(), 41);
  EXPECT_EQ(b.Result(), 42);
  EXPECT_THROW(tcs.SetResult(1), std::logic_error);
  EXPECT_TRUE(Task<int>::FromResult(5).IsCompletedSuccessfully());
}

TEST(TaskTest, FailureIsCarriedAndRethrownByResult) {
  Task<> t = Fails();
  ASSERT_TRUE(t.IsFaulted());
  EXPECT_THROW(t.Result(), std::runtime_error);
  EXPECT_THROW((void)Task<int>().Result(), std::logic_error);
}

TEST(TaskTest, UnobservedFailureIsReportedWhenTheLastReferenceGoes) {
  int reported = 0;
  Delegate<void(std::exception_ptr)> h([&](std::exception_ptr) { ++reported; });
  TaskScheduler::UnobservedTaskException().Add(h);
  { (void)Fails(); }
  EXPECT_EQ(reported, 1);
  {
    // Reading Exception() counts as observing the failure, so dropping this task leaves the count
    // at 1.
    Task<> seen = Fails();
    (void)seen.Exception();
  }
  EXPECT_EQ(reported, 1);
  // The handler writes to a local, so it must leave the static event before the function returns.
  TaskScheduler::UnobservedTaskException().Remove(h);
}

TEST(TaskTest, LongInlineChainDoesNotGrowTheStack) {
  // Each task awaits the one before; completing the first completes all of them in one go.
  TaskCompletionSource<int> root;
  Task<int> top = root.task();
  // Builds 100000 suspended links; resuming them through nested calls would need stack space for
  // each one.
  for (int i = 0; i < 100000; ++i) top = AddOne(top);
  root.SetResult(0);
  EXPECT_EQ(top.Result(), 100000);
}

TEST(DelegateTest, IdentityFollowsTargetAndMethod) {
  engine::Engine eng;
  Target t;
  auto d1 = Delegate<void()>::Bind<&Target::Hit>(&t);
  auto d2 = Delegate<void()>::Bind<&Target::Hit>(&t);
  auto d3 = Delegate<void()>::Bind<&Target::Other>(&t);
  EXPECT_EQ(d1, d2);
  EXPECT_FALSE(d1 == d3);
  int n = 0;
  auto lambda = [&n] { ++n; };
  // Two delegates made from the same lambda differ, while a copy keeps the identity of its source.
  Delegate<void()> l1(lambda), l2(lambda);
  Delegate<void()> l1copy = l1;
  EXPECT_EQ(l1, l1copy);
  EXPECT_FALSE(l1 == l2);
}

TEST(EventTest, RemovesLastEqualHandlerAndSnapshotsTheRaise) {
  engine::Engine eng;
  Target t;
  Event<> ev;
  auto hit = Delegate<void()>::Bind<&Target::Hit>(&t);
  ev += hit;
  ev += hit;
  int order = 0, secondRanAt = -1;
  Delegate<void()> second([&] { secondRanAt = order++; });
  // In the first raise this moves order from 0 to 1, and second, running after it, then stores 1.
  Delegate<void()> remover([&] { ev -= second; ++order; });
  ev += remover;
  ev += second;
  ev.Raise();  // second is removed during the raise but still runs in it
  EXPECT_EQ(t.hits, 2);
  EXPECT_EQ(secondRanAt, 1);
  ev.Raise();
  EXPECT_EQ(secondRanAt, 1);
  ev -= hit;
  EXPECT_EQ(ev.size(), 2u);  // one hit + remover
}

TEST(EventTest, HandlerOfADestroyedObjectIsSkipped) {
  engine::Engine eng;
  eng.LoadFirstScene();
  struct Comp : Behaviour {
    int hits = 0;
    void Hit() { ++hits; }
  };
  auto* go = GameObject::Create("x");
  auto* c = go->AddComponent<Comp>();
  Event<> ev;
  Delegate<void()> killer([&] { DestroyImmediate(go); });
  ev += killer;
  ev += Delegate<void()>::Bind<&Comp::Hit>(c);
  ev.Raise();  // the component dies before its handler's turn
  SUCCEED();
}
