/*
 * Steps a progress agent frame by frame and checks how the value it shows follows the target it is
 * given. The agent is registered with the shared timer while it updates, and the number of timer
 * entries tells whether it is running. A target below 1 lets the shown value rise only to
 * MAX_SHOW_PROGRESS, so the finished callback needs a target of 1. IncreaseByStepAsync builds on
 * this by starting a step only when the bar has reached the target of the step before. The last
 * tests destroy the agent from inside callbacks and in the middle of a sequence.
 */
#include "QZUtility/progress/ProgressAgent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "QZUtility/awaiter/Awaiters.h"
#include "QZUtility/progress/ProgressStep.h"
#include "QZUtility/timer/Timer.h"
#include "engine/core/Task.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;
using engine::Task;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The highest value shown for a target below 1; the case names and comments write it as 0.9999.
constexpr float kMax = ProgressAgent::MAX_SHOW_PROGRESS;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Task<> WaitSeconds(float seconds) { co_await seconds; }
Task<int> WaitSecondsFor(float seconds, int result) {
  co_await seconds;
  co_return result;
}
// Wraps the given task in a coroutine of its own, so a step can stay open until the test completes
// the source.
Task<> AwaitSource(Task<> task) { co_await task; }

// `ProgressStep(fn, target)` picks ProgressStep<T> from the task fn returns.
static_assert(
    std::is_same_v<decltype(ProgressStep([] { return WaitSeconds(1.0f); }, 0.5f)), ProgressStep<>>);
static_assert(std::is_same_v<decltype(ProgressStep([] { return WaitSecondsFor(1.0f, 1); }, 0.5)),
                             ProgressStep<int>>);
Task<> Fail() {
  // Waiting first makes the failure arrive through the task in a later frame and not while the
  // step is being started.
  co_await 0.1f;
  throw std::runtime_error("step failed");
}

class ProgressAgentTest : public qztest::EngineTest {
 protected:
  // Both callbacks write to the fixture, so all agents of one test share changed and finished;
  // tests that make several clear them in between. With withChanged false the agent gets an empty
  // callback, which changes how an immediate jump behaves.
  std::unique_ptr<ProgressAgent> MakeAgent(float minIncrease, float maxIncrease,
                                           bool withChanged = true) {
    return std::make_unique<ProgressAgent>(
        minIncrease, maxIncrease, ProgressAgent::FinishedProcessor([this] { ++finished; }),
        withChanged
            ? ProgressAgent::ProgressChangedProcessor([this](float v) { changed.push_back(v); })
            : ProgressAgent::ProgressChangedProcessor());
  }
  // Other users of the timer may have entries too, so tests compare this with a count taken before
  // their agent exists.
  static int TimerEntries() { return Timer::instance()->timerDataList.Count(); }
  // Frames of kFrame until the task completes or `seconds` have passed; true when it completed.
  bool StepUntilDone(const Task<>& task, float seconds) {
    // Completion is checked before each frame, so a task that is already done uses up no frames.
    for (int i = 0; i < static_cast<int>(seconds / kFrame) && !task.IsCompleted(); ++i)
      Step(1, kFrame);
    return task.IsCompleted();
  }

  std::vector<float> changed;
  int finished = 0;
};

}  // namespace

