// The Lua host running script containers built by the real qzpack, as source and as bytecode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/LuaChunk.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "shell/lua/LuaHost.h"

namespace fs = std::filesystem;

namespace {

using qztest::WriteFile;

// A test first calls Pack() to fill out_, then BootAndCallMain() to start a host on it, then Run()
// to read back what the scripts left in globals.
class LuaHostPackTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root_ = qztest::ScratchDir(std::string("luahost-pack-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    src_ = root_ / "src";
    out_ = root_ / "out";
    // Main leaves its findings in the globals mainArgs and result. select('#', ...) counts the
    // arguments passed, so a nil argument would give 1 and no argument gives 0; the test without a
    // schema rests on that difference.
    WriteFile(src_ / "Lua/Main.lua", R"lua(local login = require 'UI.Login'
function Main(...)
  mainArgs = select('#', ...)
  local schema = ...
  if schema then
    local pb = require 'pb'
    assert(pb.load(schema))
    result = pb.decode('Ping', pb.encode('Ping', {id = 7})).id .. ' ' .. login.name
  end
end
function OnLevelWasLoaded() end
)lua");
    // The call to error must stay on the third line of this script: the test expects
    // "UI/Login.lua:3" in the message.
    WriteFile(src_ / "Lua/UI/Login.lua",
              "local M = {name = 'login'}\n"
              "function M.fail()\n"
              "  error('login failed')\n"
              "end\n"
              "return M\n");
    WriteFile(src_ / "Proto/msg.proto", "syntax = \"proto3\";\nmessage Ping { int32 id = 1; }\n");
    // Only the path is set here; out_ is still empty of containers until a test calls Pack().
    engine::Application::SetDataPaths(out_.string(), (root_ / "save").string());
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(root_);
  }

  // Writes qzpack.json anew on each call, with an empty bundle list so that only the script
  // containers matter. Calling it twice in one test replaces the earlier output in out_.
  void Pack(bool withSchema, bool bytecode) {
    WriteFile(src_ / "qzpack.json",
              withSchema ? R"({"bundles": [], "scripts": {"folder": "Lua", "schema": "Proto"}})"
                         : R"({"bundles": [], "scripts": {"folder": "Lua"}})");
    const auto r = qztest::RunProgram(QZPACK_PATH, std::string("build --quiet ") +
                                                       (bytecode ? "--bytecode " : "") +
                                                       src_.string() + " " + out_.string());
    ASSERT_EQ(r.status, 0) << r.output;
  }

  // The first bytes of an entry of one of the built containers.
  std::string EntryStart(const char* container, const char* entry) {
    engine::AssetBundle* bundle =
        engine::AssetBundle::LoadFromFile((out_ / "AssetBundle" / container).string());
    if (!bundle) return "(no container)";
    auto* text = bundle->LoadAsset<engine::TextAsset>(entry);
    // Five bytes are enough to tell the forms apart: they spell "local" for the source of
    // UI/Login.lua and cover the three-byte "\x1bLJ" mark of LuaJIT bytecode. They are copied into
    // a string before the bundle is unloaded.
    std::string start = text ? std::string(text->text().substr(0, 5)) : "(no entry)";
    bundle->Unload(true);
    return start;
  }

  // The order matters: Initialize, then StartMain, and only then CallMain, which runs the script's
  // Main and so sets the globals the tests read.
  LuaHost* BootAndCallMain() {
    LuaHost* host = engine::GameObject::Create("LuaHost")->AddComponent<LuaHost>();
    EXPECT_TRUE(host->Initialize());
    EXPECT_TRUE(host->StartMain());
    host->CallMain();
    return host;
  }

  std::string Run(LuaHost* host, const std::string& chunk) {
    return qztest::RunLuaChunk(host->state()->L(), chunk);
  }

  fs::path root_, src_, out_;
};

TEST_F(LuaHostPackTest, RunsSourceAndBytecodeContainersWithTheSchema) {
  for (const bool bytecode : {false, true}) {
    SCOPED_TRACE(bytecode ? "bytecode" : "source");
    Pack(true, bytecode);
    // native is the container for this process's word size, other the one for the opposite size.
    const std::string native =
        EntryStart(LuaHost::k64BitProcess ? "lua64.ab" : "lua32.ab", "UI.Login.lua.bytes");
    const std::string other =
        EntryStart(LuaHost::k64BitProcess ? "lua32.ab" : "lua64.ab", "UI.Login.lua.bytes");
    EXPECT_EQ(native.starts_with("\x1bLJ"), bytecode) << native;
    EXPECT_EQ(other, "local");  // the other word size always gets the source

    log_.Clear();
    LuaHost* host = BootAndCallMain();
    // One argument, the schema, gives 1; result is the id 7 after an encode and decode, joined to
    // the login module's name.
    EXPECT_EQ(Run(host, "return mainArgs, result"), "1 7 login");
    // Bytecode keeps its debug info: errors name the module's file and line either way.
    EXPECT_EQ(Run(host, "local ok, e = pcall(require('UI/Login').fail); return e"),
              "UI/Login.lua:3: login failed");
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
    // The host goes before the next turn packs again and starts its own, so globals of the source
    // run cannot answer for the bytecode run.
    engine::DestroyImmediate(host->gameObject());
  }
}

TEST_F(LuaHostPackTest, WithoutASchemaMainGetsNoArgument) {
  Pack(false, false);
  LuaHost* host = BootAndCallMain();
  EXPECT_FALSE(host->hasSchema());
  // With no schema Main skips its whole if block, so result is never assigned and reads as nil.
  EXPECT_EQ(Run(host, "return mainArgs, result"), "0 nil");
}

}  // namespace
