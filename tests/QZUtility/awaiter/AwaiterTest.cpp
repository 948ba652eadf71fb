/*
 * Checks which values a task can co_await, when the wait ends, and what is left behind afterwards.
 * The accepted types are settled by static assertions; the rest runs small coroutines that note
 * the frame or time at which they resume. Time moves only when a test steps frames, and the
 * CoroutineAgent then evaluates the waits and polls for their end about every 0.1 s, so a task
 * resumes at a poll and not at the moment its wait is over. The tests also read the log for
 * refused or failing waits and the agent's counts for leftover routines.
 */
#include "QZUtility/awaiter/Awaiters.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "QZUtility/coroutine/CoroutineAgent.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/WaitObjects.h"

using namespace QZ::Framework;
using engine::Task;

namespace {

using qztest::Forever;
using qztest::Frame;
using qztest::TestRequest;
using qztest::TestWebRequest;

// What a task may await, decided when it compiles.
template <class T>
concept TaskCanAwait =
    requires(Task<>::promise_type& p, T&& v) { p.await_transform(std::forward<T>(v)); };
static_assert(TaskCanAwait<float>);
static_assert(TaskCanAwait<decltype([] { return true; })>);
static_assert(TaskCanAwait<std::function<bool()>>);
// The reference forms stand for awaiting a named variable, the others for awaiting a temporary.
static_assert(TaskCanAwait<WaitCondition&>);
static_assert(TaskCanAwait<std::shared_ptr<engine::AssetBundleRequest>>);
static_assert(TaskCanAwait<std::shared_ptr<TestWebRequest>&>);
static_assert(TaskCanAwait<Task<int>>);
static_assert(TaskCanAwait<TimeAwaiter&>);
// An int would convert to float without a word, so the rejection has to be by exact type.
static_assert(!TaskCanAwait<int>, "seconds are a float");
static_assert(!TaskCanAwait<double>, "seconds are a float");
static_assert(!TaskCanAwait<bool>);
static_assert(!TaskCanAwait<std::string>);
// The int result would convert to bool as well, and is refused for the same reason.
static_assert(!TaskCanAwait<decltype([] { return 1; })>, "a condition returns bool itself");

// Takes the wait by value, so it lives in the coroutine's frame while suspended; the pointer must
// stay valid until the task resumes.
template <class W>
Task<> AwaitThen(W wait, int* resumedFrame) {
  co_await wait;
  *resumedFrame = Frame();
}

// The start time is noted inside the coroutine, right before the await, so the difference covers
// the wait alone.
Task<> AwaitSeconds(float seconds, float* began, float* resumed) {
  *began = Common::time();
  co_await seconds;
  *resumed = Common::time();
}

// Hands on the result of the await, so a test can compare it with the request it passed in.
template <class R>
Task<std::shared_ptr<R>> AwaitRequest(std::shared_ptr<R> request) {
  co_return co_await request;
}

class AwaiterTest : public qztest::EngineTest {};

}  // namespace

TEST_F(AwaiterTest, ConditionResumesAtTheFirstPollAfterItTurnsTrue) {
  // dt = 1/32 s: the 0.1 s polls of an await fall 4 frames apart, from its first pass on. The
  // polls are walked before the condition, so the poll in the frame it turns true still misses it.
  struct Case {
    int trueInFrame;  // counted from the await
    int resumedFrame;
  };
  // At 1/32 s a frame, 0.1 s is 3.2 frames, hence polls in frames 1, 5, 9 and 13. True in frame 2
  // is seen at 5; true in frame 5 just misses that poll and waits for 9. Frame 1 resumes at once
  // because the first pass looks at the condition itself.
  for (Case c : {Case{1, 1}, Case{2, 5}, Case{5, 9}, Case{6, 9}, Case{9, 13}}) {
    SCOPED_TRACE(c.trueInFrame);
    // The frame count runs on from case to case, so each case measures from its own start.
    const int base = Frame();
    int resumed = -1;
    Task<> task = AwaitThen([at = base + c.trueInFrame] { return Frame() >= at; }, &resumed);
    EXPECT_EQ(resumed, -1) << "a valid await always suspends";
    // The limit of 20 frames turns a wait that never ends into a failed check instead of a hang.
    for (int i = 0; i < 20 && resumed < 0; ++i) Step(1, 1.0f / 32.0f);
    EXPECT_EQ(resumed - base, c.resumedFrame);
  }
}