TEST_F(ProgressAgentTest, SpeedBoundsBoundTheRisePerFrame) {
  struct Case {
    const char* name;
    float minIncrease, maxIncrease;
    float shown, target;
    float dt;
    float rise;  // per frame, every frame
  };
  // At 0.4 per second a frame of 1/60 s adds about 0.0067. The 2 s frame adds 0.1 * 0.4 = 0.04 and
  // not 0.8; five of them reach 0.2, still far from the target of 0.9, so the target does not cut
  // the rise short.
  const Case cases[] = {
      {"far target: maximum speed", 0.01f, 0.4f, 0, 0.9f, kFrame, 0.4f * kFrame},
      {"target reached: creeps at the minimum", 0.01f, 0.4f, 0.5f, 0.5f, kFrame, 0.01f * kFrame},
      {"target below the shown value: creeps too", 0.01f, 0.4f, 0.5f, 0.2f, kFrame, 0.01f * kFrame},
      {"a 2 s frame counts as 0.1 s", 0.01f, 0.4f, 0, 0.9f, 2.0f, 0.1f * 0.4f},
      {"minimum 0: stands still at the target", 0, 0.4f, 0.5f, 0.5f, kFrame, 0},
      {"negative minimum is 0", -1.0f, 0.4f, 0.5f, 0.5f, kFrame, 0},
      {"maximum below the minimum is raised to it", 0.3f, 0.1f, 0, 0.9f, kFrame, 0.3f * kFrame},
      {"NaN speeds are 0", kNaN, kNaN, 0, 0.9f, kFrame, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto agent = MakeAgent(c.minIncrease, c.maxIncrease);
    agent->set_showProgress(c.shown);
    agent->set_progress(c.target);
    // Several frames are measured because the rise has to stay the same, not just start right.
    for (int frame = 0; frame < 5; ++frame) {
      const float before = agent->showProgress();
      Step(1, c.dt);
      EXPECT_NEAR(agent->showProgress() - before, c.rise, 1e-6f) << "frame " << frame;
    }
  }
}

TEST_F(ProgressAgentTest, RiseLandsExactlyOnTheTargetThenStandsStillSilently) {
  auto agent = MakeAgent(0, 0.4f);
  // Creating the agent already reported 0, which would spoil the exact comparison below.
  changed.clear();
  agent->set_progress(0.003f);  // less than one frame's rise at the maximum
  Step(3);
  // A full frame at the maximum would add about 0.0067 and overshoot 0.003, so the rise has to be
  // cut to the target itself.
  EXPECT_EQ(agent->showProgress(), 0.003f);
  EXPECT_EQ(changed, (std::vector<float>{0.003f})) << "standing still calls nothing";
}

TEST_F(ProgressAgentTest, ShownValueNeverPassesTheHoldBelowATargetOfOne) {
  // 0.99995 is above the hold but still below 1, so it is held like the others.
  for (float target : {0.5f, 0.98f, 0.9999f, 0.99995f}) {
    SCOPED_TRACE(target);
    changed.clear();
    auto agent = MakeAgent(0.1f, 0.4f);
    agent->set_progress(target);
    // Ten seconds at the minimum of 0.1 per second already cover the whole way, so the bar reaches
    // the hold even from a target of 0.5, where it has to creep on.
    for (int frame = 0; frame < 10 * 60; ++frame) {
      Step(1, kFrame);
      ASSERT_LE(agent->showProgress(), kMax) << "frame " << frame;
    }
    EXPECT_EQ(agent->showProgress(), kMax);
    EXPECT_LE(changed.back(), kMax);
    // Standing at the hold is not the end: the agent stays registered, so a later target of 1 can
    // still finish it.
    EXPECT_TRUE(agent->isUpdating());
    EXPECT_EQ(finished, 0);
  }
}

TEST_F(ProgressAgentTest, FinishedCallbackNeedsATargetOfOneAndAPositiveMinimumToEndAtOne) {
  enum class How { Rise, Immediately };
  struct Case {
    const char* name;
    float minIncrease;
    float target;
    How how;
    int finished;
  };
  // With a positive minimum, a bar that was set to 1 at once tries to creep on in the next frame
  // and finishes there. With a minimum of 0 nothing moves once 1 is shown, so that agent stays at
  // 1 unfinished; it finishes only if the rise itself lands on 1.
  const Case cases[] = {
      {"rises to 1", 0.01f, 1.0f, How::Rise, 1},
      {"a target above 1 is 1", 0.01f, 1.5f, How::Rise, 1},
      {"shown at once, then the next frame finishes", 0.01f, 1.0f, How::Immediately, 1},
      {"0.9999 is held, never finished", 0.01f, 0.9999f, How::Rise, 0},
      {"minimum 0 shown at once stands at 1 forever", 0, 1.0f, How::Immediately, 0},
      {"minimum 0 still finishes when it rises onto 1", 0, 1.0f, How::Rise, 1},
  };
  const int baseEntries = TimerEntries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter belongs to the fixture and would carry over from the previous case.
    finished = 0;
    changed.clear();
    auto agent = MakeAgent(c.minIncrease, 0.4f);
    if (c.how == How::Rise) agent->set_progress(c.target);
    else agent->ChangeProgressImmediately(c.target);
    Step(10 * 60, kFrame);
    EXPECT_EQ(finished, c.finished);
    EXPECT_EQ(agent->isUpdating(), c.finished == 0);
    // A finished agent has left the timer, while an unfinished one keeps its single entry until it
    // is destroyed at the end of the iteration.
    EXPECT_EQ(TimerEntries(), baseEntries + (c.finished == 0 ? 1 : 0));
    if (c.finished) {
      EXPECT_EQ(agent->showProgress(), 1.0f);
      // Only the immediate jump reports 1; the finishing frame calls the finished callback alone.
      EXPECT_EQ(changed.back() == 1.0f, c.how == How::Immediately);
      const auto calls = changed.size();
      Step(10);
      EXPECT_EQ(changed.size(), calls) << "a finished agent is stopped";
    }
  }
}

