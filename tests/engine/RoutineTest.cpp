/*
 * Runs coroutines through simulated frames and checks when each one resumes, what it yields and
 * what ends it. The small routines write through raw pointers into locals of the test, so those
 * locals must live as long as the routine can still run. Most tests start routines on a host
 * object made on first use, then read the counters between calls to Step; the last one calls
 * MoveNext itself and needs no frames.
 */
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using namespace engine;

namespace {
class Host : public Behaviour {};

struct Flag : YieldInstruction {
  bool done = false;
  bool keepWaiting() const override { return !done; }
};

// Takes n + 1 steps, one before each yield and one after the last: n = 3 ends with 4.
Routine CountFrames(int* steps, int n) {
  for (int i = 0; i < n; ++i) {
    ++*steps;
    co_yield nullptr;
  }
  ++*steps;
}

Routine WaitSeconds(float s, int* resumedAtFrame) {
  co_yield s;
  *resumedAtFrame = Time::frameCount();
}

Routine Child(int* log) {
  *log += 1;
  co_yield nullptr;
  *log += 10;
}
Routine Parent(int* log, bool* done) {
  co_yield Child(log);
  *done = true;
}

Routine Throws() {
  co_yield nullptr;
  throw std::runtime_error("routine failed");
}

class RoutineTest : public qztest::EngineTest {
 protected:
  Host* host() {
    if (!host_) host_ = GameObject::Create("host")->AddComponent<Host>();
    return host_;
  }
  Host* host_ = nullptr;
};
}  // namespace

TEST_F(RoutineTest, FirstStepRunsAtOnceThenOneStepPerFrame) {
  int steps = 0;
  auto co = host()->StartCoroutine(CountFrames(&steps, 3));
  EXPECT_EQ(steps, 1);
  Step();
  EXPECT_EQ(steps, 2);
  Step(2);
  EXPECT_EQ(steps, 4);
  EXPECT_TRUE(co->finished());
}

TEST_F(RoutineTest, SecondsWaitResumesInFirstFrameAtOrPastTheTime) {
  int frame = -1;
  host()->StartCoroutine(WaitSeconds(0.5f, &frame));
  // Time adds up over the frames: 29 / 60 is still short of 0.5, and the 30th frame reaches it.
  Step(29, 1.0f / 60.0f);  // 0.483 s
  EXPECT_EQ(frame, -1);
  Step(1, 1.0f / 60.0f);  // 0.5 s
  EXPECT_EQ(frame, 30);
}

TEST_F(RoutineTest, WaitObjectAndNestedRoutine) {
  auto flag = std::make_shared<Flag>();
  bool resumed = false;
  // Flag and result come in as parameters, not captures: a coroutine frame copies its parameters,
  // while captures stay in the lambda object.
  auto waiter = [](std::shared_ptr<Flag> f, bool* r) -> Routine {
    co_yield f;
    *r = true;
  };
  host()->StartCoroutine(waiter(flag, &resumed));
  Step(3);
  EXPECT_FALSE(resumed);
  flag->done = true;
  Step();
  EXPECT_TRUE(resumed);

  int log = 0;
  bool done = false;
  host()->StartCoroutine(Parent(&log, &done));
  EXPECT_EQ(log, 1);
  Step();
  EXPECT_EQ(log, 11);
  Step();
  EXPECT_TRUE(done);
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutines) {
  int steps = 0;
  host()->StartCoroutine(CountFrames(&steps, 100));
  DestroyImmediate(host()->gameObject());
  Step(5);
  // The one step is the one StartCoroutine ran before the owner was destroyed.
  EXPECT_EQ(steps, 1);
}

TEST_F(RoutineTest, ThrowingStepIsLoggedAndOthersGoOn) {
  int steps = 0;
  host()->StartCoroutine(Throws());
  host()->StartCoroutine(CountFrames(&steps, 5));
  Step(3);
  EXPECT_EQ(log_.Count(LogType::Exception), 1);
  ExpectLogged(LogType::Exception, "routine failed");
  EXPECT_TRUE(log_.Contains("routine failed"));
  // One step at the start plus three frames; the other routine threw in the first of these frames.
  EXPECT_EQ(steps, 4);
}

TEST_F(RoutineTest, WaitValueKinds) {
  auto yields = []() -> Routine {
    co_yield 1.5f;
    co_yield 2.0;  // a double is "anything else"
    co_yield 3;
    co_yield WaitForEndOfFrame{};
  };
  Routine r = yields();
  ASSERT_TRUE(r.MoveNext());
  EXPECT_EQ(std::get<float>(r.Current()), 1.5f);
  ASSERT_TRUE(r.MoveNext());
  EXPECT_EQ(std::any_cast<double>(std::get<std::any>(r.Current())), 2.0);
  ASSERT_TRUE(r.MoveNext());
  EXPECT_EQ(std::any_cast<int>(std::get<std::any>(r.Current())), 3);
  ASSERT_TRUE(r.MoveNext());
  EXPECT_TRUE(std::holds_alternative<WaitForEndOfFrame>(r.Current()));
  EXPECT_FALSE(r.MoveNext());
  // Asking again after the end must stay false.
  EXPECT_FALSE(r.MoveNext());
}
