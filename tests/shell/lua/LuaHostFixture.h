#pragma once
// A fresh engine with a packaged data folder of its own, a script container written into it, and a
// Lua host component. Run() executes a chunk in the host's state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/ZipWriter.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"
#include "fixtures/LuaChunk.h"
#include "shell/lua/LuaHost.h"

namespace qztest {

using ScriptEntries = std::vector<std::pair<std::string, std::string>>;

// Compiles `source` under `chunkName` and returns its LuaJIT bytecode (with debug info).
inline std::string Bytecode(const std::string& source, const std::string& chunkName) {
  lua_State* L = luaL_newstate();
  std::string out;
  if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) == 0) {
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* target) {
          static_cast<std::string*>(target)->append(static_cast<const char*>(p), n);
          return 0;
        },
        &out);
  }
  lua_close(L);
  return out;
}

class LuaHostTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root_ = std::filesystem::temp_directory_path() /
            ("qz-luahost-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data" / "AssetBundle");
    std::filesystem::create_directories(root_ / "save");
    engine::Application::SetDataPaths((root_ / "data").string(), (root_ / "save").string());
  }
  void TearDown() override {
    if (bootsWithoutLevelLoaded_ > 0)
      ExpectLogged(engine::LogType::Error, "Lua function OnLevelWasLoaded not exists",
                   bootsWithoutLevelLoaded_);
    EngineTest::TearDown();
    std::filesystem::remove_all(root_);
  }

  // Writes the container of this process's word size into the packaged data folder.
  void WriteContainer(const ScriptEntries& entries) {
    engine::ZipWriter writer;
    for (const auto& [name, bytes] : entries) writer.Add(name, std::string_view(bytes));
    std::string error;
    ASSERT_TRUE(
        writer.Write((root_ / "data" / std::string(LuaHost::kScriptBundlePath)).string(), error))
        << error;
  }

  LuaHost* MakeHost(const std::string& name = "LuaHost") {
    return engine::GameObject::Create(name)->AddComponent<LuaHost>();
  }

  // Container, host, Initialize and StartMain: the boot up to "Main". Most scripts here have no
  // OnLevelWasLoaded, which StartMain reports; the fixture declares that error for them.
  LuaHost* Boot(const ScriptEntries& entries) {
    bool levelLoaded = false;
    for (const auto& [name, bytes] : entries)
      levelLoaded |= bytes.find("function OnLevelWasLoaded") != std::string::npos;
    bootsWithoutLevelLoaded_ += !levelLoaded;
    WriteContainer(entries);
    LuaHost* host = MakeHost();
    EXPECT_TRUE(host->Initialize());
    host->StartMain();
    return host;
  }

  std::string Run(LuaHost* host, const std::string& chunk) {
    return RunLuaChunk(host->state()->L(), chunk);
  }

  std::filesystem::path root_;
  int bootsWithoutLevelLoaded_ = 0;
};

}  // namespace qztest
