// Scripts that wait across frames, and the per-frame beats. Frames are stepped at 60 fps unless a
// test says otherwise; frame numbers are Time.frameCount.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "fixtures/LuaFixture.h"

namespace {

// Runs scripts that suspend themselves and checks on which frame they go on. The pattern is the
// same in most tests: Run starts coroutines or adds beat handlers, Step moves the engine on by a
// number of frames, and a second Run reads globals the script has set. Globals are needed for this
// because a chunk's locals are gone once Run returns. The frame count starts at 0 in each test, so
// expected frame numbers can be added up from the waits.
class CoroutineTest : public qztest::LuaTest {};

TEST_F(CoroutineTest, WaitAndStepResumeOnTheRightFrame) {
  // Each wait counts from the frame the previous one ended on: 0.5 s at 60 fps is 30 frames, then
  // 1 gives 31, 3 more give 34. wait(0) still gives up the current frame and resumes on 35.
  ASSERT_EQ(Run("marks = {}\n"
                "coroutine.start(function()\n"
                "  marks[#marks + 1] = Time.frameCount\n"
                "  coroutine.wait(0.5); marks[#marks + 1] = Time.frameCount\n"
                "  coroutine.step(); marks[#marks + 1] = Time.frameCount\n"
                "  coroutine.step(3); marks[#marks + 1] = Time.frameCount\n"
                "  coroutine.wait(0); marks[#marks + 1] = Time.frameCount\n"
                "end)"),
            "");
  EXPECT_EQ(Run("return table.concat(marks, ',')"), "0");
  // One frame short of the half second, so nothing may have resumed yet.
  Step(29);
  EXPECT_EQ(Run("return table.concat(marks, ',')"), "0");
  Step(1);
  EXPECT_EQ(Run("return table.concat(marks, ',')"), "0,30");
  Step(5);
  EXPECT_EQ(Run("return table.concat(marks, ',')"), "0,30,31,34,35");
  // A coroutine that has run to its end leaves no entry behind.
  EXPECT_EQ(state_->waitingCoroutines(), 0);
}

TEST_F(CoroutineTest, WaitUsesScaledTimeAndSurvivesFrameTimesThatRoundDown) {
  // At half speed a frame of 1/60 s adds only 1/120 s of scaled time, so 0.5 s takes 60 frames
  // instead of 30.
  engine::Time::set_timeScale(0.5f);
  ASSERT_EQ(Run("coroutine.start(function() coroutine.wait(0.5); at = Time.frameCount end)"), "");
  Step(59);
  EXPECT_EQ(Run("return at"), "nil");
  Step(1);
  EXPECT_EQ(Run("return at"), "60");
  // Back to normal speed, or the 25 frames below would make up only a quarter of a second.
  engine::Time::set_timeScale(1);
  // 1/50 s is a little less than 0.02 in float: 25 frames are still half a second.
  ASSERT_EQ(Run("coroutine.start(function() local f = Time.frameCount; coroutine.wait(0.5); at = "
                "Time.frameCount - f end)"),
            "");
  Step(25, 1.0f / 50.0f);
  EXPECT_EQ(Run("return at"), "25");
}

TEST_F(CoroutineTest, StartPassesArgumentsRunsAtOnceAndReturnsTheCoroutine) {
  // The body runs up to its first step before start returns: got is already 2 + 3, and the
  // coroutine handed back is suspended.
  EXPECT_EQ(
      Run("local co = coroutine.start(function(a, b) got = a + b; coroutine.step() end, 2, 3)\n"
          "return got, type(co), coroutine.status(co)"),
      "5 thread suspended");
}

TEST_F(CoroutineTest, StopEndsACoroutineForGood) {
  // A coroutine that stops itself is not cut off on the spot. It runs on to its next step, so m
  // becomes 1, and is then not resumed, so m never becomes 2.
  ASSERT_EQ(
      Run("n = 0\n"
          "co = coroutine.start(function() while true do n = n + 1; coroutine.step() end end)\n"
          "self_stopper = coroutine.start(function() coroutine.step(); "
          "coroutine.stop(self_stopper); m = 1; coroutine.step(); m = 2 end)"),
      "");
  // n is 1 from the start itself and grows by one on each of the three frames, which makes 4.
  Step(3);
  EXPECT_EQ(Run("coroutine.stop(co); return n, m"), "4 1");
  Step(3);
  EXPECT_EQ(Run("return n, m"), "4 1");
  EXPECT_EQ(state_->waitingCoroutines(), 0);
}

TEST_F(CoroutineTest, WaitOutsideACoroutineIsAnError) {
  // The main chunk is not a coroutine and has nothing to suspend, so both functions must raise an
  // error that names them.
  EXPECT_NE(Run("coroutine.wait(1)").find("coroutine.wait must be called inside a coroutine"),
            std::string::npos);
  EXPECT_NE(Run("coroutine.step()").find("coroutine.step must be called inside a coroutine"),
            std::string::npos);
}

TEST_F(CoroutineTest, AFailingCoroutineIsLoggedWithItsTracebackAndTheOthersGoOn) {
  ExpectLogged(engine::LogType::Error, "]:2: gave up");
  // The first coroutine fails on frame 2 while the second counts frames 1 to 4. Its ticks 3 and 4
  // come after the failure, so a total of 4 shows that it was not disturbed.
  ASSERT_EQ(Run("ticks = 0\n"
                "function fails() coroutine.step(2); error('gave up') end\n"
                "coroutine.start(fails)\n"
                "coroutine.start(function() for i = 1, 4 do coroutine.step(); ticks = ticks + 1 "
                "end end)"),
            "");
  Step(4);
  EXPECT_EQ(Run("return ticks"), "4");
  // Must be fatal: the next line reads element 0, which needs an entry to be there.
  ASSERT_EQ(log_.Count(engine::LogType::Error), 1);
  const std::string message = log_.Messages(engine::LogType::Error)[0];
  EXPECT_NE(message.find("gave up"), std::string::npos) << message;
  EXPECT_NE(message.find("stack traceback:"), std::string::npos) << message;
  EXPECT_NE(message.find(":2: in function"), std::string::npos) << message;  // the frame of fails()
}

TEST_F(CoroutineTest, WaitWorksInCoroutinesTheScriptMadeItself) {
  // The script resumes the coroutine once by hand. From its step(2) on, the driver takes over and
  // resumes it on frame 2, as it does for those made by coroutine.start.
  ASSERT_EQ(
      Run("local co = coroutine.create(function() coroutine.step(2); done = Time.frameCount end)\n"
          "coroutine.resume(co)"),
      "");
  Step(2);
  EXPECT_EQ(Run("return done"), "2");
}

TEST_F(CoroutineTest, StartedFromCppTheStatusTellsHowItEnded) {
  ASSERT_EQ(
      Run("function job(n) coroutine.step(n) end; function bad() coroutine.step(); error('no') end;"
          "function yields() coroutine.yield() end"),
      "");
  // Arguments after the flag go to the Lua function, so job gets n = 2 and steps two frames.
  auto ok = state_->StartCoroutine(state_->GetFunction("job"), true, 2);
  auto failed = state_->StartCoroutine(state_->GetFunction("bad"), false);
  // A plain coroutine.yield files no wait, so nothing would resume this one. Its state is
  // Abandoned as soon as StartCoroutine returns.
  auto abandoned = state_->StartCoroutine(state_->GetFunction("yields"), true);
  EXPECT_EQ(ok->state, qz::lua::CoroutineState::Running);
  EXPECT_EQ(abandoned->state, qz::lua::CoroutineState::Abandoned);
  // bad fails on frame 1 and job ends on frame 2, so both have reached their final state.
  Step(2);
  EXPECT_EQ(ok->state, qz::lua::CoroutineState::Finished);
  EXPECT_EQ(failed->state, qz::lua::CoroutineState::Failed);
  EXPECT_NE(failed->error.find("no"), std::string::npos);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0);  // not reported: the caller reads the status
}

