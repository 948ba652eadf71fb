// The Lua host: scripts from the container, globals, "Main.lua" and the global functions, scene
// loads, the single instance and its end.
#include "shell/lua/LuaHost.h"
#include "shell/sdk/AndroidOstrel.h"

#include <string>

#include "engine/scene/Scene.h"
#include "tests/shell/lua/LuaHostFixture.h"

namespace {

using qztest::Bytecode;
using qztest::LuaHostTest;

// This main script only records what Main receives. select('#', ...) counts arguments even when
// they are nil, so n tells no argument from a nil one. Boot goes as far as StartMain, which runs
// the file and so defines Main; Main itself runs only when a case calls CallMain.
const std::string kMainSource = "function Main(...) mainArgs = {n = select('#', ...), ...} end\n";

TEST_F(LuaHostTest, RequireReadsModulesFromTheContainerAndNothingElse) {
  // The two spellings lead to one asset, but Lua caches modules by the name given to require. Each
  // spelling therefore runs the file once, and loads ends at 2.
  LuaHost* host = Boot({
      {"Main.lua.bytes", kMainSource},
      {"UI.Login.lua.bytes", "loads = (loads or 0) + 1\nreturn {name = 'login'}\n"},
  });
  ASSERT_NE(host->state(), nullptr);
  // Both spellings of a module path read the same asset.
  EXPECT_EQ(Run(host, "return require('UI.Login').name, require('UI/Login').name, loads"),
            "login login 2");
  // Run returns the text of the error that require raises. It names the asset that was looked for,
  // with the ".lua.bytes" ending added.
  const std::string missing = Run(host, "return require('Nope.Mod')");
  EXPECT_NE(missing.find("no asset 'Nope.Mod.lua.bytes' in the script container"),
            std::string::npos)
      << missing;
  // Native modules still come from the preload table; the file-system searchers are gone.
  EXPECT_EQ(
      Run(host, "return type(require('cjson').encode), type(require('pb').load), #package.loaders"),
      "function function 2");
}

TEST_F(LuaHostTest, ScriptsMayBeSourceOrBytecodeAndAreReadBinarySafe) {
  // The zero byte is appended as a char because a string literal converted to std::string would
  // end there. The Lua string holds a, the zero byte and b, so its length is 3; a reader that
  // stopped at the zero would not get a complete chunk.
  const std::string withZero = std::string("return #[[a") + '\0' + "b]]\n";
  const std::string bytecode =
      Bytecode("local t = {}\nt.value = 40 + 2\nreturn t\n", "@Util/Bits.lua");
  // These two checks guard the premise: the data carries the LuaJIT bytecode signature and
  // contains a zero byte, so loading it really tests a binary-safe read.
  ASSERT_EQ(bytecode.substr(0, 3), "\x1bLJ");
  ASSERT_NE(bytecode.find('\0'), std::string::npos);
  // Main is bytecode here too, and its extra line sets fromBytecode. The broken module does not
  // disturb the boot, since a module is compiled only when it is required.
  LuaHost* host = Boot({
      {"Main.lua.bytes", Bytecode(kMainSource + "fromBytecode = true\n", "@Main.lua")},
      {"Zero.lua.bytes", withZero},
      {"Util.Bits.lua.bytes", bytecode},
      {"Broken.lua.bytes", "return {"},
  });
  EXPECT_EQ(Run(host, "return fromBytecode, require('Zero'), require('Util.Bits').value"),
            "true 3 42");
  // The message has to name both the module, from the loader, and the file with its line, from the
  // Lua compiler.
  const std::string broken = Run(host, "return require('Broken')");
  EXPECT_NE(broken.find("error loading module 'Broken' from the script container"),
            std::string::npos)
      << broken;
  EXPECT_NE(broken.find("Broken.lua:1:"), std::string::npos) << broken;
}

TEST_F(LuaHostTest, GlobalsAreSetBeforeMainLuaRuns) {
  // The versions are static members and must be set before Boot, because Main.lua reads the
  // globals as soon as StartMain runs it. The default Version prints as nothing, which the
  // brackets in the script make visible.
  LuaHost::installVersion = QZ::Framework::Version("1.2.3");
  LuaHost::assetVersion = QZ::Framework::Version();
  LuaHost* host =
      Boot({{"Main.lua.bytes",
             "seen = {tostring(isEditSkill), tostring(isUiViewer), tostring(isEditor),\n"
             "  tostring(installVersion), '[' .. tostring(assetVersion) .. ']',\n"
             "  tostring(assetVersion < installVersion), platform, luaFileType}\n"}});
  // The versions are Version objects; the empty one is less than every other.
  EXPECT_EQ(Run(host, "return table.concat(seen, ' ')"), "false false false 1.2.3 [] true 13 3");
  // The static value would carry over into later cases. assetVersion needs no reset, as it was set
  // to the empty version already.
  LuaHost::installVersion = QZ::Framework::Version();
}

TEST_F(LuaHostTest, MainGetsTheSchemaAsAStringOnlyWhenTheContainerHasIt) {
  // Six bytes with a zero in third place and a final 0xff: passing them on as a C string would
  // leave two bytes, and the comparison in Lua would fail.
  const std::string schema = std::string("\x0a\x05", 2) + '\0' + "ab\xff";
  struct Case {
    bool withSchema;
    const char* expected;
  } cases[] = {{true, "1 true"}, {false, "0 false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withSchema ? "with schema" : "without schema");
    qztest::ScriptEntries entries{{"Main.lua.bytes", kMainSource}};
    if (c.withSchema) entries.push_back({std::string(LuaHost::kSchemaAssetName), schema});
    LuaHost* host = Boot(entries);
    EXPECT_EQ(host->hasSchema(), c.withSchema);
    // The explicit length keeps the zero byte, so Lua compares the complete schema.
    lua_pushlstring(host->state()->L(), schema.data(), schema.size());
    lua_setglobal(host->state()->L(), "expected");
    host->CallMain();
    // Without a schema Main is called with no argument at all, not with nil: n is 0, and
    // mainArgs[1] is nil, which differs from expected.
    EXPECT_EQ(Run(host, "return mainArgs.n, mainArgs[1] == expected"), c.expected);
    EXPECT_FALSE(host->hasSchema());  // released with Main
    // The host has to go before the next round, because a host created while another is registered
    // stays idle and its Initialize fails.
    engine::DestroyImmediate(host->gameObject());
  }
}

TEST_F(LuaHostTest, MissingGlobalFunctionsAreReportedAndSkipped) {
  // Three of the four errors are declared here. The fourth, about OnLevelWasLoaded, is counted by
  // Boot and declared by the fixture's TearDown.
  ExpectLogged(engine::LogType::Error, "Lua function Main not exists");
  ExpectLogged(engine::LogType::Error, "Lua function OnUpdate not exists");
  ExpectLogged(engine::LogType::Error, "Lua function bindNativeSdk not exists");
  LuaHost* host = Boot({{"Main.lua.bytes", "x = 1\n"}});
  EXPECT_TRUE(log_.Contains("Lua function OnLevelWasLoaded not exists"));
  host->CallMain();
  EXPECT_TRUE(log_.Contains("Lua function Main not exists"));
  EXPECT_FALSE(host->GetFunction("OnUpdate"));
  EXPECT_TRUE(log_.Contains("Lua function OnUpdate not exists"));
  host->BindNativeSdk(std::make_shared<AndroidOstrel>("Activity"));
  EXPECT_TRUE(log_.Contains("Lua function bindNativeSdk not exists"));
  engine::SceneManager::LoadScene("Next");  // no OnLevelWasLoaded: nothing to call
  // One error each for OnLevelWasLoaded, Main, OnUpdate and bindNativeSdk. The scene load adds
  // none, so the missing level function is reported at boot and not again.
  EXPECT_EQ(log_.Count(engine::LogType::Error), 4);
}

TEST_F(LuaHostTest, BindNativeSdkHandsTheBridgeToTheScript) {
  ExpectLogged(engine::LogType::Error, "参数错误");
  LuaHost* host =
      Boot({{"Main.lua.bytes", "function bindNativeSdk(bridge) boundTo = bridge.className end\n"}});
  // A null bridge is reported and goes no further; the script would otherwise fail on reading
  // className from nil.
  host->BindNativeSdk(nullptr);
  EXPECT_TRUE(log_.Contains("参数错误"));
  host->BindNativeSdk(std::make_shared<AndroidOstrel>("com.example.Activity"));
  EXPECT_EQ(Run(host, "return boundTo"), "com.example.Activity");
}

TEST_F(LuaHostTest, ScriptErrorsAreLoggedWithTheirTraceback) {
  ExpectLogged(engine::LogType::Error, "Main.lua:1: boom in main");
  ExpectLogged(engine::LogType::Error, "Main.lua:4: attempt to index local 't' (a nil value)");
  ExpectLogged(engine::LogType::Error,
               "Missing.lua (Missing.lua.bytes) is not in the script container");
  LuaHost* host = Boot({{"Main.lua.bytes",
                         "local function fail() error('boom in main') end\n"
                         "function Main() fail() end\n"
                         "local t = nil\n"
                         "if fromTest then t.x = 1 end\n"}});
  host->CallMain();
  EXPECT_TRUE(log_.Contains("Main.lua:1: boom in main"));
  EXPECT_TRUE(log_.Contains("stack traceback"));

  // An empty log ensures that the following checks match only what the next two scripts write.
  log_.Clear();
  host->state()->SetGlobal("fromTest", true);
  // RunScript answers false both for a script that raises and for one the container does not have;
  // the log tells the two apart.
  EXPECT_FALSE(host->RunScript("Main.lua"));
  EXPECT_TRUE(log_.Contains("Main.lua:4: attempt to index local 't'"));
  EXPECT_FALSE(host->RunScript("Missing.lua"));
  EXPECT_TRUE(log_.Contains("Missing.lua.bytes"));
}

TEST_F(LuaHostTest, OnLevelWasLoadedGetsTheBuildIndexOfEachLoadThenTheCallbackMapIsSwept) {
  LuaHost* host = Boot({{"Main.lua.bytes",
                         "levels = {}\n"
                         "function OnLevelWasLoaded(i) levels[#levels + 1] = i end\n"}});
  // Passing f to UpdateBeat leaves an entry in the state's callback cache, and removing the
  // listener does not take it out. That leftover is what the sweep after a scene load has to
  // clear.
  Run(host, "local f = function() end; UpdateBeat:Add(f); UpdateBeat:Remove(f)");
  const int cached = host->state()->cachedCallbacks();
  // With an empty cache, the later check for a smaller count could not hold.
  ASSERT_GT(cached, 0);

  engine::SceneManager::LoadScene("Second");
  // The index is read right after its own load, since the next load changes the active scene.
  const int second = engine::SceneManager::activeScene().buildIndex;
  EXPECT_LT(host->state()->cachedCallbacks(), cached);
  engine::SceneManager::LoadScene("Third");
  const int third = engine::SceneManager::activeScene().buildIndex;

  EXPECT_EQ(LuaHost::instance(), host);  // the host outlives scene loads
  // Exactly two entries also shows that the boot did not call OnLevelWasLoaded.
  EXPECT_EQ(Run(host, "return #levels, levels[1], levels[2]"),
            "2 " + std::to_string(second) + " " + std::to_string(third));
}

TEST_F(LuaHostTest, WithoutAContainerThereIsNoStateAndTheLaterStepsOnlyLog) {
  ExpectLogged(engine::LogType::Error, "Unable to open the AssetBundle '");
  ExpectLogged(engine::LogType::Error, "LuaHost: cannot open the script container");
  ExpectLogged(engine::LogType::Error, "LuaHost.StartMain: the Lua host is not initialised");
  ExpectLogged(engine::LogType::Error, "LuaHost.CallMain: the Lua host is not initialised");
  // The case uses MakeHost and not Boot, because Boot would write a container and expect
  // Initialize to succeed.
  LuaHost* host = MakeHost();
  EXPECT_FALSE(host->Initialize());
  EXPECT_EQ(host->state(), nullptr);
  // The container's file name follows the word size of the process, so either name is accepted.
  EXPECT_TRUE(log_.Contains("lua64.ab") || log_.Contains("lua32.ab"));
  EXPECT_FALSE(host->StartMain());
  host->CallMain();
  EXPECT_TRUE(log_.Contains("not initialised"));
}

TEST_F(LuaHostTest, TheFirstHostIsTheInstanceAndASecondStaysIdle) {
  ExpectLogged(engine::LogType::Error, "another host (on First) is already registered");
  ExpectLogged(engine::LogType::Error,
               "LuaHost.Initialize: this host is not the registered instance");
  // The container is valid, so the second host's failure can only come from its not being the
  // registered instance.
  WriteContainer({{"Main.lua.bytes", kMainSource}});
  LuaHost* first = MakeHost("First");
  LuaHost* second = MakeHost("Second");
  // Registration happens when the component is created: the first host is the instance before
  // Initialize has run.
  EXPECT_EQ(LuaHost::instance(), first);
  EXPECT_TRUE(log_.Contains("stays idle"));
  EXPECT_FALSE(second->Initialize());
  EXPECT_EQ(second->state(), nullptr);
  ASSERT_TRUE(first->Initialize());
  // Repeating Initialize counts as success and logs that the state exists already.
  EXPECT_TRUE(first->Initialize());  // a second call keeps the state
  EXPECT_TRUE(log_.Contains("exists already"));
  // The idle host goes first, to show that its end leaves the registration alone; only the end of
  // the registered host clears it.
  engine::DestroyImmediate(second->gameObject());
  EXPECT_EQ(LuaHost::instance(), first);
  engine::DestroyImmediate(first->gameObject());
  EXPECT_EQ(LuaHost::instance(), nullptr);
}

// A script destroying its own host must not close the state under its own feet, nor the container
// the state still loads modules from.
TEST_F(LuaHostTest, DestroyingTheHostFromItsScriptClosesTheStateAfterTheCall) {
  // Main finds the host by MakeHost's default object name. Requiring Late after the destruction
  // needs both the open state and the container. The empty OnLevelWasLoaded is there so that the
  // boot logs no error and the final count can be 0.
  LuaHost* host = Boot({
      {"Main.lua.bytes",
       "function Main()\n"
       "  Object.DestroyImmediate(GameObject.Find('LuaHost'))\n"
       "  Debug.Log('still running: ' .. require('Late').name)\n"
       "end\n"
       "function OnLevelWasLoaded() end\n"},
      {"Late.lua.bytes", "return {name = 'late module'}\n"},
  });
  // The host is destroyed during this call, so the pointer must not be used afterwards.
  host->CallMain();
  EXPECT_EQ(LuaHost::instance(), nullptr);
  EXPECT_TRUE(log_.Contains("still running: late module"));
  // The frames give the postponed closing of the state time to happen, and it must not log an
  // error.
  Step(2);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

TEST_F(LuaHostTest, ModuleNamesMapToAssetAndChunkNames) {
  // A trailing ".lua" is dropped first, so it is not taken for a path step. Asset names then use
  // dots and chunk names use slashes: "A/B.lua" becomes "A.B.lua.bytes" and "@A/B.lua". The
  // leading "@" makes Lua treat the chunk name as a file name in its messages.
  struct Case {
    const char* module;
    const char* asset;
    const char* chunk;
  } cases[] = {
      {"UI/Login", "UI.Login.lua.bytes", "@UI/Login.lua"},
      {"UI.Login", "UI.Login.lua.bytes", "@UI/Login.lua"},
      {"Main.lua", "Main.lua.bytes", "@Main.lua"},
      {"A/B.lua", "A.B.lua.bytes", "@A/B.lua"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LuaHost::ModuleAssetName(c.module), c.asset) << c.module;
    EXPECT_EQ(LuaHost::ChunkName(c.module), c.chunk) << c.module;
  }
}

}  // namespace
