// The switch caller and the script values that cross to the message layer (shell/lua), in the
// game's Lua host.

#include <string>

#include "shell/lua/FrameworkSetup.h"
#include "shell/lua/LuaSwitchCaller.h"
#include "shell/lua/ScriptValueStack.h"
#include "tests/shell/lua/LuaHostFixture.h"

namespace {

using QZ::Framework::FrameworkSetup;
using QZ::Framework::ScriptArray;
using QZ::Framework::ScriptArrayPtr;
using QZ::Framework::ScriptBytes;
using QZ::Framework::ScriptHandle;
using QZ::Framework::ScriptValue;

class SwitchCallerTest : public qztest::LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    host_ = Boot({{"Main.lua.bytes", "x = 1\n"}});
  }
  std::string Lua(const std::string& chunk) { return Run(host_, chunk); }
  lua_State* L() const { return host_->state()->L(); }
  // The global `name` as a Lua value crossing into C++.
  ScriptValue Global(const char* name) {
    // The value is converted while it is still on the Lua stack and popped afterwards, which
    // leaves the stack balanced. An undefined global arrives as nil.
    lua_getglobal(L(), name);
    ScriptValue v = qz::lua::Stack<ScriptValue>::get(L(), -1);
    lua_pop(L(), 1);
    return v;
  }

  LuaHost* host_ = nullptr;
};

TEST_F(SwitchCallerTest, LuaSwitchCallerReturnsTheArrayPartOfALuaTable) {
  // The callback gets {10, 'a'} and {} as its two arguments and returns 2, 'a', 0, 'out' at keys 1
  // to 4. Key 5 is a hole, so the entry at 6 is left out and the result has length 4.
  EXPECT_EQ(Lua(R"lua(
    local caller = LuaSwitchCaller(function(values, payloads)
      return {#values, values[2], #payloads, 'out', [6] = 'beyond a hole'}
    end)
    local out = caller:CallLuaFunction({{10, 'a'}, {}})
    return #out, out[1], out[2], out[3], out[4], tostring(out[5])
  )lua"),
            "4 2 a 0 out nil");
}

// The Lua caller sees nil in every case, so only the log tells them apart. A callback that returns
// nil is a silent "no answer", while a number, a parameter without two entries and a raised error
// each log an error.
TEST_F(SwitchCallerTest, LuaSwitchCallerGivesNothingForANonTableAShortParameterOrAnError) {
  ExpectLogged(engine::LogType::Error, "a Lua callback returned number where table was expected");
  // Expected twice: once for the one-element table and once for the nil parameter.
  ExpectLogged(engine::LogType::Error, "参数错误", 2);
  ExpectLogged(engine::LogType::Error, "]:1: routing failed");
  struct Case {
    const char* function;
    const char* parameter;
    const char* logged;  // nullptr: nothing
  } cases[] = {
      {"function() return nil end", "{1, 2}", nullptr},
      {"function() return 42 end", "{1, 2}", "returned number where table was expected"},
      {"function() return {} end", "{1}", "参数错误"},
      {"function() return {} end", "nil", "参数错误"},
      {"function() error('routing failed') end", "{1, 2}", "routing failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " with " + c.parameter);
    // Without this, a message from an earlier case could satisfy the check below or spoil the
    // count of zero.
    log_.Clear();
    EXPECT_EQ(Lua(std::string("return LuaSwitchCaller.New(") + c.function + "):CallLuaFunction(" +
                  c.parameter + ")"),
              "nil");
    if (c.logged) EXPECT_TRUE(log_.Contains(c.logged));
    else EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
  }
}

// The message layer's side: C++ values in, Lua's answer back, without either side seeing the other.
TEST_F(SwitchCallerTest, ScriptValuesCrossBothWaysAndTablesKeepTheirIdentity) {
  // The callback stores what it received in the global seen, because its return value goes to C++;
  // a later chunk reads seen back. The global shared gives the returned table a second reference
  // to compare with.
  Lua(R"lua(
    shared = {}
    function route(values, payloads)
      seen = {#values, values[1], values[2], values[3], #payloads[2], payloads[2]:byte(2), payloads[3]}
      return {7, 'text', true, shared}
    end
  )lua");
  LuaSwitchCaller caller(host_->GetFunction("route"));
  const std::vector<std::uint8_t> bytes{1, 0, 255};
  ScriptArray values{ScriptValue(1), ScriptValue("two"), ScriptValue(false)};
  // The buffer has a zero in the middle: Lua must see length 3 and byte 0 at position 2, which
  // fails if the data is cut at the zero. The trailing nil checks that an empty value crosses as
  // well.
  ScriptArray payloads{ScriptValue(130), FrameworkSetup::GetLuaBuffer(&bytes), ScriptValue()};
  // The outer array holds exactly two entries, values and payloads, the shape that the parameter
  // check in the previous test demands.
  const ScriptArrayPtr out =
      caller.CallLuaFunction({ScriptValue(std::make_shared<const ScriptArray>(values)),
                              ScriptValue(std::make_shared<const ScriptArray>(payloads))});
  // table.concat accepts only strings and numbers, so the boolean and the nil must go through
  // tostring first.
  EXPECT_EQ(
      Lua("return table.concat({tostring(seen[1]), tostring(seen[2]), seen[3], tostring(seen[4]),\n"
          "  seen[5], seen[6], tostring(seen[7])}, ' ')"),
      "3 1 two false 3 0 nil");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->size(), 4u);
  // Lua numbers come back as double, even though C++ passed integers in.
  EXPECT_EQ(*(*out)[0].get_if<double>(), 7);
  EXPECT_EQ(*(*out)[1].get_if<std::string>(), "text");
  EXPECT_EQ(*(*out)[2].get_if<bool>(), true);
  // A nested table is not converted to a ScriptArray but stays a handle to the Lua object.
  ASSERT_NE((*out)[3].get_if<ScriptHandle>(), nullptr);

  // The table handle goes back to Lua as the same table.
  lua_State* L = this->L();
  qz::lua::Stack<ScriptValue>::push(L, (*out)[3]);
  lua_getglobal(L, "shared");
  // Raw equality compares identity and ignores metamethods, so an equal-looking copy would fail
  // here.
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_pop(L, 2);
}

TEST_F(SwitchCallerTest, LuaTable2ArrayTakesOnlyTables) {
  Lua("description = {'hp', 4, 'name', 11, 2}; number = 5");
  const ScriptArrayPtr array = FrameworkSetup::LuaTable2Array(Global("description"));
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->size(), 5u);
  EXPECT_EQ(*(*array)[0].get_if<std::string>(), "hp");
  EXPECT_EQ(*(*array)[3].get_if<double>(), 11);
  EXPECT_EQ(FrameworkSetup::LuaTable2Array(Global("number")), nullptr);
  EXPECT_EQ(FrameworkSetup::LuaTable2Array(Global("undefined")), nullptr);
  // An array that is already on the C++ side is refused too; the conversion wants a table that
  // still lives in Lua.
  EXPECT_EQ(FrameworkSetup::LuaTable2Array(ScriptValue(std::make_shared<const ScriptArray>())),
            nullptr);
  EXPECT_TRUE(FrameworkSetup::GetLuaBuffer(nullptr).isNil());
  FrameworkSetup::InitDelegate();  // nothing to install yet; must not fail
}

}  // namespace
