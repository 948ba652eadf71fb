/*
 * Tests coroutine tasks and routines: how results and failures travel, and when a coroutine frame
 * is freed. Tasks run at once up to their first incomplete await and are resumed from inside
 * SetResult, so results can be read on the next line. Routines wait for MoveNext or for the
 * engine's frames. Counted objects held inside the frames show whether each frame was destroyed,
 * including when its task, owner or engine goes first.
 */
#include "engine/core/Task.h"

#include <gtest/gtest.h>

#include "engine/core/Routine.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using namespace engine;

namespace {
// The frame keeps a reference to tcs, so the source must outlive the suspended task.
Task<int> AddLater(TaskCompletionSource<int>& tcs, int add) {
  int v = co_await tcs.task();
  co_return v + add;
}

Task<> Fails() {
  throw std::runtime_error("task failed");
  // Never reached, but it makes this function a coroutine. Without it the exception would leave
  // the call directly instead of being stored in the task.
  co_return;
}

// Taken by value so that the frame itself keeps the previous task alive while it waits.
Task<int> AddOne(Task<int> previous) { co_return 1 + co_await previous; }

// Counts live instances, to prove a coroutine frame destroyed what it held.
struct Counted {
  static inline int constructed = 0;
  static inline int destroyed = 0;
  Counted() { ++constructed; }
  Counted(const Counted&) { ++constructed; }
  ~Counted() { ++destroyed; }
  static void Reset() { constructed = destroyed = 0; }
};

Task<int> HoldsAcrossAwait(TaskCompletionSource<int>& tcs) {
  Counted held;
  co_return co_await tcs.task();
}

// The loop has no end, so held is destroyed only when the suspended frame is. The counter behind
// steps must live at least as long as the routine.
Routine HoldsAcrossYields(int* steps) {
  Counted held;
  for (;;) {
    ++*steps;
    co_yield nullptr;
  }
}

class Host : public Behaviour {};
class RoutineLifetimeTest : public qztest::EngineTest {};
}  // namespace

TEST(TaskTest, StartsEagerlyAndResumesEveryAwaiterInOrder) {
  TaskCompletionSource<int> tcs;
  Task<int> a = AddLater(tcs, 1);
  Task<int> b = AddLater(tcs, 2);
  EXPECT_FALSE(a.IsCompleted());
  // Both awaiters finish inside this call: 40 + 1 and 40 + 2. A source can be completed only once,
  // so the second SetResult below throws.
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
  // Kept in a variable because Remove needs an equal delegate, and a second one made from the same
  // capturing lambda would not be equal. It must be removed before reported goes out of scope.
  Delegate<void(std::exception_ptr)> h([&](std::exception_ptr) { ++reported; });
  TaskScheduler::UnobservedTaskException().Add(h);
  { (void)Fails(); }
  EXPECT_EQ(reported, 1);
  {
    // Looking at the exception counts as observing it, so dropping this task reports nothing and
    // the count stays at 1.
    Task<> seen = Fails();
    (void)seen.Exception();
  }
  EXPECT_EQ(reported, 1);
  TaskScheduler::UnobservedTaskException().Remove(h);
}

TEST(TaskTest, LongInlineChainDoesNotGrowTheStack) {
  // Each task awaits the one before; completing the first completes all of them in one go.
  TaskCompletionSource<int> root;
  Task<int> top = root.task();
  // Each pass drops the test's own handle to the previous task, which lives on in the new frame.
  // The root gives 0 and each of the 100000 links adds 1.
  for (int i = 0; i < 100000; ++i) top = AddOne(top);
  root.SetResult(0);
  EXPECT_EQ(top.Result(), 100000);
}

TEST(TaskTest, ADroppedSuspendedTaskFreesItsFrameWhenItsAwaitCompletes) {
  Counted::Reset();
  TaskCompletionSource<int> tcs;
  { (void)HoldsAcrossAwait(tcs); }  // nobody keeps the task
  EXPECT_EQ(Counted::constructed, 1);
  EXPECT_EQ(Counted::destroyed, 0);  // still suspended: the frame is alive
  tcs.SetResult(1);
  EXPECT_EQ(Counted::destroyed, Counted::constructed);

  // The same check with the task kept: its frame is freed on completion even though t still holds
  // the result.
  Counted::Reset();
  TaskCompletionSource<int> kept;
  Task<int> t = HoldsAcrossAwait(kept);
  kept.SetResult(7);
  EXPECT_EQ(t.Result(), 7);
  EXPECT_EQ(Counted::destroyed, Counted::constructed);
}

TEST(TaskTest, ARoutineDestroyedWhileSuspendedDestroysWhatItsFrameHeld) {
  Counted::Reset();
  int steps = 0;
  {
    Routine r = HoldsAcrossYields(&steps);
    EXPECT_EQ(Counted::constructed, 0);  // nothing runs before the first MoveNext
    EXPECT_TRUE(r.MoveNext());
    EXPECT_TRUE(r.MoveNext());
    EXPECT_EQ(steps, 2);
  }
  EXPECT_EQ(Counted::constructed, 1);
  EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(RoutineLifetimeTest, RoutinesOfADestroyedOwnerAndOfAGoneEngineFreeTheirFrames) {
  Counted::Reset();
  int steps = 0;
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  host->StartCoroutine(HoldsAcrossYields(&steps));
  Step(2);
  EXPECT_EQ(steps, 3);
  DestroyImmediate(host->gameObject());
  // Two more frames must not advance the routine, so steps stays at 3.
  Step(2);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(Counted::destroyed, Counted::constructed);

  // A routine still suspended when the engine goes.
  Counted::Reset();
  GameObject::Create("other")->AddComponent<Host>()->StartCoroutine(HoldsAcrossYields(&steps));
  Step();
  // Ends the engine inside the test, so that the counts can be checked after its teardown.
  engine_.reset();
  EXPECT_EQ(Counted::constructed, 1);
  EXPECT_EQ(Counted::destroyed, 1);
}
