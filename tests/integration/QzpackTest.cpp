// Builds small content trees with the real qzpack and reads the result back through the engine.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "fixtures/EngineFixture.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "shell/ComponentTypes.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

using qztest::WriteFile;

using qztest::WritePng;

class QzpackTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    QZ::Shell::RegisterAllComponentTypes();
    root_ = qztest::ScratchDir("qzpack");
    src_ = root_ / "src";
    out_ = root_ / "out";
    WriteFile(src_ / "qzpack.json", R"({
      "version": "1.2.3",
      "bundles": [
        {"folder": "UI/Common"},
        {"folder": "Shared", "name": "default", "package": false},
        {"folder": "UI/Bag"}
      ],
      "scripts": {"folder": "Lua", "schema": "Proto"},
      "files": ["FirstScene.scene"]
    })");
    WriteFile(src_ / "FirstScene.scene", R"({"objects":[{"name":"UICamera"}]})");
    WritePng(src_ / "UI/Common/Icon.png");
    WriteFile(src_ / "UI/Common/Strings.json", R"({"hello": "world"})");
    WriteFile(src_ / "Shared/Notes.txt", "shared");
    WriteFile(src_ / "UI/Bag/Bag.prefab", R"({"objects":[{"name":"Bag","components":[
        {"type":"Transform","localPosition":[0,1,0]}],
        "children":[{"name":"Icon","components":[{"type":"Transform",
          "localScale":[2,2,2],"icon":{"bundle":"ui.common","asset":"Icon.png","type":"Sprite"}}]}]}]})");
    WriteFile(src_ / "Lua/Main.lua", "function Main() return 1 end\n");
    WriteFile(src_ / "Lua/UI/Login.lua", "local M = {}\nreturn M\n");
    WriteFile(src_ / "Proto/msg.proto", "syntax = \"proto3\";\nmessage Ping { int32 id = 1; }\n");
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(root_);
  }
  qztest::RunResult Pack() {
    return qztest::RunProgram(QZPACK_PATH, "build " + src_.string() + " " + out_.string());
  }
  nlohmann::ordered_json Manifest() {
    std::ifstream in(out_ / "Manifest.json");
    return nlohmann::ordered_json::parse(in);
  }
  fs::path root_, src_, out_;
};
}  // namespace

TEST_F(QzpackTest, BuildsContainersAndAManifestTheEngineReads) {
  auto r = Pack();
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("[3/3] ui.bag.ab"), std::string::npos) << r.output;

  EXPECT_EQ(qztest::ReadText(out_ / "FirstScene.scene"),
            qztest::ReadText(src_ / "FirstScene.scene"));
  auto m = Manifest();
  EXPECT_EQ(m["version"], "1.2.3");
  EXPECT_EQ(m["assetBundleDictionary"]["UI/Common"]["name"], "ui.common");
  EXPECT_EQ(m["assetBundleDictionary"]["UI/Common"]["hash"].get<std::string>().size(), 32u);
  EXPECT_FALSE(m["assetBundleDictionary"].contains("Shared"));  // "package": false
  EXPECT_EQ(m["packageDependenceDictionary"]["ui.bag"],
            nlohmann::ordered_json::array({"ui.common"}));
  EXPECT_EQ(m["resourceDependenceDictionary"]["UI/Bag/Bag.prefab"],
            nlohmann::ordered_json::array({"UI/Common/Icon.png"}));
  EXPECT_EQ(m["resourceDependenceDictionary"]["UI/Common/Icon.png"],
            nlohmann::ordered_json::array());
  // Keys keep the order of the rules: lookups that walk them depend on it.
  std::vector<std::string> keys;
  for (auto& [k, v] : m["assetBundleDictionary"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"UI/Common", "UI/Bag"}));

  for (const char* f : {"ui.common.ab", "default.ab", "ui.bag.ab", "lua64.ab", "lua32.ab"})
    EXPECT_TRUE(fs::exists(out_ / "AssetBundle" / f)) << f;

  AssetBundle* common = AssetBundle::LoadFromFile((out_ / "AssetBundle/ui.common.ab").string());
  ASSERT_NE(common, nullptr);
  EXPECT_NE(common->LoadAsset<Sprite>("Icon"), nullptr);
  EXPECT_NE(common->LoadAsset<TextAsset>("strings"), nullptr);
  AssetBundle* bag = AssetBundle::LoadFromFile((out_ / "AssetBundle/ui.bag.ab").string());
  GameObject* instance = Instantiate(bag->LoadAsset<Template>("Bag"));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->transform()->GetChild(0)->localScale(), Vector3(2, 2, 2));

  AssetBundle* lua = AssetBundle::LoadFromFile((out_ / "AssetBundle/lua64.ab").string());
  ASSERT_NE(lua, nullptr);
  EXPECT_TRUE(lua->Contains("Main.lua.bytes"));
  EXPECT_TRUE(lua->Contains("UI.Login.lua.bytes"));
  auto* schema = lua->LoadAsset<TextAsset>("Protobuf.pb.bytes");
  ASSERT_NE(schema, nullptr);
  EXPECT_NE(schema->text().find("Ping"), std::string::npos);  // a serialized descriptor set
}

