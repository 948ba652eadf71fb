// The reload rule of --dev (shell/dev/LuaReload.h) in a Lua state: what takes the new code, what
// keeps the old, and that a failed reload changes nothing.
#include <string>

#include "fixtures/LuaFixture.h"
#include "lua-binding/Watchdog.h"
#include "shell/dev/LuaReload.h"

namespace {

using QZ::Shell::Dev::Reload;

// A module as `require` leaves it: its table in package.loaded.
constexpr const char* kCounterV1 = R"lua(
local Counter = {}
local count = 0
local function describe(n) return "old " .. n end
Counter.label = "v1"
function Counter.Bump() count = count + 1; return describe(count) end
function Counter.Count() return count end
return Counter
)lua";

// Differs from the first version in every visible result. The start value of 100 must not show up
// after a reload, since count is expected to carry over from the old code.
constexpr const char* kCounterV2 = R"lua(
local Counter = {}
local count = 100
local function describe(n) return "new " .. n end
Counter.label = "v2"
Counter.added = "added"
function Counter.Bump() count = count + 10; return describe(count) end
function Counter.Count() return count end
function Counter.Self() return Counter end
return Counter
)lua";

// Every case starts with the first version of Game.Counter already loaded and its count at 0.
class LuaReloadTest : public qztest::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    Load("Game.Counter", kCounterV1);
  }
  // Compiles the code, runs it and stores the table it returns under the key, as require would.
  // The level-two long brackets let the code contain quotes and line breaks, but it must not
  // contain the closing bracket sequence itself.
  void Load(const std::string& key, const std::string& code) {
    const std::string chunk = "package.loaded['" + key + "'] = assert(loadstring([==[" + code +
                              "]==]))()\nreturn 'loaded'";
    ASSERT_EQ(Run(chunk), "loaded");
  }
  // Clears the last message first, so an error found afterwards belongs to this call.
  bool Apply(std::string_view module, const std::string& code, bool isMain = false) {
    error_.clear();
    return Reload(L(), module, code, isMain, error_);
  }
  std::string error_;
};

TEST_F(LuaReloadTest, FunctionsOfTheModuleTableTakeTheNewCodeAndKeepTheModuleState) {
  ASSERT_EQ(Run(R"lua(
    local Counter = require("Game.Counter")
    captured = Counter.Bump
    return Counter.Bump(), Counter.Bump())lua"),
            "old 1 old 2");
  // The two old calls left count at 2. The new Bump adds 10 and gives 12, then the captured old
  // Bump adds 1 to the same variable and gives 13.
  ASSERT_TRUE(Apply("Game.Counter", kCounterV2)) << error_;
  EXPECT_EQ(Run(R"lua(
    local Counter = require("Game.Counter")
    return Counter.Bump(), Counter.Count(), Counter.label, Counter.added,
           Counter.Self() == Counter)lua"),
            // count 2 carried over (joined), the local helper is new; data stays, new keys come.
            "new 12 12 v1 added true");
  // A function captured in a local keeps the old code, on the same state.
  EXPECT_EQ(Run("return captured(), require('Game.Counter').Count()"), "old 13 13");
}

TEST_F(LuaReloadTest, TheModuleIsFoundUnderEitherSeparatorAndTheGameHearsOfTheReload) {
  // Stored with a slash but reloaded below with a dot, so Reload has to try both spellings of the
  // key.
  Load("Game/Slash", "return { F = function() return 1 end }");
  // The hook appends to a string, so the expected "Game.Slash;" shows that it ran exactly once and
  // was given the name passed to Reload.
  ASSERT_EQ(Run("function OnHotReload(m) reloaded = (reloaded or '') .. m .. ';' end return 'ok'"),
            "ok");
  ASSERT_TRUE(Apply("Game.Slash", "return { F = function() return 2 end }")) << error_;
  EXPECT_EQ(Run("return require('Game/Slash').F(), reloaded"), "2 Game.Slash;");
}

TEST_F(LuaReloadTest, AMainScriptReplacesItsGlobalFunctionsWithTheirState) {
  ASSERT_EQ(Run("local n = 0 function Tick() n = n + 1 return 'old' .. n end held = Tick "
                "return Tick()"),
            "old1");
  // With isMain set the new code returns no table; its global functions are replaced instead. Both
  // versions share n, so the new Tick returns 2 and the held old one then returns 3.
  ASSERT_TRUE(Apply("Main", "local n = 0 function Tick() n = n + 1 return 'new' .. n end", true))
      << error_;
  EXPECT_EQ(Run("return Tick(), held()"), "new2 old3");
}

TEST_F(LuaReloadTest, AFailedReloadKeepsTheOldCodeAndReportsWhy) {
  struct Case {
    const char* what;
    const char* code;
    const char* error;
  };
  // The dots of the module name become slashes in the chunk name, and the expected line numbers
  // count from the start of the reloaded code.
  const Case cases[] = {
      {"syntax error", "local Counter = {}\nfunction Counter.Bump( return 1 end",
       "Game/Counter.lua:2:"},
      {"error while it runs", "leaked = true\nerror('boom')", "Game/Counter.lua:2: boom"},
      {"error in OnHotReload", "return { Bump = function() return 'new' end }", "OnHotReload: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back a fresh module with its count at 0, so "old 1" is the right answer in each round.
    Load("Game.Counter", kCounterV1);
    // This case comes last because the failing hook it defines stays in the Lua state for the rest
    // of the test.
    if (std::string(c.what) == "error in OnHotReload") {
      ASSERT_EQ(Run("function OnHotReload() error('hook') end return 'ok'"), "ok");
      // The functions are in place by then; the game is told the reload went wrong.
      EXPECT_FALSE(Apply("Game.Counter", c.code));
      EXPECT_NE(error_.find(c.error), std::string::npos) << error_;
      continue;
    }
    EXPECT_FALSE(Apply("Game.Counter", c.code));
    EXPECT_NE(error_.find(c.error), std::string::npos) << error_;
    // The second chunk sets leaked before it fails, so nil here shows that globals written by a
    // failed reload do not reach the game.
    EXPECT_EQ(Run("return require('Game.Counter').Bump(), leaked"), "old 1 nil");
  }
}

}  // namespace

namespace {

TEST_F(LuaReloadTest, AChunkThatNeverEndsIsStoppedByTheWatchdog) {
  // A limit of 0.05 s ends the endless loop quickly. The limit is shared, so it is set back right
  // after the call, before any check on the result.
  qz::lua::Watchdog::SetLimit(0.05);
  EXPECT_FALSE(Apply("Game.Counter", "while true do end"));
  qz::lua::Watchdog::SetLimit(qz::lua::Watchdog::kDefaultLimit);
  EXPECT_NE(error_.find("watchdog: "), std::string::npos) << error_;
  // The chunk was stopped before it returned a table, so the old module still answers, with its
  // count untouched.
  EXPECT_EQ(Run("return require('Game.Counter').Bump()"), "old 1");
}

}  // namespace
