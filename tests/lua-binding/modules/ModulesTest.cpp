/*
 * Checks the native modules registered for `require` in a bare Lua state, without the engine
 * fixture. SetUp opens the standard libraries, records what they preload, and only then adds the
 * native modules, so the tests can tell the two sets apart. Each test runs Lua chunks and compares
 * their joined results with a string.
 */
#include "fixtures/LuaChunk.h"
#include "lua-binding/modules/Modules.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

namespace {

class ModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    luaL_openlibs(L);
    // What the standard libraries preload themselves (LuaJIT: ffi, jit.*), to tell ours apart.
    ASSERT_EQ(Run("before = {}; for name in pairs(package.preload) do before[name] = true end; "
                  "return 'ok'"),
              "ok");
    qz::lua::OpenNativeModules(L);
  }
  void TearDown() override { lua_close(L); }

  // Runs a chunk; its results joined by spaces, or "error: <message>".
  std::string Run(const std::string& chunk) { return qztest::RunLuaChunk(L, chunk); }

  // Created with the fixture object and closed in TearDown, so each test has its own state and no
  // module is loaded yet.
  lua_State* L = luaL_newstate();
};

// The pb modules are written alongside; they join the list once their header is in the tree.
#if __has_include("lua-binding/modules/pb/pb.h")
constexpr bool kHasPb = true;
#else
constexpr bool kHasPb = false;
#endif

TEST_F(ModulesTest, ExactlyTheNativeModulesArePreloadedAndEachLoadsThroughRequire) {
  std::string names = R"("struct", "lpeg", "socket.core", "mime.core", "cjson", "cjson.safe")";
  if (kHasPb) names = R"("pb", "pb.io", "pb.conv", "pb.buffer", "pb.slice", )" + names;
  // Six modules are always there; pb adds the five listed above and pb.unsafe, giving 12. That
  // last one is counted here but left out of `names`, since requiring it fails.
  EXPECT_EQ(Run("local added = 0; for name in pairs(package.preload) do"
                "  if not before[name] then added = added + 1 end end; return added"),
            kHasPb ? "12" : "6");  // with pb: also pb.unsafe, which refuses to load
  EXPECT_EQ(
      Run("for _, name in ipairs({" + names +
          "}) do"
          "  assert(package.loaded[name] == nil, name .. ' was loaded before it was required')"
          "  assert(type(require(name)) == 'table', name .. ' is not a module table')"
          "end; return 'ok'"),
      "ok");
}

// Comparing pcall's result with false cuts it to its first value, so the error text does not show
// up in the expected string.
TEST_F(ModulesTest, SafeCjsonReturnsNilAndAMessageWherePlainCjsonRaises) {
  EXPECT_EQ(Run(R"(local cjson, safe = require("cjson"), require("cjson.safe")
                   local value, err = safe.decode("{bad")
                   return value, type(err), pcall(cjson.decode, "{bad") == false, safe ~= cjson)"),
            "nil string true true");
  EXPECT_EQ(Run(R"(local cjson = require("cjson")
                   return cjson.encode({1, 2}), cjson.decode('{"a":[3]}').a[1])"),
            "[1,2] 3");
}

// In lpeg, -1 matches only at the end of the input, so "12," fails on the comma. The size 12 is 4
// + 8 bytes without padding. The parentheses around b64 keep only its first result.
TEST_F(ModulesTest, ThirdPartyModulesWork) {
  const struct {
    const char* chunk;
    const char* expected;
  } cases[] = {
      {R"(local lpeg = require("lpeg"); local digits = lpeg.C(lpeg.R("09")^1)
          local a, b = lpeg.match(digits * "," * digits * -1, "12,34")
          return a, b, lpeg.match(digits * -1, "12,"))",
       "12 34 nil"},
      {R"(local t = require("socket.core").gettime(); return type(t) == "number" and t > 1e9)",
       "true"},
      {R"(return (require("mime.core").b64("hi")))", "aGk="},
      {R"(local s = require("struct"); return s == struct, s.size("<i4 d"))", "true 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.chunk), c.expected) << c.chunk;
}

}  // namespace