TEST_F(QzpackTest, ContentErrorsFailTheBuildAndLeaveTheOutputAlone) {
  ASSERT_EQ(Pack().status, 0);
  const auto before = fs::last_write_time(out_ / "Manifest.json");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> breakIt;
    const char* message;
  };
  const Case cases[] = {
      {"missing folder", [](const fs::path& s) { fs::remove_all(s / "Shared"); },
       "the folder 'Shared' does not exist"},
      {"name clash", [](const fs::path& s) { WriteFile(s / "UI/Common/icon.JPG", "x"); },
       "collide as 'icon'"},
      {"bad template", [](const fs::path& s) { WriteFile(s / "UI/Bag/Broken.prefab", "{"); },
       "Broken.prefab: not valid JSON"},
      {"missing asset",
       [](const fs::path& s) {
         WriteFile(
             s / "UI/Bag/Ref.prefab",
             R"({"objects":[{"components":[{"type":"Transform","x":{"bundle":"ui.common","asset":"Nope.png"}}]}]})");
       },
       "references an asset that does not exist"},
      {"bad Lua", [](const fs::path& s) { WriteFile(s / "Lua/Bad.lua", "function (\n"); },
       "script does not compile: Lua/Bad.lua:1"},
      {"bad proto", [](const fs::path& s) { WriteFile(s / "Proto/bad.proto", "message {"); },
       "protoc rejected the schema"},
      {"broken first scene",
       [](const fs::path& s) { WriteFile(s / "FirstScene.scene", "{\"objects\": 3}"); },
       "files: 'FirstScene.scene'"},
      {"plain file outside the source",
       [](const fs::path& s) {
         qztest::ReplaceInFile(s / "qzpack.json", "[\"FirstScene.scene\"]", "[\"../outside.txt\"]");
       },
       "'../outside.txt' must be a relative path inside the source folder"},
      {"missing plain file", [](const fs::path& s) { fs::remove(s / "FirstScene.scene"); },
       "files: 'FirstScene.scene' does not exist"},
      {"bundle folder outside the source",
       [](const fs::path& s) {
         qztest::ReplaceInFile(s / "qzpack.json", "\"folder\": \"Shared\"",
                               "\"folder\": \"UI/../../Shared\"");
       },
       "bundle folder 'UI/../../Shared' must be a relative path inside the source folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "copy");
    fs::copy(src_, root_ / "copy", fs::copy_options::recursive);
    c.breakIt(root_ / "copy");
    auto r =
        qztest::RunProgram(QZPACK_PATH, "build " + (root_ / "copy").string() + " " + out_.string());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(fs::last_write_time(out_ / "Manifest.json"), before);
  }
  for (auto& e : fs::directory_iterator(root_))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos);
}

// Only a whole ".." segment leaves the source folder; two dots inside a name are an ordinary name.
TEST_F(QzpackTest, ABundleFolderMayHoldTwoDotsInsideAName) {
  fs::rename(src_ / "Shared", src_ / "Sha..red");
  ASSERT_TRUE(qztest::ReplaceInFile(src_ / "qzpack.json", "\"folder\": \"Shared\"",
                                    "\"folder\": \"Sha..red\""));
  const auto r = Pack();
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(out_ / "AssetBundle/default.ab"));
}

TEST_F(QzpackTest, BadArgumentsAndHelp) {
  EXPECT_EQ(qztest::RunProgram(QZPACK_PATH, "--help").status, 0);
  EXPECT_EQ(qztest::RunProgram(QZPACK_PATH, "").status, 2);
  EXPECT_EQ(qztest::RunProgram(QZPACK_PATH, "build onlyone").status, 2);
  auto r = qztest::RunProgram(QZPACK_PATH, "build /nonexistent/src " + out_.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("does not exist"), std::string::npos);
}
