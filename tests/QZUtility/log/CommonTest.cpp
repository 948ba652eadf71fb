/*
 * Checks that log entries and actions handed over by worker threads come out on the main thread,
 * in order and without loss. A worker's entry waits in a queue until the main thread logs
 * something itself or steps a frame, whichever comes first. OnWorker joins its thread before
 * returning, so the tests can first assert that nothing has come out and then trigger the output.
 * Message formatting, debug tags, time stamps and logged exceptions are covered as well.
 */
#include "QZUtility/log/Common.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "QZUtility/log/SafeThreadInvoker.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;
using engine::LogType;

namespace {
class CommonTest : public qztest::EngineTest {};

// Runs `work` on a worker thread and waits for it.
template <class F>
void OnWorker(F&& work) {
  std::thread t(std::forward<F>(work));
  // The join also lets the work capture the caller's locals by reference.
  t.join();
}
}  // namespace

TEST(CommonBeforeInit, EveryThreadWritesAtOnce) {
  // The capture is declared before the engine, so it is destroyed after it and still records what
  // the engine logs while shutting down.
  qztest::LogCapture log;
  engine::Engine eng;  // no scene loaded: Init has not run
  OnWorker([] { Common::Log("from worker"); });
  EXPECT_TRUE(log.Contains("from worker"));
  EXPECT_TRUE(Common::inSafeThread());
}

TEST_F(CommonTest, WorkerEntriesAreDeferredAndComeOutBeforeTheNextMainEntry) {
  OnWorker([] {
    EXPECT_FALSE(Common::inSafeThread());
    Common::LogWarning("worker {0}", 1);
    Common::LogError("worker {0}", 2);
  });
  EXPECT_FALSE(log_.Contains("worker"));
  Common::Log("main");
  ExpectLogged(LogType::Error, "worker 2");
  // The two queued entries are written ahead of "main" although the call that flushed them was the
  // one logging "main".
  ASSERT_EQ(log_.entries().size(), 3u);
  EXPECT_EQ(log_.entries()[0].message, "worker 1");
  EXPECT_EQ(log_.entries()[0].type, LogType::Warning);
  EXPECT_EQ(log_.entries()[1].type, LogType::Error);
  EXPECT_EQ(log_.entries()[2].message, "main");
}

TEST_F(CommonTest, WorkerEntryComesOutInTheNextFrameWithoutMainLogging) {
  OnWorker([] { Common::Log("late worker line"); });
  Step();
  EXPECT_TRUE(log_.Contains("late worker line"));
}

TEST_F(CommonTest, FinishedMessagesAreLiteralAndFormatErrorsStayInside) {
  // Without arguments the text is not treated as a format, so braces in paths survive.
  Common::Log("C:/{dir}/file {0}");
  EXPECT_EQ(log_.entries().back().message, "C:/{dir}/file {0}");
  // There is no argument for {1}; the error has to end up in the logged text instead of reaching
  // the caller.
  EXPECT_NO_THROW(Common::LogError("{0} and {1}", "only one"));
  ExpectLogged(LogType::Error, "{0} and {1} [format error");
  EXPECT_TRUE(log_.entries().back().message.starts_with("{0} and {1} [format error"));
  // {0,5} right-aligns "ab" in five columns, which adds three spaces, and F2 rounds to two
  // decimals.
  Common::Log("{0,5}|{1:F2}", "ab", 3.14159);
  EXPECT_EQ(log_.entries().back().message, "   ab|3.14");
}

TEST_F(CommonTest, DebugLogWritesOnlyAllowedTagsAtValidLevels) {
  // Adding an empty tag must not allow entries with an empty tag.
  Common::AddDebugAllowedTag("");
  Common::DebugLog("", "x", ELogType::Log);
  Common::DebugLog("res", "never allowed", ELogType::Log);
  EXPECT_TRUE(log_.entries().empty());
  Common::AddDebugAllowedTag("res");
  ExpectLogged(LogType::Error, "(res)load {a}");
  struct Case {
    ELogType level;
    LogType expected;
  };
  for (const Case& c : {Case{ELogType::Log, LogType::Log}, Case{ELogType::Warn, LogType::Warning},
                        Case{ELogType::Error, LogType::Error}}) {
    log_.Clear();
    Common::DebugLog("res", "load {a}", c.level);
    ASSERT_EQ(log_.entries().size(), 1u);
    EXPECT_EQ(log_.entries()[0].message, "(res)load {a}");
    EXPECT_EQ(log_.entries()[0].type, c.expected);
  }
  log_.Clear();
  // The tag is allowed here, so the level outside the three tested above and the null message are
  // what suppress these entries.
  Common::DebugLog("res", "x", static_cast<ELogType>(3));
  Common::DebugLog("res", nullptr, ELogType::Log);
  EXPECT_TRUE(log_.entries().empty());
}