TEST_F(AwaiterTest, InvalidArgumentsLogOnceAndDoNotSuspend) {
  // Stored as functions so that each await starts inside the loop, after the log was cleared. Zero
  // seconds is refused just like a negative number, NaN, an empty function or a null request.
  const std::function<Task<>(int*)> cases[] = {
      [](int* f) { return AwaitThen(0.0f, f); },
      [](int* f) { return AwaitThen(-1.0f, f); },
      [](int* f) { return AwaitThen(std::numeric_limits<float>::quiet_NaN(), f); },
      [](int* f) { return AwaitThen(std::function<bool()>(), f); },
      [](int* f) { return AwaitThen(std::shared_ptr<engine::AssetBundleRequest>(), f); },
      [](int* f) { return AwaitThen(std::shared_ptr<TestWebRequest>(), f); },
  };
  ExpectLogged(engine::LogType::Error, "参数错误", std::size(cases));
  int index = 0;
  for (const auto& start : cases) {
    SCOPED_TRACE(index++);
    log_.Clear();
    int resumed = -1;
    Task<> task = start(&resumed);
    EXPECT_TRUE(task.IsCompleted());
    // No frame was stepped, so 0 means the coroutine ran straight through its await.
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(log_.CountContaining("参数错误"), 1);
    EXPECT_EQ(log_.entries().size(), 1u);
  }
  // A refused argument must not leave a routine with the agent.
  EXPECT_EQ(CoroutineAgent::ins()->GetCounts().total(), 0);
}

TEST_F(AwaiterTest, ThrowingConditionIsLoggedOnceAndEndsTheWait) {
  int resumed = -1, evaluations = 0;
  Task<> task = AwaitThen(
      [&]() -> bool {
        ++evaluations;
        throw std::runtime_error("condition failed");
      },
      &resumed);
  Step(3);
  // The exception ends the wait in the first frame but does not reach the task, which carries on
  // after its await. The other two frames evaluate nothing.
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(log_.Count(engine::LogType::Exception), 1);
  ExpectLogged(engine::LogType::Exception, "condition failed");
  EXPECT_TRUE(log_.Contains("condition failed"));
}

TEST_F(AwaiterTest, ConditionOfADestroyedOwnerIsNeverEvaluatedAgain) {
  engine::GameObject* owner = engine::GameObject::Create("owner");
  int resumed = -1, evaluations = 0;
  Task<> task = AwaitThen(WaitCondition::Bind(owner,
                                              [&] {
                                                ++evaluations;
                                                return false;
                                              }),
                          &resumed);
  Step(2);
  engine::DestroyImmediate(owner);
  Step(10);
  // One evaluation for each of the two frames before the owner was destroyed, and none in the ten
  // after it.
  EXPECT_EQ(evaluations, 2);
  EXPECT_GT(resumed, 0) << "the wait ends rather than hanging";
  EXPECT_TRUE(log_.Contains("owner is gone"));
}