TEST_F(CoroutineTest, BeatsCallHandlersWithTheirSelfEveryFrameUntilRemoved) {
  // Late removes itself from inside its own second call, so a beat must allow its handlers to
  // change while it runs them. Remove is given the same function and self as Add.
  ASSERT_EQ(Run("obj = {n = 0, late = 0}\n"
                "function obj:Update() self.n = self.n + 1 end\n"
                "function obj:Late() self.late = self.late + 1; if self.late == 2 then "
                "LateUpdateBeat:Remove(obj.Late, obj) end end\n"
                "UpdateBeat:Add(obj.Update, obj); LateUpdateBeat:Add(obj.Late, obj)"),
            "");
  // Update runs on all three frames, Late on two, hence 3 and 2 below.
  Step(3);
  EXPECT_EQ(Run("UpdateBeat:Remove(obj.Update, obj); return obj.n, obj.late"), "3 2");
  Step(2);
  EXPECT_EQ(Run("return obj.n, obj.late, UpdateBeat:Count(), LateUpdateBeat:Count()"), "3 2 0 0");
}

TEST_F(CoroutineTest, TheDriverSurvivesSceneLoads) {
  ASSERT_EQ(Run("n = 0; UpdateBeat:Add(function() n = n + 1 end)"), "");
  // The handler was added before the load and must be called on both frames after it, without
  // being added again.
  engine::SceneManager::LoadScene("Next");
  Step(2);
  EXPECT_EQ(Run("return n"), "2");
}

}  // namespace