TEST_F(ProgressAgentTest, ChangeProgressImmediatelyNeverLowersTheShownValue) {
  auto agent = MakeAgent(0.01f, 0.4f);
  agent->ChangeProgressImmediately(0.5f);
  changed.clear();
  agent->ChangeProgressImmediately(0.3f);
  // The lower target is accepted even though the shown value stays where it is.
  EXPECT_EQ(agent->progress(), 0.3f);
  EXPECT_EQ(agent->showProgress(), 0.5f);
  EXPECT_TRUE(changed.empty());
  Step(30);
  // With the target below the shown value the bar still creeps upward at the minimum speed.
  EXPECT_GT(agent->showProgress(), 0.5f);

  // 1 shown, then a lower target before the next frame: the hold at 0.9999 must not pull it down.
  auto full = MakeAgent(0.01f, 0.4f);
  full->ChangeProgressImmediately(1.0f);
  full->ChangeProgressImmediately(0.3f);
  for (int frame = 0; frame < 30; ++frame) {
    Step(1, kFrame);
    ASSERT_EQ(full->showProgress(), 1.0f) << "frame " << frame;
  }

  // Without a changed callback the jump is left to the per-frame update.
  auto quiet = MakeAgent(0.01f, 0.4f, false);
  quiet->ChangeProgressImmediately(0.6f);
  EXPECT_EQ(quiet->showProgress(), 0);
  // The target is stored at once in this case too; only the shown value waits for a frame.
  EXPECT_EQ(quiet->progress(), 0.6f);
}

TEST_F(ProgressAgentTest, ResetAndStopPairWithOneTimerRegistration) {
  const int baseEntries = TimerEntries();
  auto agent = MakeAgent(0.01f, 0.4f);
  // The constructor starts the agent: it reports 0 once and takes one timer entry.
  EXPECT_EQ(changed, (std::vector<float>{0}));
  EXPECT_EQ(TimerEntries(), baseEntries + 1);
  agent->ChangeProgressImmediately(0.5f);
  changed.clear();

  // Resetting a running agent clears both values without a callback and without a second timer
  // entry, which a single Stop could not remove.
  agent->Reset();  // still updating
  EXPECT_EQ(agent->progress(), 0);
  EXPECT_EQ(agent->showProgress(), 0);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(TimerEntries(), baseEntries + 1);

  agent->ChangeProgressImmediately(0.4f);
  agent->Stop();
  // The second Stop has nothing left to remove and must not take away another user's entry.
  agent->Stop();
  EXPECT_EQ(TimerEntries(), baseEntries);
  changed.clear();
  Step(10);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(agent->showProgress(), 0.4f) << "Stop keeps the values";

  // On a stopped agent Reset works like construction: it reports 0 and registers again.
  agent->Reset();
  EXPECT_EQ(changed, (std::vector<float>{0}));
  EXPECT_EQ(TimerEntries(), baseEntries + 1);
  Step();
  // The target is 0 here, so this rise comes from the minimum speed alone.
  EXPECT_GT(agent->showProgress(), 0);
}

