// The watchdog on calls from C++ into Lua (limit 0.2 s here), the bound on nested coroutine
// resumes, and what pcall / xpcall / coroutine.resume / coroutine.wrap still do as Lua's own.
#include "lua-binding/Watchdog.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "fixtures/LuaFixture.h"

namespace {

// Message() spells this value out as "0.2 s", so the two must change together.
constexpr double kLimit = 0.2;

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The __has_feature test is nested because a compiler without that macro could not parse it in the
// same condition; __SANITIZE_THREAD__ below covers compilers that announce the sanitizer that way.
#define QZ_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(QZ_TSAN)
#define QZ_TSAN 1
#endif

class WatchdogTest : public qztest::LuaTest {
 protected:
  // The limit is lowered only after the base fixture is up, so its own setup is not held to 0.2 s.
  void SetUp() override {
    LuaTest::SetUp();
    qz::lua::Watchdog::SetLimit(kLimit);
  }
  // The limit is static and outlives the fixture, so it is put back for whatever test runs next in
  // the process.
  void TearDown() override {
    qz::lua::Watchdog::SetLimit(qz::lua::Watchdog::kDefaultLimit);
    LuaTest::TearDown();
  }
  // Real seconds `run` takes.
  template <class F>
  static double Seconds(F&& run) {
    // A steady clock cannot jump when the system time is adjusted, which would upset the bounds
    // checked on the result.
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

// Builds the start of the expected report, where `entry` is the name the watchdog gives the
// outermost call: a global function, a dotted path, a chunk, or "function <chunk:line>" for an
// anonymous function.
std::string Message(const std::string& entry) {
  return "watchdog: " + entry + " ran longer than 0.2 s";
}

// Each runs forever unless stopped; `spin` is an interpreted endless loop. The stopped call's real
// time is printed with the case.
struct Runaway {
  const char* name;
  // Lua source pasted into Tick's `if runaway then ... end`, so it has to be a complete statement
  // list.
  const char* body;
  bool compiled;  // the endless part is compiled code
};
// The catching bodies swallow the error that stops `spin` and loop again, so raising it once is
// not enough: it has to get past pcall, xpcall, resume, wrap and start until the outermost call
// has ended.
constexpr Runaway kRunaways[] = {
    {"interpreted", "spin()", false},
    {"compiled", "local n = 0; while true do n = n + 1 end", true},
    {"catching with pcall", "while true do pcall(spin) end", false},
    {"catching with pcall, compiled",
     "while true do pcall(function() local n = 0; while true do n = n + 1 end end) end", true},
    {"catching with xpcall", "while true do xpcall(spin, function(e) return e end) end", false},
    {"catching with coroutine.resume", "while true do coroutine.resume(coroutine.create(spin)) end",
     false},
    {"catching a coroutine.wrap", "while true do pcall(coroutine.wrap(spin)) end", false},
    {"catching in a started coroutine", "while true do coroutine.start(spin) end", false},
};

TEST_F(WatchdogTest, RunawayCallsStopWithinTheLimitAndTheNextCallRuns) {
  for (const Runaway& r : kRunaways) {
    SCOPED_TRACE(r.name);
#ifdef QZ_TSAN
    // Under ThreadSanitizer the profiler's signal never reaches a compiled loop.
    if (r.compiled) continue;
#endif
    // Redefining the globals resets `calls` for each case. jit.off(spin) keeps that loop
    // interpreted, while the compiled cases carry a loop of their own that the JIT may compile.
    ASSERT_EQ(Run("calls = 0\n"
                  "function spin() while true do end end; jit.off(spin)\n"
                  "function Tick(runaway) calls = calls + 1; if runaway then " +
                  std::string(r.body) + " end end"),
              "");
    // At least one report is accepted rather than exactly one, since a body that catches the error
    // may produce more than one.
    ExpectLogged(engine::LogType::Error, Message("Tick"), kAtLeastOnce);
    qz::lua::LuaFunction tick = state_->GetFunction("Tick");
    const double seconds = Seconds([&] { tick.Call(true); });
    std::printf("  %-32s stopped after %.3f s\n", r.name, seconds);
    // The lower bound shows that the call was really stopped by the limit and did not fail early
    // for some other reason.
    EXPECT_GE(seconds, kLimit);
    EXPECT_LT(seconds, kLimit + 1.0);  // near the limit; room for a machine busy with other tests
    EXPECT_TRUE(log_.Contains("stack traceback:"));
    tick.Call(false);  // the game goes on: the next call runs normally
    // Two means that the stopped call and the normal one each entered Tick once. The pcall check
    // after it shows that ordinary errors are caught again once the expiry is over.
    EXPECT_EQ(Run("return calls"), "2");
    EXPECT_EQ(Run("return pcall(error, 'x')"), "false x");
  }
}

// Covers four ways into Lua, an update handler, a chunk, a resumed coroutine and a call by dotted
// name, and checks the name reported for each.
TEST_F(WatchdogTest, BeatHandlersChunksAndCoroutinesAreWatchedAndNamed) {
  Run("jit.off()");  // interpreted loops: this case is about what is watched, not compiled code
  ExpectLogged(engine::LogType::Error, Message("function <beat:1>"));
  ASSERT_TRUE(
      state_->DoString("UpdateBeat:Add(function() if spin then spin = false while true "
                       "do end end end)\nframes = 0\n"
                       "UpdateBeat:Add(function() frames = frames + 1 end)",
                       "=beat"));
  // The handler clears `spin` before it loops, so it runs away in the first frame only; the second
  // frame passes without another stop.
  Run("spin = true");
  Step(2);
  EXPECT_EQ(Run("return frames"), "2");  // the other handler ran in both frames

  std::string error;
  // With an error pointer given, the message is read from there instead of from the log. The "@"
  // in the chunk name marks a file name and is not part of the reported entry.
  EXPECT_FALSE(state_->DoString("while true do end", "@Main.lua", &error));
  EXPECT_NE(error.find(Message("Main.lua")), std::string::npos) << error;

  ExpectLogged(engine::LogType::Error, Message("function <co:1>"));
  // The coroutine yields at its step before reaching the loop, so DoString returns normally and
  // the expiry happens in the next frame's resume.
  ASSERT_TRUE(state_->DoString("coroutine.start(function() coroutine.step() while true do end end)",
                               "=co"));
  Step(1);
  // The stopped coroutine must not stay queued, or it would be resumed again on later frames.
  EXPECT_EQ(state_->waitingCoroutines(), 0);

  ExpectLogged(engine::LogType::Error, Message("Game.Tick"));
  ASSERT_EQ(Run("Game = {Tick = function() while true do end end}"), "");
  state_->Call("Game.Tick");
}

// The watchdog replaces these library functions, so this pins down details a wrapper easily loses:
// nil arguments and their count, the identity of error objects, the text of error messages and
// yields across the wrapper.
TEST_F(WatchdogTest, WrappedFunctionsBehaveAsLuasOwnWithoutAnExpiry) {
  EXPECT_EQ(Run("return pcall(error, 'x')"), "false x");
  EXPECT_EQ(Run("return pcall(function(...) return select('#', ...), ... end, 1, nil, 3)"),
            "true 3 1 nil 3");
  EXPECT_EQ(Run("return xpcall(error, function(e) return 'handled ' .. e end, 'x')"),
            "false handled x");
  EXPECT_EQ(Run("local t = {}; local ok, e = pcall(error, t); return ok, e == t"), "false true");
  // The first resume passes 1 and gets 1 + 1 = 2, the second passes 5 and gets 5 * 2 = 10, and the
  // third finds the coroutine dead.
  EXPECT_EQ(Run("local co = coroutine.create(function(a) local b = coroutine.yield(a + 1); "
                "return b * 2 end)\n"
                "local _, x = coroutine.resume(co, 1); local _, y = coroutine.resume(co, 5)\n"
                "return x, y, coroutine.resume(co)"),
            "2 10 false cannot resume dead coroutine");
  EXPECT_EQ(Run("return coroutine.resume(coroutine.create(function() error('boom', 0) end))"),
            "false boom");
  // A coroutine that resumes itself is running, not suspended: the inner resume returns false with
  // a message, and the outer one succeeds and hands both on.
  EXPECT_EQ(Run("local co; co = coroutine.create(function() return coroutine.resume(co) end)\n"
                "return coroutine.resume(co)"),
            "true false cannot resume non-suspended coroutine");
  EXPECT_EQ(Run("return pcall(coroutine.resume, 42)"),
            "false bad argument #1 to '?' (coroutine expected)");
  // As LuaJIT's wrap: a string error gets the caller's position in front.
  EXPECT_EQ(Run("local f = coroutine.wrap(function() error('boom') end)\n"
                "local ok, e = pcall(function() f() end)\n"
                "local ok2, e2 = pcall(function() f() end)\n"
                "return ok, e:match(':2: [^\\n]*:1: boom$') ~= nil, ok2, "
                "e2:match(':3: cannot resume dead coroutine$') ~= nil"),
            "false true false true");
  EXPECT_EQ(
      Run("local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)\n"
          "return gen(), gen(), gen()"),
      "1 2 3");
  // Waiting inside pcall inside a coroutine still works: the wrappers are Lua functions.
  ASSERT_EQ(Run("coroutine.start(function() ok = pcall(function() coroutine.step(2) end) end)"),
            "");
  // The step inside pcall yields across it, so `ok` is set only when the coroutine resumes on the
  // second frame.
  Step(2);
  EXPECT_EQ(Run("return ok"), "true");
}

// A negative limit is refused with an exception, while zero is valid and turns the watchdog off;
// Lua code must still run normally in that state.
TEST_F(WatchdogTest, TheLimitIsASettingAndZeroSwitchesItOff) {
  EXPECT_EQ(qz::lua::Watchdog::limit(), kLimit);
  EXPECT_THROW(qz::lua::Watchdog::SetLimit(-1), std::invalid_argument);
  qz::lua::Watchdog::SetLimit(0);
  EXPECT_EQ(qz::lua::Watchdog::limit(), 0);
  EXPECT_EQ(Run("local n = 0 for i = 1, 1e6 do n = n + 1 end return n"), "1000000");
  EXPECT_TRUE(state_->DoString("x = 1"));
  qz::lua::Watchdog::SetLimit(kLimit);
  EXPECT_EQ(qz::lua::Watchdog::limit(), kLimit);
}

// Deep nesting ends with a Lua error long before LuaJIT runs out of C stack (near 100,000 levels).
TEST_F(WatchdogTest, DeepCoroutineNestingIsALuaError) {
  // Each case recurses through one way of entering a coroutine and differs in where the final
  // failure surfaces.
  struct Case {
    const char* name;
    const char* nest;
    const char* expected;  // pcall's result, the deepest level, the message's presence
  };
  const Case cases[] = {
      {"resume",
       "local ok, e = coroutine.resume(coroutine.create(nest), n + 1)\n"
       "if not ok then error(e, 0) end",
       "false 201 true"},
      {"wrap", "coroutine.wrap(nest)(n + 1)", "false 201 true"},
      // coroutine.start reports the innermost failure in the log and returns to its caller.
      {"start", "coroutine.start(nest, n + 1)", "true 201 false"},
  };
  ExpectLogged(engine::LogType::Error, "coroutine nesting too deep");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // pcall runs nest(1) directly and each further level adds one resume, so a deepest level of
    // 201 means that 200 nested resumes succeeded and the next was refused. The check at 150000
    // only ends the recursion if no bound applies.
    EXPECT_EQ(Run("local deepest = 0\n"
                  "function nest(n)\n"
                  "  deepest = n\n"
                  "  if n >= 150000 then return end\n" +
                  std::string(c.nest) +
                  "\nend\n"
                  "local ok, e = pcall(nest, 1)\n"
                  "return ok, deepest, "
                  "tostring(e):find('coroutine nesting too deep', 1, true) ~= nil"),
              c.expected);
  }
}

TEST_F(WatchdogTest, StepRefusesFrameCountsThatAreNotIntegersInRange) {
  // These are one past the largest count, a negative, a fraction, NaN, infinity and two wrong
  // types. NaN matters because a plain range comparison with it is false on both sides.
  for (const char* bad : {"2^31", "-1", "1.5", "0/0", "1/0", "'x'", "{}"}) {
    SCOPED_TRACE(bad);
    const std::string out =
        Run("local co = coroutine.create(function() coroutine.step(" + std::string(bad) +
            ") end)\n"
            "local ok, e = coroutine.resume(co); return ok, e");
    // rfind with position 0 matches only at the start, so this checks that resume returned false.
    EXPECT_EQ(out.rfind("false ", 0), 0u) << out;
    EXPECT_NE(out.find("bad argument #1 to 'step'"), std::string::npos) << out;
  }
  // 2^31 is 2147483648, one above the accepted maximum; the message has to print it in full and
  // not in exponent form.
  EXPECT_NE(Run("local co = coroutine.create(function() coroutine.step(2^31) end)\n"
                "return select(2, coroutine.resume(co))")
                .find("integer in 0..2147483647, got 2147483648"),
            std::string::npos);
  // The largest count waits; 0 and 1 resume on the next frame.
  ASSERT_EQ(Run("far = coroutine.start(function() coroutine.step(2^31 - 1); reached = true end)\n"
                "coroutine.start(function() coroutine.step(0); zero = Time.frameCount end)\n"
                "coroutine.start(function() coroutine.step(1); one = Time.frameCount end)"),
            "");
  // The coroutines start on frame 0, so counts 0 and 1 both resume on frame 1. The one waiting
  // 2^31 - 1 frames must not have run, which would happen if its target frame overflowed.
  Step(2);
  EXPECT_EQ(Run("return reached, zero, one"), "nil 1 1");
  // Stopped by hand because it would otherwise still be waiting when the fixture is torn down.
  Run("coroutine.stop(far)");
}

// Error values need not be strings: an object is reported through its __tostring, a failing
// __tostring gives a fixed text, and a plain value such as true is converted.
TEST_F(WatchdogTest, ErrorObjectsAreReportedWithTheirTostring) {
  const std::string object =
      "setmetatable({}, {__tostring = function() return 'custom error' end})";
  // Two reports are expected, one from the coroutine that fails while it is being started and one
  // from the coroutine that fails after its step.
  ExpectLogged(engine::LogType::Error, "custom error", 2);
  ASSERT_EQ(Run("coroutine.start(function() error(" + object + ") end)"), "");
  ASSERT_EQ(Run("coroutine.start(function() coroutine.step() error(" + object + ") end)"), "");
  Step(1);
  std::string error;
  EXPECT_FALSE(state_->DoString("error(" + object + ")", "=chunk", &error));
  // Only the beginning is compared, as more text may follow the message.
  EXPECT_EQ(error.rfind("custom error", 0), 0u) << error;
  EXPECT_FALSE(state_->DoString(
      "error(setmetatable({}, {__tostring = function() error('no') end}))", "=chunk", &error));
  EXPECT_NE(error.find("__tostring failed"), std::string::npos) << error;
  EXPECT_FALSE(state_->DoString("error(true)", "=chunk", &error));
  EXPECT_EQ(error.rfind("true", 0), 0u) << error;
}

}  // namespace