// The waits are kept by due time, yet coroutines due on one frame resume in the order they began to
// wait: the model below is a list in filing order, scanned every frame, due ones resumed in list
// order and re-filed at its end. Seconds are chosen between frames (k + 0.1, 0.5 or 0.9 frames) so
// that coroutines with different due times share a frame.
TEST_F(CoroutineTest, ThousandsOfWaitsResumeInFilingOrderEachFrame) {
  constexpr int kCoroutines = 10'000;
  struct Wait {
    // True for coroutine.wait, false for coroutine.step.
    bool seconds;
    int frames;  // step(n) waits max(1, n) frames; wait((k + frac) / 60) waits k + 1
    // The number the script passes: seconds for wait, a frame count for step.
    double value;
  };
  std::vector<std::vector<Wait>> plan(kCoroutines);
  // A fixed seed gives the same plan on each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // Gives a number from 0 to n - 1. The unsigned arithmetic wraps at 2^32 by definition, and the
  // shift drops the low bits, which repeat after short periods in such a generator.
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % n);
  };
  std::string chunk = "log = {}\nplan = {\n";
  for (auto& waits : plan) {
    chunk += "{";
    for (int j = 0, n = 1 + next(3); j < n; ++j) {
      Wait w{};
      w.seconds = next(2) == 1;
      if (w.seconds) {
        // With k = 2 and the fraction 0.5 the wait is 2.5 / 60 s. Frame 2 is too early and frame 3
        // is the first at or past it, hence k + 1. Keeping a tenth of a frame away from whole
        // frames stops rounding from shifting the result.
        const int k = next(4);
        w.frames = k + 1;
        w.value = (k + std::array{0.1, 0.5, 0.9}[next(3)]) / 60.0;
      } else {
        w.value = next(5);
        // step(0) waits one frame just as step(1) does.
        w.frames = std::max(1, static_cast<int>(w.value));
      }
      waits.push_back(w);
      char item[64];
      // 17 significant digits bring a double back unchanged, so the script waits for exactly the
      // value the model used. Kind and value are written in turn, which is why the Lua loop goes
      // up by 2.
      std::snprintf(item, sizeof item, "%d,%.17g,", w.seconds ? 1 : 0, w.value);
      chunk += item;
    }
    chunk += "},\n";
  }
  // Each resume logs coroutine and frame in one number, i * 64 + frame. That can be taken apart as
  // long as frames stay below 64; here the longest plan, three waits of four frames, ends on frame
  // 12.
  chunk +=
      "}\n"
      "for i, p in ipairs(plan) do\n"
      "  coroutine.start(function()\n"
      "    for j = 1, #p, 2 do\n"
      "      if p[j] == 1 then coroutine.wait(p[j + 1]) else coroutine.step(p[j + 1]) end\n"
      "      log[#log + 1] = i * 64 + Time.frameCount\n"
      "    end\n"
      "  end)\n"
      "end";
  ASSERT_EQ(Run(chunk), "");

  // One waiting coroutine in the model: its place in plan, which of its waits it is in, and the
  // frame that wait ends on.
  struct Filed {
    int index, next, due;
  };
  std::vector<Filed> list;
  // The script starts all coroutines on frame 0 in the order of i, so the first due frame equals
  // the length of the first wait.
  for (int i = 0; i < kCoroutines; ++i) list.push_back({i, 0, plan[i][0].frames});
  std::vector<long> expected;
  for (int frame = 1; !list.empty(); ++frame) {
    std::vector<Filed> due, later;
    // Both halves keep the order of the list, and that order is what the test is about.
    for (const Filed& f : list) (f.due <= frame ? due : later).push_back(f);
    for (Filed f : due) {
      // Lua counts the coroutines from 1, so the index is raised by one to match the script's i.
      expected.push_back((f.index + 1) * 64L + frame);
      // A coroutine with waits left goes behind those still waiting. Each wait is at least one
      // frame, so it cannot fall due again on the frame being worked on.
      if (++f.next < static_cast<int>(plan[f.index].size()))
        later.push_back({f.index, f.next, frame + plan[f.index][f.next].frames});
    }
    list = std::move(later);
  }
  // More than the 12 frames the longest plan can take, so no coroutine is still waiting
  // afterwards.
  Step(20);
  ASSERT_EQ(state_->waitingCoroutines(), 0);
  std::string got = Run("return #log");
  ASSERT_EQ(got, std::to_string(expected.size()));
  // Leaves the log table on top of the stack for the whole loop, where index -1 finds it.
  lua_getglobal(L(), "log");
  int mismatches = 0;
  // Stops after five differences, as one early slip in the order could otherwise report thousands.
  for (std::size_t i = 0; i < expected.size() && mismatches < 5; ++i) {
    lua_rawgeti(L(), -1, static_cast<int>(i) + 1);
    const long value = static_cast<long>(lua_tointeger(L(), -1));
    // Removes the value but not the table, so that -1 means the log again in the next round.
    lua_pop(L(), 1);
    if (value != expected[i]) {
      ++mismatches;
      ADD_FAILURE() << "resume " << i << ": coroutine " << value / 64 << " on frame " << value % 64
                    << ", expected coroutine " << expected[i] / 64 << " on frame "
                    << expected[i] % 64;
    }
  }
  lua_pop(L(), 1);
}

