// Scripts that wait across frames, and the per-frame beats. Frames are stepped at 60 fps unless a
// test says otherwise; frame numbers are Time.frameCount.
#include <string>

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "fixtures/LuaFixture.h"

namespace {

class CoroutineTest : public qztest::LuaTest {};

TEST_F(CoroutineTest, WaitAndStepResumeOnTheRightFrame) {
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
  Step(29);
  EXPECT_EQ(Run("return table.concat(marks, ',')"), "0");
  Step(1);
  EXPECT_EQ(Run("return table.concat(marks, ',')"), "0,30");
  Step(5);
  EXPECT_EQ(Run("return table.concat(marks, ',')"), "0,30,31,34,35");
  EXPECT_EQ(state_->waitingCoroutines(), 0);
}

TEST_F(CoroutineTest, WaitUsesScaledTimeAndSurvivesFrameTimesThatRoundDown) {
  engine::Time::set_timeScale(0.5f);
  ASSERT_EQ(Run("coroutine.start(function() coroutine.wait(0.5); at = Time.frameCount end)"), "");
  Step(59);
  EXPECT_EQ(Run("return at"), "nil");
  Step(1);
  EXPECT_EQ(Run("return at"), "60");
  engine::Time::set_timeScale(1);
  // 1/50 s is a little less than 0.02 in float: 25 frames are still half a second.
  ASSERT_EQ(Run("coroutine.start(function() local f = Time.frameCount; coroutine.wait(0.5); at = "
                "Time.frameCount - f end)"),
            "");
  Step(25, 1.0f / 50.0f);
  EXPECT_EQ(Run("return at"), "25");
}

TEST_F(CoroutineTest, StartPassesArgumentsRunsAtOnceAndReturnsTheCoroutine) {
  EXPECT_EQ(
      Run("local co = coroutine.start(function(a, b) got = a + b; coroutine.step() end, 2, 3)\n"
          "return got, type(co), coroutine.status(co)"),
      "5 thread suspended");
}

TEST_F(CoroutineTest, StopEndsACoroutineForGood) {
  ASSERT_EQ(
      Run("n = 0\n"
          "co = coroutine.start(function() while true do n = n + 1; coroutine.step() end end)\n"
          "self_stopper = coroutine.start(function() coroutine.step(); "
          "coroutine.stop(self_stopper); m = 1; coroutine.step(); m = 2 end)"),
      "");
  Step(3);
  EXPECT_EQ(Run("coroutine.stop(co); return n, m"), "4 1");
  Step(3);
  EXPECT_EQ(Run("return n, m"), "4 1");
  EXPECT_EQ(state_->waitingCoroutines(), 0);
}

TEST_F(CoroutineTest, WaitOutsideACoroutineIsAnError) {
  EXPECT_NE(Run("coroutine.wait(1)").find("coroutine.wait must be called inside a coroutine"),
            std::string::npos);
  EXPECT_NE(Run("coroutine.step()").find("coroutine.step must be called inside a coroutine"),
            std::string::npos);
}

TEST_F(CoroutineTest, AFailingCoroutineIsLoggedWithItsTracebackAndTheOthersGoOn) {
  ExpectLogged(engine::LogType::Error, "]:2: gave up");
  ASSERT_EQ(Run("ticks = 0\n"
                "function fails() coroutine.step(2); error('gave up') end\n"
                "coroutine.start(fails)\n"
                "coroutine.start(function() for i = 1, 4 do coroutine.step(); ticks = ticks + 1 "
                "end end)"),
            "");
  Step(4);
  EXPECT_EQ(Run("return ticks"), "4");
  ASSERT_EQ(log_.Count(engine::LogType::Error), 1);
  const std::string message = log_.Messages(engine::LogType::Error)[0];
  EXPECT_NE(message.find("gave up"), std::string::npos) << message;
  EXPECT_NE(message.find("stack traceback:"), std::string::npos) << message;
  EXPECT_NE(message.find(":2: in function"), std::string::npos) << message;  // the frame of fails()
}

TEST_F(CoroutineTest, WaitWorksInCoroutinesTheScriptMadeItself) {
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
  auto ok = state_->StartCoroutine(state_->GetFunction("job"), true, 2);
  auto failed = state_->StartCoroutine(state_->GetFunction("bad"), false);
  auto abandoned = state_->StartCoroutine(state_->GetFunction("yields"), true);
  EXPECT_EQ(ok->state, qz::lua::CoroutineState::Running);
  EXPECT_EQ(abandoned->state, qz::lua::CoroutineState::Abandoned);
  Step(2);
  EXPECT_EQ(ok->state, qz::lua::CoroutineState::Finished);
  EXPECT_EQ(failed->state, qz::lua::CoroutineState::Failed);
  EXPECT_NE(failed->error.find("no"), std::string::npos);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0);  // not reported: the caller reads the status
}

TEST_F(CoroutineTest, BeatsCallHandlersWithTheirSelfEveryFrameUntilRemoved) {
  ASSERT_EQ(Run("obj = {n = 0, late = 0}\n"
                "function obj:Update() self.n = self.n + 1 end\n"
                "function obj:Late() self.late = self.late + 1; if self.late == 2 then "
                "LateUpdateBeat:Remove(obj.Late, obj) end end\n"
                "UpdateBeat:Add(obj.Update, obj); LateUpdateBeat:Add(obj.Late, obj)"),
            "");
  Step(3);
  EXPECT_EQ(Run("UpdateBeat:Remove(obj.Update, obj); return obj.n, obj.late"), "3 2");
  Step(2);
  EXPECT_EQ(Run("return obj.n, obj.late, UpdateBeat:Count(), LateUpdateBeat:Count()"), "3 2 0 0");
}

TEST_F(CoroutineTest, TheDriverSurvivesSceneLoads) {
  ASSERT_EQ(Run("n = 0; UpdateBeat:Add(function() n = n + 1 end)"), "");
  engine::SceneManager::LoadScene("Next");
  Step(2);
  EXPECT_EQ(Run("return n"), "2");
}

}  // namespace
