#include "QZUtility/coroutine/CoroutineAgent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QZUtility/extend/UtilExtend.h"
#include "QZUtility/log/Common.h"
#include "QZUtility/timer/Timer.h"
#include "engine/core/Time.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/WaitObjects.h"

using namespace QZ::Framework;
using engine::Routine;

namespace {

// The slice clock, in 100 ns ticks; only steps that say so spend time.
int64_t g_ticks = 0;
constexpr int64_t kMs = 10'000;

using qztest::Forever;
using qztest::Frame;
using qztest::TestRequest;
using qztest::TestWebRequest;

class CoroutineAgentTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_ticks = 0;
    CoroutineAgent::SetClockForTests([] { return g_ticks; });
  }
  void TearDown() override {
    EngineTest::TearDown();
    CoroutineAgent::SetClockForTests({});
  }
  static CoroutineAgent::Counts Counts() { return CoroutineAgent::ins()->GetCounts(); }
};

Routine WaitNothing(int times, std::vector<int>* frames) {
  for (int i = 0; i < times; ++i) {
    frames->push_back(Frame());
    co_yield nullptr;
  }
  frames->push_back(Frame());
}

template <class W>
Routine YieldOnce(W wait, std::vector<int>* frames) {
  frames->push_back(Frame());
  co_yield std::move(wait);
  frames->push_back(Frame());
}

Routine Nested() { co_yield nullptr; }

// Logs "<name>@<frame>" when resumed after its wait, then spends `cost` of the slice.
template <class W>
Routine LogAfter(std::string name, W wait, int64_t cost, std::vector<std::string>* log) {
  co_yield std::move(wait);
  log->push_back(name + "@" + std::to_string(Frame()));
  g_ticks += cost;
}

Routine Spend(int index, int64_t cost, std::vector<std::pair<int, int>>* log) {
  log->push_back({index, Frame()});
  g_ticks += cost;
  co_return;
}

// The token lives as long as the routine's frame.
Routine HoldForever(std::shared_ptr<int>, float wait) {
  for (;;) {
    if (wait > 0) co_yield wait;
    else co_yield nullptr;
  }
}

}  // namespace

TEST_F(CoroutineAgentTest, StepsOncePerPassAndDropsWhatEnds) {
  std::vector<int> six, once;
  Util::StartCoroutine(WaitNothing(5, &six));
  UtilExtend::Run(WaitNothing(0, &once));
  EXPECT_TRUE(six.empty()) << "the first step never runs inside AddCoroutine";
  EXPECT_EQ(Counts().queued, 2);

  Step();
  EXPECT_EQ(once, std::vector<int>{1});
  EXPECT_EQ(Counts().total(), 1) << "a routine that ended in its first step is never filed";
  Step(7);
  EXPECT_EQ(six, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Counts().total(), 0);
}

TEST_F(CoroutineAgentTest, MissingRoutineIsRefused) {
  CoroutineAgent::ins()->AddCoroutine(Routine());
  ExpectLogged(engine::LogType::Error, "参数错误");
  EXPECT_EQ(log_.CountContaining("参数错误"), 1);
  EXPECT_EQ(Counts().total(), 0);
}

TEST_F(CoroutineAgentTest, RoutineQueuedByAStepStartsInTheSamePass) {
  std::vector<int> child;
  auto parent = [](std::vector<int>* frames) -> Routine {
    Util::StartCoroutine(WaitNothing(0, frames));
    co_return;
  };
  Util::StartCoroutine(parent(&child));
  Step();
  EXPECT_EQ(child, std::vector<int>{1});
}

TEST_F(CoroutineAgentTest, FloatWaitResumesInTheFirstFrameAtLeastThatLate) {
  for (float dt : {1.0f / 60.0f, 0.1f, 0.3f, 0.7f}) {
    SCOPED_TRACE(dt);
    float began = -1, resumed = -1;
    auto wait = [](float* b, float* r) -> Routine {
      *b = Common::time();
      co_yield 0.5f;
      *r = Common::time();
    };
    Util::StartCoroutine(wait(&began, &resumed));
    float before = Common::time();
    for (int i = 0; i < 100 && resumed < 0; ++i) {
      before = Common::time();
      Step(1, dt);
    }
    ASSERT_GE(began, 0);
    EXPECT_GE(resumed, began + 0.5f);
    EXPECT_LT(before, began + 0.5f) << "resumed a frame late";
  }
}

