// Lua functions as C++ callbacks: the conversion rule, events, errors, threads, references.
#include <memory>
#include <string>
#include <thread>

#include "fixtures/LuaFixture.h"

namespace {

using IntAction = engine::Delegate<void(int)>;
using IntFunc = engine::Delegate<int(int)>;
using qz::lua::LuaFunction;

// The bound functions are free functions without an object, so what they share with the tests is
// kept in these globals. SetUp and TearDown clear them between tests.
IntAction g_onInt;
engine::Event<int>* g_event = nullptr;  // a fresh event per test (events cannot be cleared)
LuaFunction g_fn;

// Empty on purpose: it is only the type under which the free functions below are registered as the
// Lua class C.
struct Cb {};
void SetOnInt(IntAction d) { g_onInt = d; }
IntAction GetOnInt() { return g_onInt; }
void Fire(int v) { g_onInt(v); }
// Nothing registers this delegate type for Lua functions, so passing one fails in the conversion,
// before the body runs.
void TakeDouble(engine::Delegate<void(double)>) {}
// Both arguments are converted separately, so equality here means that the conversion gave the
// same callback twice.
bool Same(IntAction a, IntAction b) { return a == b; }
int Apply(IntFunc f, int v) { return f(v); }
engine::Event<int>& Changed() { return *g_event; }
// Called from Lua while g_fn itself is running, to dispose a function in the middle of its own
// call.
void DisposeMe() { g_fn.Dispose(); }

class CallbackTest : public qztest::LuaTest {
 protected:
  // The base class comes first because it makes the state_ that the registration uses. The event
  // is made before Changed() is bound, as that function dereferences g_event without a check.
  void SetUp() override {
    LuaTest::SetUp();
    g_onInt = IntAction();
    g_fn = LuaFunction();
    event_ = std::make_unique<engine::Event<int>>();
    g_event = event_.get();
    state_->Class<Cb>("C")
        .Function<&SetOnInt>("SetOnInt")
        .Function<&GetOnInt>("GetOnInt")
        .Function<&Fire>("Fire")
        .Function<&TakeDouble>("TakeDouble")
        .Function<&Same>("Same")
        .Function<&Apply>("Apply")
        .Function<&DisposeMe>("DisposeMe")
        .StaticEvent<&Changed>("changed");
  }
  // The order matters: the callback and the function let go of their Lua references while the
  // state is still open, and the event goes last, so Changed() has a valid g_event for as long as
  // the state exists.
  void TearDown() override {
    g_onInt = IntAction();
    g_fn = LuaFunction();
    LuaTest::TearDown();
    g_event = nullptr;
    event_.reset();
  }
  std::unique_ptr<engine::Event<int>> event_;
};

TEST_F(CallbackTest, OnlyRegisteredSignaturesConvertAndTheErrorNamesTheType) {
  EXPECT_NE(Run("C.TakeDouble(function() end)")
                .find("Delegate engine::Delegate<void (double)> not register"),
            std::string::npos);
  // nil needs no registered signature, because there is no Lua function to wrap; the same
  // parameter that refused a function takes it.
  EXPECT_EQ(Run("C.TakeDouble(nil)"), "");
  EXPECT_NE(
      Run("C.SetOnInt(5)").find("bad argument #1 to 'C.SetOnInt' (function expected, got number)"),
      std::string::npos);
}

TEST_F(CallbackTest, NilIsOneSharedNoOpPerSignature) {
  // Apply(nil, 5) gives 0, the default of its int result, and the stored no-op goes back to Lua as
  // nil, not as a function.
  EXPECT_EQ(Run("C.SetOnInt(nil); return C.Same(nil, nil), C.Apply(nil, 5), C.GetOnInt()"),
            "true 0 nil");
  // A no-op is still a callable delegate, which is why Fire and Apply can call what they hold
  // without testing it.
  EXPECT_TRUE(g_onInt.IsNoOp());
  g_onInt(3);  // does nothing, safely
}

TEST_F(CallbackTest, TheSameFunctionAndSelfGiveTheSameCallback) {
  // Identity counts, not content: the last pair differs because {} is a new table, though it is as
  // empty as t. A function with a self is also another callback than the function alone.
  EXPECT_EQ(Run("local f, t = function() end, {}\n"
                "return C.Same(f, f), C.Same(f, function() end), C.Same(delegate(f, t), "
                "delegate(f, t)),\n"
                "       C.Same(delegate(f, t), f), C.Same(delegate(f, {}), delegate(f, t))"),
            "true false true false false");
  // Pushing the callback back gives the very function (or pair) it came from.
  EXPECT_EQ(Run("local f = function() end; C.SetOnInt(f); return rawequal(C.GetOnInt(), f)"),
            "true");
  // The self form comes back as a table with the function at 1 and the self at 2.
  EXPECT_EQ(Run("local t = {}; local f = function() end; C.SetOnInt(delegate(f, t));\n"
                "local p = C.GetOnInt(); return rawequal(p[1], f), rawequal(p[2], t)"),
            "true true");
  // A native delegate comes to Lua as something callable.
  int got = 0;
  // The lambda refers to a local and stays in g_onInt until TearDown, so nothing may call g_onInt
  // after this test's body.
  g_onInt = IntAction([&got](int v) { got = v; });
  EXPECT_EQ(Run("C.GetOnInt()(41)"), "");
  EXPECT_EQ(got, 41);
}

TEST_F(CallbackTest, TheSelfFormPassesTheTableFirst) {
  ASSERT_EQ(Run("acc = {n = 0}; function acc:add(v) self.n = self.n + v end; "
                "C.SetOnInt(delegate(acc.add, acc))"),
            "");
  // C++ passes only the number; the callback puts acc before it as self, so n goes 0, 3, 7.
  g_onInt(3);
  g_onInt(4);
  EXPECT_EQ(Run("return acc.n"), "7");
}

TEST_F(CallbackTest, CallbackResultsConvertAndABadOneIsLoggedAsTheDefault) {
  ExpectLogged(engine::LogType::Error, "a Lua callback returned string where number was expected");
  EXPECT_EQ(Run("return C.Apply(function(v) return v * 2 end, 4)"), "8");
  // The string 'x' cannot become the int result, so the caller gets 0 and the error goes to the
  // log, not to Lua as a raised error.
  EXPECT_EQ(Run("return C.Apply(function() return 'x' end, 4)"), "0");
  EXPECT_TRUE(log_.Contains("a Lua callback returned string where number was expected"));
}

TEST_F(CallbackTest, ALuaErrorInACallbackIsLoggedWithItsTracebackAndTheCallerGoesOn) {
  ExpectLogged(engine::LogType::Error, "]:1: bad 2");
  ExpectLogged(engine::LogType::Error, "]:1: beat", 3);
  ASSERT_EQ(Run("function explode(v) error('bad ' .. v) end; C.SetOnInt(explode)"), "");
  g_onInt(2);
  // The failed call must leave nothing on the Lua stack; what remained would pile up with each
  // error.
  EXPECT_EQ(lua_gettop(L()), 0);
  // ASSERT, because the next line takes the first message and there must be one.
  ASSERT_EQ(log_.Count(engine::LogType::Error), 1);
  const std::string message = log_.Messages(engine::LogType::Error)[0];
  EXPECT_NE(message.find("bad 2"), std::string::npos) << message;
  EXPECT_NE(message.find("stack traceback:"), std::string::npos) << message;
  // The frame of `error` is there only if the traceback is taken at the point of the error, before
  // the stack unwinds.
  EXPECT_NE(message.find("in function 'error'"), std::string::npos) << message;

  // In a beat: the failing handler fails every frame, the next handler still runs every frame.
  log_.Clear();
  ASSERT_EQ(Run("after = 0; UpdateBeat:Add(function() error('beat') end); "
                "UpdateBeat:Add(function() after = after + 1 end)"),
            "");
  // Three frames give three errors from the first handler and three counts from the second: an
  // error neither removes its handler nor ends the beat.
  Step(3);
  EXPECT_EQ(Run("return after"), "3");
  EXPECT_EQ(log_.CountContaining("beat"), 3);
}

TEST_F(CallbackTest, CalledOffTheMainThreadItLogsAndDoesNothing) {
  ExpectLogged(engine::LogType::Error, "called off the main thread");
  ASSERT_EQ(Run("hits = 0; C.SetOnInt(function() hits = hits + 1 end)"), "");
  // Joined before the main thread touches g_onInt or the state again, so the two threads never use
  // them at once.
  std::thread worker([] { g_onInt(1); });
  worker.join();
  Step();  // worker threads' log lines are written on the main thread
  EXPECT_EQ(Run("return hits"), "0");
  EXPECT_TRUE(log_.Contains("called off the main thread"));
  // The refused call did not spoil the callback: on the main thread the same delegate runs, and
  // hits goes from 0 to 1.
  g_onInt(1);
  EXPECT_EQ(Run("return hits"), "1");
}

TEST_F(CallbackTest, RemovingFromAnEventRemovesTheEntryOfThatVeryFunction) {
  ASSERT_EQ(
      Run("log = {}\n"
          "function f1(v) log[#log + 1] = 'f1:' .. v end\n"
          "function f2(v) log[#log + 1] = 'f2:' .. v end\n"
          "obj = {name = 'obj'}; function obj:m(v) log[#log + 1] = self.name .. ':' .. v end\n"
          "C.changed:Add(f1); C.changed = C.changed + f2; C.changed:Add(obj.m, obj)"),
      "");
  EXPECT_EQ(g_event->size(), 3u);
  // Only f1 matches. obj.m was added with obj as self, so removing it with another table finds
  // nothing, and neither does a new function. Three entries become two, without an error for the
  // misses.
  ASSERT_EQ(
      Run("C.changed:Remove(f1); C.changed:Remove(obj.m, {}); C.changed:Remove(function() end)"),
      "");
  EXPECT_EQ(g_event->size(), 2u);
  // The handlers left run in the order they were added.
  g_event->Raise(5);
  EXPECT_EQ(Run("return table.concat(log, ' ')"), "f2:5 obj:5");
  // `-` undoes an entry and Remove with the same self undoes the pair, whichever way each was
  // added.
  ASSERT_EQ(
      Run("C.changed = C.changed - f2; C.changed:Remove(obj.m, obj); return C.changed:Count()"),
      "0");
  // The event is assigned to only in the form that `+` and `-` produce; a plain value must not
  // replace it.
  EXPECT_NE(Run("C.changed = 5").find("event 'changed' changes only through + and -"),
            std::string::npos);
}

TEST_F(CallbackTest, ARemovedFunctionIsReleasedByTheNextSweep) {
  // The weak table watches both functions without keeping them alive. f was added and removed, g
  // stays in the event, so g shows that the sweep spares what is still in use.
  ASSERT_EQ(
      Run("weak = setmetatable({}, {__mode = 'v'})\n"
          "do local f = function() end; weak[1] = f; C.changed:Add(f); C.changed:Remove(f) end\n"
          "do local g = function() end; weak[2] = g; C.changed:Add(g) end"),
      "");
  // Taken after the removal and before the sweep: f's callback is still in the cache, and exactly
  // that one is gone after the frame.
  const int cached = state_->cachedCallbacks();
  Step();  // the sweep runs in LateUpdate
  EXPECT_EQ(state_->cachedCallbacks(), cached - 1);
  EXPECT_EQ(Run("collectgarbage(); collectgarbage(); return weak[1] == nil, weak[2] ~= nil"),
            "true true");
}

TEST_F(CallbackTest, AFunctionDisposedDuringItsOwnCallFinishesThatCall) {
  // After disposing itself the function makes 100 tables, giving the collector work while the
  // function must still be alive, and then returns their count.
  ASSERT_EQ(Run("function selfish() C.DisposeMe(); local t = {}; for i = 1, 100 do t[i] = {} end; "
                "return #t end"),
            "");
  g_fn = state_->GetFunction("selfish");
  // Copies share one reference: disposing g_fn makes the copy invalid too, and calling it gives
  // the default 0.
  LuaFunction copy = g_fn;
  EXPECT_EQ(g_fn.Call<int>(), 100);
  EXPECT_FALSE(g_fn.valid());
  EXPECT_FALSE(copy.valid());
  EXPECT_EQ(copy.Call<int>(), 0);
  copy.Dispose();  // twice is harmless
}

TEST_F(CallbackTest, ReferencesIntoAClosedStateAreInert) {
  ASSERT_EQ(Run("function five() return 5 end; data = {3, 4, x = 'y'}; C.SetOnInt(function() end)"),
            "");
  LuaFunction five = state_->GetFunction("five");
  qz::lua::LuaTable data = state_->GetTable("data");
  EXPECT_EQ(five.Call<int>(), 5);
  EXPECT_EQ(data.Get<std::string>("x"), "y");
  // Only the array part counts: 3 and 4, without the entry under x.
  EXPECT_EQ(data.Length(), 2);
  EXPECT_EQ(data.ToArray<int>(), (std::vector<int>{3, 4}));
  // Closes the state while five, data and g_onInt still refer into it. From here on they give
  // defaults, 0 and an empty string, and disposing is still allowed.
  state_.reset();
  EXPECT_FALSE(five.valid());
  EXPECT_EQ(five.Call<int>(), 0);
  EXPECT_EQ(data.Get<std::string>("x"), "");
  five.Dispose();
  g_onInt(1);  // a callback into the closed state does nothing
}

TEST_F(CallbackTest, MissingGlobalFunctionsAreReportedWhenLookedUp) {
  ExpectLogged(engine::LogType::Error, "Lua function Main not exists");
  EXPECT_FALSE(state_->GetFunction("Main").valid());
  EXPECT_TRUE(log_.Contains("Lua function Main not exists"));
  // With false as the second argument a missing function is not reported, for functions a script
  // may leave out; the result is just as invalid.
  EXPECT_FALSE(state_->GetFunction("OnUpdate", false).valid());
  EXPECT_EQ(log_.CountContaining("OnUpdate"), 0);
}

TEST_F(CallbackTest, ACallbackRunsWhileACoroutineIsSuspendedInsideACall) {
  // The coroutine runs at once up to step(), adding 1. The call from C++ adds 10 while it is
  // suspended, and the next frame resumes it to add 2.
  ASSERT_EQ(Run("seen = {}\n"
                "C.SetOnInt(function(v) seen[#seen + 1] = v end)\n"
                "coroutine.start(function() C.Fire(1); coroutine.step(); C.Fire(2) end)"),
            "");
  g_onInt(10);
  Step();
  EXPECT_EQ(Run("return table.concat(seen, ',')"), "1,10,2");
}

}  // namespace