TEST_F(AwaiterTest, SecondsAwaitResumesBetweenTheTimeAndTheNextPoll) {
  for (float dt : {1.0f / 32.0f, 0.03f, 0.07f}) {
    SCOPED_TRACE(dt);
    // Declared out here because the routine that starts the task ends at once, while the task has
    // to live until it resumes.
    Task<> task;
    float began = -1, resumed = -1;
    // Started inside a pass, as the framework's awaits are.
    auto start = [](Task<>* slot, float* b, float* r) -> engine::Routine {
      *slot = AwaitSeconds(0.5f, b, r);
      // Makes the lambda a coroutine, which is what lets Run take it as a routine.
      co_return;
    };
    UtilExtend::Run(start(&task, &began, &resumed));
    for (int i = 0; i < 100 && resumed < 0; ++i) Step(1, dt);
    EXPECT_GE(resumed - began, 0.5f);
    // The latest allowed time is the 0.5 s wait, one 0.1 s poll interval and one frame, plus a
    // little for rounding: 0.67 s at a frame of 0.07 s.
    EXPECT_LE(resumed - began, 0.6f + dt + 1e-4f);
  }
}

TEST_F(AwaiterTest, RequestAwaitResumesAfterDoneAndGivesTheRequestBack) {
  auto load = std::make_shared<TestRequest>();
  auto web = std::make_shared<TestWebRequest>();
  Task<std::shared_ptr<engine::AssetBundleRequest>> loading =
      AwaitRequest(std::shared_ptr<engine::AssetBundleRequest>(load));
  Task<std::shared_ptr<TestWebRequest>> fetching = AwaitRequest(web);
  // Long enough for several polls, which must all leave the unfinished requests waiting.
  Step(30);
  EXPECT_FALSE(loading.IsCompleted());
  EXPECT_FALSE(fetching.IsCompleted());
  load->Done();
  web->Done();
  Step(8);  // the next 0.1 s poll
  ASSERT_TRUE(loading.IsCompleted());
  ASSERT_TRUE(fetching.IsCompleted());
  EXPECT_EQ(loading.Result(), load);
  EXPECT_EQ(fetching.Result(), web);

  // A wait object the agent does not know ends the wait after one pass, finished or not.
  int resumed = -1;
  Task<> other = AwaitThen(std::make_shared<Forever>(), &resumed);
  Step(8);
  EXPECT_GT(resumed, 0);
}

TEST_F(AwaiterTest, AwaiterThatDiedAtTheEndOfItsExpressionIsSafe) {
  // Run this under the sanitizer build too: the routines must only hold the shared state.
  auto request = std::make_shared<TestRequest>();
  bool flag = false;
  int calls = 0;
  WaitTimeExtend::GetAwaiter(0.2f).OnCompleted([&] { ++calls; });
  WaitConditionExtend::GetAwaiter([&] { return flag; }).OnCompleted([&] { ++calls; });
  AssetBundleRequestExtend::GetAwaiter(request).OnCompleted([&] { ++calls; });
  Step(30);
  // Only the timer has run out; the other two still wait for the flag and the request.
  EXPECT_EQ(calls, 1);
  flag = true;
  request->Done();
  Step(8);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(CoroutineAgent::ins()->GetCounts().total(), 0);
}

TEST_F(AwaiterTest, AwaitableCreatesItsAwaiterOnce) {
  // Counts the calls of the factory, to show that the base class keeps the awaiter it made.
  struct HalfSecond : AAwaitableBase<std::nullptr_t> {
    int created = 0;
    std::unique_ptr<AAwaiterBase<std::nullptr_t>> _CreateAwaiter() override {
      ++created;
      return std::make_unique<TimeAwaiter>(0.5f, true);
    }
  };
  auto awaitable = std::make_unique<HalfSecond>();
  EXPECT_EQ(&awaitable->GetAwaiter(), &awaitable->GetAwaiter());
  EXPECT_EQ(awaitable->created, 1);

  int resumed = -1;
  auto await = [](HalfSecond* a, int* r) -> Task<> {
    co_await *a;
    *r = Frame();
  };
  // The task has to reach its await before the reset below. After resuming, the coroutine may
  // touch only r, since a then points to a destroyed object.
  Task<> task = await(awaitable.get(), &resumed);
  awaitable.reset();  // the pending await holds the awaiter's state, not the awaitable
  // Covers the 0.5 s wait and the poll that follows it.
  StepSeconds(0.7f);
  EXPECT_GT(resumed, 0);
}
