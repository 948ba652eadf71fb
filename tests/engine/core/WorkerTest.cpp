// The engine's worker in simulated time: frames stepped with Tick wait for the jobs queued so far
// (and the jobs those queue), so completions arrive at a fixed frame; Hold keeps work in flight;
// a job that never ends costs one frame the real-time limit and an error, not a hang.
#include "engine/core/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "fixtures/EngineFixture.h"

using namespace engine;

namespace {
class WorkerTest : public qztest::EngineTest {
 protected:
  // The frame at which each posted completion ran, by job.
  std::vector<int64_t> completions_;
  void PostCompletion() {
    Engine::Post([this] { completions_.push_back(Time::frameCount()); });
  }
};
}  // namespace

TEST_F(WorkerTest, WorkQueuedInAFrameHasPostedItsCompletionByTheNextFrame) {
  Step();
  const int64_t queuedAt = Time::frameCount();
  // A chain: each job queues the next on the worker, the last posts to the main thread.
  Worker::instance().Enqueue([this] {
    Worker::instance().Enqueue(
        [this] { Worker::instance().Enqueue([this] { PostCompletion(); }); });
  });
  Worker::instance().Enqueue([this] { PostCompletion(); });
  Step();
  ASSERT_EQ(completions_.size(), 2u);
  EXPECT_EQ(completions_[0], queuedAt + 1);
  EXPECT_EQ(completions_[1], queuedAt + 1);
  EXPECT_EQ(Worker::instance().pending(), 0u);
}

TEST_F(WorkerTest, ThreadsStartedInsideAJobAreWaitedForWithIt) {
  Worker::instance().Enqueue([this] {
    std::atomic<int> done{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < 4; ++i) pool.emplace_back([&done] { ++done; });
    for (auto& t : pool) t.join();
    if (done == 4) PostCompletion();
  });
  Step();
  EXPECT_EQ(completions_.size(), 1u);
}

TEST_F(WorkerTest, HoldKeepsQueuedJobsFromRunningAndFramesFromWaiting) {
  Worker::instance().Hold();
  Worker::instance().Hold();  // holds nest
  Worker::instance().Enqueue([this] { PostCompletion(); });
  Step(5);
  Worker::instance().Release();
  Step(5);
  EXPECT_TRUE(completions_.empty());
  EXPECT_EQ(Worker::instance().pending(), 1u);
  Worker::instance().Release();
  Step();
  ASSERT_EQ(completions_.size(), 1u);
  EXPECT_EQ(completions_[0], Time::frameCount());
}

TEST_F(WorkerTest, AJobPastTheRealTimeLimitIsReportedAndTheFrameGoesOn) {
  ExpectLogged(LogType::Error, "did not finish within");
  const double limit = Worker::instance().settleLimit();
  Worker::instance().set_settleLimit(0.01);
  std::promise<void> gate;
  Worker::instance().Enqueue([this, wait = gate.get_future().share()] {
    wait.wait();
    PostCompletion();
  });
  Step();  // waits 10 ms of real time, then reports and goes on
  EXPECT_TRUE(completions_.empty());
  Worker::instance().set_settleLimit(limit);  // a busy machine may take longer than 10 ms to finish
  gate.set_value();
  Step();
  EXPECT_EQ(completions_.size(), 1u);
}

TEST_F(WorkerTest, RealTimeFramesNeverWaitForTheWorker) {
  std::promise<void> gate;
  Worker::instance().Enqueue([wait = gate.get_future().share()] { wait.wait(); });
  Application::set_targetFrameRate(1000);
  EXPECT_EQ(engine_->Run({3, -1}), 3);  // no error: Run does not wait, so no limit passes
  EXPECT_EQ(Worker::instance().pending(), 1u);
  gate.set_value();
}