TEST_F(CoroutineAgentTest, EveryOtherWaitValueIsTheNextPass) {
  std::vector<std::vector<int>> frames(7);
  Util::StartCoroutine(YieldOnce(1, &frames[0]));
  Util::StartCoroutine(YieldOnce(0.5, &frames[1]));
  Util::StartCoroutine(YieldOnce(engine::WaitForEndOfFrame{}, &frames[2]));
  Util::StartCoroutine(YieldOnce(Nested(), &frames[3]));
  Util::StartCoroutine(YieldOnce(std::make_shared<Forever>(), &frames[4]));
  Util::StartCoroutine(YieldOnce(std::shared_ptr<engine::YieldInstruction>(), &frames[5]));
  Util::StartCoroutine(YieldOnce(std::string("text"), &frames[6]));
  Step(3);
  for (std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(frames[i], (std::vector<int>{1, 2})) << "wait kind " << i;
}

TEST_F(CoroutineAgentTest, NaNWaitIsLoggedAndTreatedAsTheNextPass) {
  std::vector<int> frames;
  Util::StartCoroutine(YieldOnce(std::numeric_limits<float>::quiet_NaN(), &frames));
  Step(2);
  EXPECT_EQ(frames, (std::vector<int>{1, 2}));
  ExpectLogged(engine::LogType::Error, "waits NaN seconds");
  EXPECT_EQ(log_.CountContaining("NaN"), 1);
}

TEST_F(CoroutineAgentTest, RequestsResumeInThePassThatSeesThemDone) {
  auto load = std::make_shared<TestRequest>();
  auto web = std::make_shared<TestWebRequest>();
  std::vector<std::string> log;
  Util::StartCoroutine(LogAfter("load", load, 0, &log));
  Util::StartCoroutine(LogAfter("web", web, 0, &log));
  Step(3);
  EXPECT_EQ(Counts().assetBundleRequests, 1);
  EXPECT_EQ(Counts().webRequests, 1);
  EXPECT_TRUE(log.empty());
  load->Done();
  web->Done();
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"load@4", "web@4"}));
}

TEST_F(CoroutineAgentTest, SliceBudgetStartsTheQueueInOrderAcrossFrames) {
  // Each first step spends 20 ms of the 50 ms slice: three fit into a frame.
  std::vector<std::pair<int, int>> log;
  for (int i = 0; i < 7; ++i) Util::StartCoroutine(Spend(i, 20 * kMs, &log));
  Step(4);
  EXPECT_EQ(log, (std::vector<std::pair<int, int>>{
                     {0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}}));
}

TEST_F(CoroutineAgentTest, SuspendedWalkGoesOnWithTheNextRecordOfTheSameList) {
  // dt = 1/32 s keeps every time exact; the 0.1 s waits of frame 1 are due in frame 5.
  constexpr float dt = 1.0f / 32.0f;
  auto request = std::make_shared<TestRequest>();
  std::vector<std::string> log;
  Util::StartCoroutine(LogAfter("load", request, 0, &log));
  for (int i = 0; i < 5; ++i)
    Util::StartCoroutine(LogAfter("t" + std::to_string(i), 0.1f, 20 * kMs, &log));
  Step(5, dt);
  EXPECT_EQ(log, (std::vector<std::string>{"t0@5", "t1@5", "t2@5"}));
  request->Done();  // the load-request walk comes first in a pass, but this pass is past it
  Step(2, dt);
  EXPECT_EQ(log, (std::vector<std::string>{"t0@5", "t1@5", "t2@5", "t3@6", "t4@6", "load@7"}));
}