TEST_F(ProgressAgentTest, StopInsideAnEarlierTimerCallbackTakesEffectThatFrame) {
  std::unique_ptr<ProgressAgent> later;
  int laterCalls = 0;
  ProgressAgent earlier(0.01f, 0.4f, {}, ProgressAgent::ProgressChangedProcessor([&](float) {
                          // The null check is needed because the earlier agent's constructor
                          // already calls this, before the later agent exists.
                          if (later && laterCalls >= 3) later->Stop();
                        }));
  later = std::make_unique<ProgressAgent>(
      0.01f, 0.4f, ProgressAgent::FinishedProcessor(),
      ProgressAgent::ProgressChangedProcessor([&](float) { ++laterCalls; }));
  // Drops the call made by the later agent's constructor, so only frames are counted.
  laterCalls = 0;
  Step(10);
  // The later agent reports in frames 1 to 3. In frame 4 the earlier agent runs first, sees the
  // count of 3 and stops it, so its update in that same timer walk must be skipped.
  EXPECT_EQ(laterCalls, 3);
  EXPECT_FALSE(later->isUpdating());
}

TEST_F(ProgressAgentTest, BootSequenceOfFiveStepsCompletesAtTheHold) {
  auto agent = MakeAgent(0.01f, 0.4f);
  std::vector<float> shownAtStart;
  auto step = [&](float seconds) {
    return [&, seconds] {
      // Records how far the bar was when the step began, which is compared with the previous
      // step's target below.
      shownAtStart.push_back(agent->showProgress());
      return WaitSeconds(seconds);
    };
  };
  // The targets as the boot writes them, double literals included.
  Task<> task = agent->IncreaseByStepAsync({
      std::make_shared<ProgressStep<>>(step(0.5f), 0.2),
      std::make_shared<ProgressStep<int>>(
          [&] {
            shownAtStart.push_back(agent->showProgress());
            return WaitSecondsFor(0.2f, 7);
          },
          0.5),
      std::make_shared<ProgressStep<>>(step(0.1f), 0.9),
      std::make_shared<ProgressStep<>>(
          [&] {
            shownAtStart.push_back(agent->showProgress());
            return Task<>::CompletedTask();
          },
          0.98),
      std::make_shared<ProgressStep<>>(step(0.1f), 0.9999),
  });
  // At 0.4 per second the bar needs 2.5 s for the whole way; every step adds its own time.
  ASSERT_TRUE(StepUntilDone(task, 6.0f));
  // Rethrows a failure, which completion alone would hide.
  task.Result();
  // Entry i is the target of step i - 1; the first step has nothing to wait for.
  const std::vector<float> targets = {0, 0.2f, 0.5f, 0.9f, 0.98f};
  ASSERT_EQ(shownAtStart.size(), targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i)
    EXPECT_GE(shownAtStart[i], targets[i])
        << "step " << i << " began before the bar reached the last target";
  EXPECT_EQ(agent->progress(), kMax);
  EXPECT_EQ(agent->showProgress(), kMax);
  EXPECT_EQ(finished, 0);
  // The sequence ends at the hold and not at 1, so the agent goes on updating without having
  // finished.
  EXPECT_TRUE(agent->isUpdating());
}