TEST_F(CommonTest, InvokeInSafeThreadRunsOnTheMainThread) {
  int ran = 0;
  Common::InvokeInSafeThread([&] { ++ran; });
  EXPECT_EQ(ran, 1);  // at once on the main thread

  std::atomic<int> order{0};
  std::thread::id ranOn;
  // Both are written by the main thread during Step, so unlike a value shared with the worker they
  // need no atomic.
  int first = -1, second = -1;
  OnWorker([&] {
    Common::InvokeInSafeThread([&] {
      ranOn = std::this_thread::get_id();
      first = order++;
      // The exception must be logged and must not keep the second action from running.
      throw std::runtime_error("action failed");
    });
    Common::InvokeInSafeThread([&] { second = order++; });
  });
  EXPECT_EQ(first, -1);
  Step(7, 1.0f / 60.0f);  // 0.1 s and a frame
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  ExpectLogged(LogType::Exception, "action failed");
  EXPECT_TRUE(log_.Contains("action failed"));

  log_.Clear();
  Common::InvokeInSafeThread(nullptr);
  ExpectLogged(LogType::Error, "参数错误");
  EXPECT_TRUE(log_.Contains("参数错误"));
}

TEST_F(CommonTest, ListenerThatLogsDuringTheDrainKeepsOrderAndDoesNotDeadlock) {
  engine::Delegate<void(const engine::LogEntry&)> echo([](const engine::LogEntry& e) {
    if (e.message == "w1") Common::Log("echo");
  });
  // The listener logs again while the queue is being written out, which would hang if a lock were
  // held during the call.
  engine::Debug::logMessageReceived().Add(echo);
  OnWorker([] {
    Common::Log("w1");
    Common::Log("w2");
  });
  Step();
  engine::Debug::logMessageReceived().Remove(echo);
  std::vector<std::string> got;
  for (auto& e : log_.entries()) got.push_back(e.message);
  // The echo lines up behind w2, which was already queued when w1 was delivered.
  EXPECT_EQ(got, (std::vector<std::string>{"w1", "w2", "echo"}));
}

TEST(CommonTimeStamp, RoundsHalfToEvenOnWholeMilliseconds) {
  using namespace std::chrono;
  struct Case {
    int64_t micros;
    const char* expected;
  };
  // 1000.5 ms lies halfway and goes to the even 1000, while 1001.5 goes to the even 1002; rounding
  // halves up would give 1001 for the first.
  for (const Case& c : {Case{1'000'400, "1000"}, Case{1'000'500, "1000"}, Case{1'000'600, "1001"},
                        Case{1'001'500, "1002"}, Case{0, "0"}}) {
    const system_clock::time_point when{
        duration_cast<system_clock::duration>(microseconds(c.micros))};
    EXPECT_EQ(Common::GetTimeStamp(when), c.expected) << c.micros;
  }
  // A stamp in seconds would be about a thousand times too small to pass.
  EXPECT_GT(std::stoll(Common::GetTimeStamp()), 1'700'000'000'000);
}

TEST_F(CommonTest, EightWorkersLoggingWhileTheLoopRunsLoseAndRepeatNothing) {
  constexpr int kThreads = 8, kLines = 100'000;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t, &running] {
      for (int i = 0; i < kLines; ++i) Common::Log("{0} {1}", t, i);
      --running;
    });
  while (running > 0) engine_->Tick(1.0f / 60.0f);
  for (auto& w : workers) w.join();
  // Entries queued after the last Tick still wait, so one more frame writes them out.
  Step();
  std::vector<int> next(kThreads, 0);
  int total = 0;
  for (auto& e : log_.entries()) {
    int t = -1, i = -1;
    if (std::sscanf(e.message.c_str(), "%d %d", &t, &i) != 2) continue;
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    // Each thread's numbers must arrive as 0, 1, 2 and so on: a lost line makes i run ahead of
    // next, a repeated one makes it fall behind. Lines of different threads may interleave freely.
    ASSERT_EQ(i, next[static_cast<std::size_t>(t)]) << "thread " << t;
    ++next[static_cast<std::size_t>(t)];
    ++total;
  }
  EXPECT_EQ(total, kThreads * kLines);
}

TEST_F(CommonTest, ExceptionsKeepTheirTypeAndTextFromEveryThread) {
  const std::out_of_range error("index 7 is out of range");
  Common::LogException(error);
  OnWorker([&] { Common::LogException(error); });
  // This entry brings out the worker's exception, which is still queued.
  Common::Log("flush");
  ExpectLogged(LogType::Exception, "index 7 is out of range", 2);
  ASSERT_EQ(log_.Count(LogType::Exception), 2);
  for (auto& e : log_.entries())
    if (e.type == LogType::Exception) {
      EXPECT_EQ(e.message, "index 7 is out of range");
      // The exception's type name travels in the stack trace field, for the direct entry and the
      // deferred one alike.
      EXPECT_EQ(e.stackTrace, "std::out_of_range");
    }
}