TEST_F(CoroutineAgentTest, FailingRoutineIsLoggedAndDroppedWhileOthersKeepTheirTiming) {
  constexpr float dt = 1.0f / 32.0f;  // exact times: a 0.25 s wait is exactly 8 frames
  std::vector<float> timed;
  int perFrame = 0;
  auto timer = [](std::vector<float>* out) -> Routine {
    for (;;) {
      out->push_back(Common::time());
      co_yield 0.25f;
    }
  };
  auto counter = [](int* n) -> Routine {
    for (;;) {
      ++*n;
      co_yield nullptr;
    }
  };
  auto failsLater = []() -> Routine {
    co_yield nullptr;
    throw std::runtime_error("step failed");
  };
  auto failsAtOnce = []() -> Routine {
    throw 42;  // not even a std::exception
    co_return;
  };
  Util::StartCoroutine(timer(&timed));
  Util::StartCoroutine(failsLater());
  Util::StartCoroutine(failsAtOnce());
  Util::StartCoroutine(counter(&perFrame));
  Step(17, dt);

  EXPECT_EQ(perFrame, 17);
  ASSERT_EQ(timed.size(), 3u);
  EXPECT_EQ(timed[1] - timed[0], 0.25f);
  EXPECT_EQ(timed[2] - timed[1], 0.25f);
  // Each failure is an exception entry and a line naming the routine and its step.
  ExpectLogged(engine::LogType::Exception, "step failed");
  ExpectLogged(engine::LogType::Exception, "unknown exception");
  ExpectLogged(engine::LogType::Error, "threw at step 2 (waiting for the next pass)");
  ExpectLogged(engine::LogType::Error, "threw at step 1 (first step)");
  EXPECT_EQ(log_.Count(engine::LogType::Exception), 2);
  EXPECT_TRUE(log_.Contains("step failed"));
  EXPECT_EQ(log_.CountContaining("CoroutineAgent: routine #"), 2);
  EXPECT_TRUE(log_.Contains("threw at step 2 (waiting for the next pass)"));
  EXPECT_TRUE(log_.Contains("threw at step 1 (first step)"));
  EXPECT_EQ(Counts().total(), 2);
}

TEST_F(CoroutineAgentTest, InsAfterTheObjectWasDestroyedMakesANewAgentAndReportsTheLost) {
  auto token = std::make_shared<int>(0);
  CoroutineAgent* old = CoroutineAgent::ins();
  const int oldId = old->GetInstanceID();
  Util::StartCoroutine(HoldForever(token, 0));
  Util::StartCoroutine(HoldForever(token, 10));
  Step();
  Util::StartCoroutine(HoldForever(token, 0));  // still queued
  engine::DestroyImmediate(old->gameObject());

  EXPECT_EQ(token.use_count(), 1) << "the lost routines are destroyed with the agent";
  EXPECT_EQ(log_.CountContaining("3 routine(s)"), 1);
  CoroutineAgent* fresh = CoroutineAgent::ins();
  EXPECT_NE(fresh->GetInstanceID(), oldId);
  EXPECT_EQ(fresh->gameObject()->name(), "Coroutine");
  std::vector<int> frames;
  Util::StartCoroutine(WaitNothing(1, &frames));
  Step(2);
  EXPECT_EQ(frames, (std::vector<int>{2, 3}));
}

TEST_F(CoroutineAgentTest, StepThatDestroysTheAgentEndsThePass) {
  auto token = std::make_shared<int>(0);
  int before = 0, after = 0;
  auto count = [](int* n, std::shared_ptr<int>) -> Routine {
    for (;;) {
      ++*n;
      co_yield nullptr;
    }
  };
  auto destroyer = [](std::shared_ptr<int>) -> Routine {
    co_yield nullptr;
    engine::DestroyImmediate(CoroutineAgent::ins()->gameObject());
    co_yield nullptr;  // the agent is gone: nobody steps this again
  };
  Util::StartCoroutine(count(&before, token));
  Util::StartCoroutine(destroyer(token));
  Util::StartCoroutine(count(&after, token));
  Step(3);
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1) << "the pass stopped at the step that destroyed the agent";
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(log_.CountContaining("3 routine(s)"), 1);

  std::vector<int> frames;
  Util::StartCoroutine(WaitNothing(0, &frames));
  Step();
  EXPECT_EQ(frames, std::vector<int>{4});
}

TEST_F(CoroutineAgentTest, DisabledAgentPausesAndResumesEveryRoutine) {
  int first = 0, second = 0;
  auto counter = [](int* n, bool disables) -> Routine {
    for (;;) {
      ++*n;
      if (disables && *n == 2)
        CoroutineAgent::ins()->set_enabled(false);  // in the middle of a walk
      co_yield nullptr;
    }
  };
  Util::StartCoroutine(counter(&first, true));
  Util::StartCoroutine(counter(&second, false));
  Step(4);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(Counts().nextPass, 2);
  CoroutineAgent::ins()->set_enabled(true);
  Step(2);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 3);
}