TEST_F(ProgressAgentTest, EveryStepTargetCompletes) {
  struct Case {
    float target;
    float progress;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // A target between the hold and 1 is lowered to the hold, because the bar could never reach
  // 0.99995 and the wait would not end. Targets above 1, infinity included, become 1. A negative
  // one is kept, and the shown 0 is already past it.
  for (Case c : {Case{0.9999f, kMax}, Case{0.99995f, kMax}, Case{1.0f, 1.0f}, Case{1.5f, 1.0f},
                 Case{inf, 1.0f}, Case{-0.5f, -0.5f}}) {
    SCOPED_TRACE(c.target);
    auto agent = MakeAgent(0.01f, 0.4f);
    Task<> task = agent->IncreaseByStepAsync(
        {std::make_shared<ProgressStep<>>([] { return Task<>::CompletedTask(); }, c.target)});
    // For targets of 1 the agent finishes and leaves the timer, yet the sequence has to notice
    // that the target was reached. The way to 1 takes 2.5 s.
    EXPECT_TRUE(StepUntilDone(task, 4.0f));
    EXPECT_EQ(agent->progress(), c.progress);
  }
}

TEST_F(ProgressAgentTest, NaNProgressIsIgnored) {
  auto agent = MakeAgent(0.01f, 0.4f);
  agent->ChangeProgressImmediately(0.3f);
  ExpectLogged(engine::LogType::Error, "参数错误",
               4);  // three refused values, then the NaN step below
  log_.Clear();
  agent->ChangeProgressImmediately(kNaN);
  agent->set_progress(kNaN);
  agent->set_showProgress(kNaN);
  // All three refused calls must leave both values as they were.
  EXPECT_EQ(agent->progress(), 0.3f);
  EXPECT_EQ(agent->showProgress(), 0.3f);
  EXPECT_EQ(log_.CountContaining("参数错误"), 3);
  Step();
  EXPECT_GT(agent->showProgress(), 0.3f) << "the update goes on";

  // A NaN step still runs, and waits for the target before it.
  float targetDuringNaNStep = -1;
  Task<> task = agent->IncreaseByStepAsync({
      std::make_shared<ProgressStep<>>([] { return Task<>::CompletedTask(); }, 0.4f),
      std::make_shared<ProgressStep<>>(
          [&] {
            targetDuringNaNStep = agent->progress();
            return Task<>::CompletedTask();
          },
          kNaN),
  });
  EXPECT_TRUE(StepUntilDone(task, 2.0f));
  // The NaN step runs, but the target stays at the 0.4 of the step before it.
  EXPECT_EQ(targetDuringNaNStep, 0.4f);
  EXPECT_EQ(agent->progress(), 0.4f);
}

TEST_F(ProgressAgentTest, AStepWithoutAFunctionIsReportedAndRunsAtOnce) {
  ExpectLogged(engine::LogType::Error, "参数错误", 2);
  // Empty, or a script's nil (the delegate's no-op): both mean "no step".
  using StepProcess = ProgressStep<>::StepProcess;
  for (const StepProcess& process : {StepProcess(), StepProcess::NoOp()}) {
    log_.Clear();
    ProgressStep<> step(process, 0.5f);
    // The missing function is reported when the step is created, before anyone runs it.
    EXPECT_EQ(log_.CountContaining("参数错误"), 1);
    EXPECT_TRUE(step.Run().IsCompletedSuccessfully());
  }
}

TEST_F(ProgressAgentTest, SequenceEdges) {
  auto agent = MakeAgent(0.01f, 0.4f);
  agent->set_progress(0.25f);

  Task<> empty = agent->IncreaseByStepAsync(std::vector<std::shared_ptr<IProgressStep>>{});
  EXPECT_TRUE(empty.IsCompletedSuccessfully());
  // An empty sequence must not touch the target that was set before.
  EXPECT_EQ(agent->progress(), 0.25f);

  // Any sequence of steps or pointers to them; a null one is reported and skipped.
  log_.Clear();
  std::vector<ProgressStep<>> values;
  values.emplace_back([] { return Task<>::CompletedTask(); }, 0.3f);
  // The vector is handed over, because the steps have to live until the bar reaches 0.3, many
  // frames after this call.
  Task<> byValue = agent->IncreaseByStepAsync(std::move(values));
  std::vector<IProgressStep*> pointers = {nullptr};
  Task<> withNull = agent->IncreaseByStepAsync(pointers);
  // The first sequence is still waiting for the bar here, as no frame has passed; the second one
  // must complete without it.
  EXPECT_TRUE(withNull.IsCompletedSuccessfully());
  ExpectLogged(engine::LogType::Error, "参数错误");
  EXPECT_EQ(log_.CountContaining("参数错误"), 1);
  EXPECT_TRUE(StepUntilDone(byValue, 2.0f));

  // A failing step fails the whole task; the target stays at its value, the rest never runs.
  bool thirdRan = false;
  Task<> failing = agent->IncreaseByStepAsync({
      std::make_shared<ProgressStep<>>([] { return Task<>::CompletedTask(); }, 0.35f),
      std::make_shared<ProgressStep<>>(&Fail, 0.5f),
      std::make_shared<ProgressStep<>>(
          [&] {
            thirdRan = true;
            return Task<>::CompletedTask();
          },
          0.7f),
  });
  EXPECT_TRUE(StepUntilDone(failing, 3.0f));
  EXPECT_THROW(failing.Result(), std::runtime_error);
  // The failing step's target was applied before its work failed, and it is not taken back.
  EXPECT_EQ(agent->progress(), 0.5f);
  // Gives the third step a chance to start wrongly before the flag is checked.
  Step(60);
  EXPECT_FALSE(thirdRan);
}

TEST_F(ProgressAgentTest, DestroyedAgentNeverCallsBack) {
  enum class Where {
    Outside,
    InItsChangedCallback,
    InItsFinishedCallback,
    InAnEarlierAgentsCallback
  };
  for (Where where : {Where::Outside, Where::InItsChangedCallback, Where::InItsFinishedCallback,
                      Where::InAnEarlierAgentsCallback}) {
    SCOPED_TRACE(static_cast<int>(where));
    const int baseEntries = TimerEntries();
    int calls = 0;
    int callsAfter = 0;
    bool destroyed = false;
    std::unique_ptr<ProgressAgent> agent;
    std::unique_ptr<ProgressAgent> earlier;
    auto destroy = [&] {
      agent.reset();
      // Set after the reset, and the callbacks test it on entry, so the call that destroys the
      // agent does not count itself.
      destroyed = true;
    };
    // Both use their own captures after destroying the agent (which holds the only copies): the
    // callback must outlive that.
    ProgressAgent::ProgressChangedProcessor onChanged = [&,
                                                         seen = std::make_shared<int>(0)](float) {
      ++calls;
      if (destroyed) ++callsAfter;
      // The first call comes from the constructor, when the pointer is still empty, so the
      // destruction waits for a later call made from the timer.
      if (where == Where::InItsChangedCallback && calls == 5) destroy();
      ++*seen;
    };
    ProgressAgent::FinishedProcessor onFinished = [&, seen = std::make_shared<int>(0)] {
      if (destroyed) ++callsAfter;
      if (where == Where::InItsFinishedCallback) destroy();
      ++*seen;
    };
    if (where == Where::InAnEarlierAgentsCallback) {
      // Registered first, so its update runs before the doomed agent's in the same timer walk.
      earlier = std::make_unique<ProgressAgent>(0.01f, 0.4f, ProgressAgent::FinishedProcessor(),
                                                ProgressAgent::ProgressChangedProcessor([&](float) {
                                                  // The earlier agent lives on and keeps calling this,
                                                  // so the flag limits the destruction to one time.
                                                  if (!destroyed && calls >= 3) destroy();
                                                }));
    }
    agent =
        std::make_unique<ProgressAgent>(0.01f, 0.4f, std::move(onFinished), std::move(onChanged));
    // The finished callback needs a target of 1, which the bar reaches after about 2.5 s, within
    // the five seconds stepped below.
    agent->set_progress(where == Where::InItsFinishedCallback ? 1.0f : 0.5f);
    Step(10);
    if (where == Where::Outside) destroy();
    Step(5 * 60);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(callsAfter, 0);
    // The destroyed agent's entry must be gone, while the earlier agent keeps its own.
    EXPECT_EQ(TimerEntries(), baseEntries + (earlier ? 1 : 0));
  }
}

TEST_F(ProgressAgentTest, StepsOfADestroyedAgentEnd) {
  enum class Where { WhileTheStepRuns, WhileWaitingForTheBar };
  for (Where where : {Where::WhileTheStepRuns, Where::WhileWaitingForTheBar}) {
    SCOPED_TRACE(static_cast<int>(where));
    auto agent = MakeAgent(0.01f, 0.4f);
    engine::TaskCompletionSource<> work;
    bool secondRan = false;
    Task<> task = agent->IncreaseByStepAsync({
        std::make_shared<ProgressStep<>>([&] { return AwaitSource(work.task()); }, 0.9f),
        std::make_shared<ProgressStep<>>(
            [&] {
              secondRan = true;
              return Task<>::CompletedTask();
            },
            0.95f),
    });
    Step(10);
    if (where == Where::WhileTheStepRuns) {
      agent.reset();
      // The step completes with its agent already gone, so the sequence has to notice that before
      // it waits for the bar or starts the next step.
      work.SetResult();
    } else {
      work.SetResult();
      Step(10);  // 0.9 is two seconds away
      agent.reset();
    }
    EXPECT_TRUE(StepUntilDone(task, 1.0f));
    // Losing the agent ends the sequence as a success and not as a failure, so whoever awaits it
    // simply goes on.
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_FALSE(secondRan);
  }
}