// Stopped coroutines leave entries behind in the schedule; once there are many they are swept, and
// the live waits, a coroutine filed again while still filed among them, come due as before.
TEST_F(CoroutineTest, StoppingManyWaitsKeepsTheOthersOnTime) {
  // Even i wait 0.25 s (15 frames), odd i 5 s (300 frames). Only multiples of 3 are not stopped,
  // which leaves 500 of each kind. The second resume of again cuts its step(100) short by hand, so
  // it files step(2) while the older entry is still there.
  ASSERT_EQ(Run("done = {}\n"
                "cos = {}\n"
                "for i = 1, 3000 do\n"
                "  cos[i] = coroutine.start(function() coroutine.wait(i % 2 == 0 and 0.25 or 5)\n"
                "    done[#done + 1] = i end)\n"
                "end\n"
                "for i = 1, 3000 do if i % 3 ~= 0 then coroutine.stop(cos[i]) end end\n"
                "again = coroutine.create(function() coroutine.step(100); coroutine.step(2)\n"
                "  done[#done + 1] = 'again' end)\n"
                "coroutine.resume(again); coroutine.resume(again)"),
            "");
  // 1000 coroutines that were not stopped plus again, which counts once despite being filed twice.
  EXPECT_EQ(state_->waitingCoroutines(), 1001);
  Step(1);  // sweeps
  EXPECT_EQ(Run("return #done"), "0");
  Step(1);
  EXPECT_EQ(Run("return done[1]"), "again");
  // Frame 15 brings the 500 even ones, with again before them 501. They are the multiples of 6 in
  // the order they began to wait, so 6 and 12 come first.
  Step(13);
  EXPECT_EQ(Run("return #done, done[2], done[3]"), "501 6 12");
  // On to frame 300, where the 500 odd ones come due. This passes frame 100, where the outdated
  // entry of again must not add anything.
  Step(300 - 15);
  EXPECT_EQ(Run("return #done"), "1001");
  EXPECT_EQ(state_->waitingCoroutines(), 0);
}
