/*
 * Feeds JSON text to the update record types and checks what comes out. Good text must fill the
 * members without an error, and records written with ToJson must read back equal. Text of the
 * wrong shape must give the empty record and one log message that says where the fault is. The log
 * capture in the fixture is shared by these checks, so a test that reads many bad texts clears it
 * between them. Game ids are read from a file instead and stay silent on bad input.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "QZFramework/update/UpdateConfigData.h"
#include "QZFramework/update/VersionConfigData.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;

namespace {
class ManifestTest : public ::testing::Test {
 protected:
  // Messages of the Error level captured since the last Clear; an empty list means the input was
  // accepted quietly.
  std::vector<std::string> Errors() const { return log_.Messages(engine::LogType::Error); }
  qztest::LogCapture log_;
};

// Wraps inner in depth pairs of open and close: Nested(2, "[", "", "]") gives [[]].
std::string Nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}
}  // namespace

TEST_F(ManifestTest, UpdateManifestsReadTheirMembers) {
  // The text starts with a UTF-8 byte-order mark and carries an unknown member; both are passed
  // over without an error.
  const auto lite = UpdateLiteConfigData::FromJson(
      "\xEF\xBB\xBF{\"latestVersion\": \"1.0.9\", \"allowedUpdateLowestVersion\": \"1.0.0\", "
      "\"extra\": [1, {}]}");
  EXPECT_EQ(lite, (UpdateLiteConfigData{"1.0.9", "1.0.0"}));

  // Text members also take numbers and null: 2 becomes "2", 1.5 becomes "1.5" and null becomes "".
  // A null in a list of records gives a default record instead of being dropped, so the later
  // elements keep their index.
  const auto full = UpdateConfigData::FromJson(R"({
    "latestVersion": "1.0.9",
    "versionHistoryList": ["1.0.0", "1.0.3", 2, 1.5, null],
    "batchPackageDataList": [{"beginVersion": "1.0.3", "endVersion": "1.0.9", "size": 12}, null]
  })");
  EXPECT_EQ(full.latestVersion, "1.0.9");
  EXPECT_EQ(full.versionHistoryList, (std::vector<std::string>{"1.0.0", "1.0.3", "2", "1.5", ""}));
  ASSERT_EQ(full.batchPackageDataList.size(), 2u);
  EXPECT_EQ(full.batchPackageDataList[0].GetZipFileName(), "1.0.3 - 1.0.9.zip");
  EXPECT_EQ(full.batchPackageDataList[1], BatchPackageData{});
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ManifestTest, BatchFileNamesJoinTheVersionsWithSpacedHyphen) {
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((BatchPackageData{"1.0.3", "1.0.9"}.GetZipFileName()), "1.0.3 - 1.0.9.zip");
  EXPECT_EQ((BatchPackageData{"1.0", "2.0.0"}.GetZipFileName()), "1.0 - 2.0.0.zip");
  EXPECT_EQ(
      BatchPackageData::FromJson(R"({"beginVersion": 1, "endVersion": "1.2"})").GetZipFileName(),
      "1 - 1.2.zip");
}

TEST_F(ManifestTest, ContentManifestReadsItsDictionaries) {
  const auto manifest = VersionConfigData::FromJson(R"({
    "version": "1.0.9",
    "assetBundleDictionary": {
      "UI/Common": {"name": "UI.Common", "hash": "abc", "size": 3},
      "Map": {"name": "Map"}
    },
    "packageDependenceDictionary": {"UI.Common": ["Shared", "Fonts"], "Map": []},
    "resourceDependenceDictionary": {"UI/Common/Bag.prefab": ["UI/Common/Icon.png"]},
    "fileListPackageDictionary": {"UI.Common": ["Bag.prefab"]},
    "unknown": {"deep": [[[1]]]}
  })");
  EXPECT_EQ(manifest.version, "1.0.9");
  ASSERT_EQ(manifest.assetBundleDictionary.size(), 2u);
  EXPECT_EQ(manifest.assetBundleDictionary.at("UI/Common"), (AssetBundleData{"UI.Common", "abc"}));
  // A missing hash is no error; the member stays empty.
  EXPECT_EQ(manifest.assetBundleDictionary.at("Map"), (AssetBundleData{"Map", ""}));
  EXPECT_EQ(manifest.packageDependenceDictionary.at("UI.Common"),
            (std::vector<std::string>{"Shared", "Fonts"}));
  // A bundle with an empty list keeps its key, so at() finds it and does not throw.
  EXPECT_TRUE(manifest.packageDependenceDictionary.at("Map").empty());
  EXPECT_EQ(manifest.resourceDependenceDictionary.size(), 1u);
  EXPECT_EQ(manifest.fileListPackageDictionary.at("UI.Common"),
            std::vector<std::string>{"Bag.prefab"});

  // This size is the largest signed 64-bit integer. It has to come through exactly; a detour
  // through double would round it up by one, out of range.
  EXPECT_EQ(
      VersionFileData::FromJson(R"({"hash": "h", "metaHash": 7, "size": 9223372036854775807})"),
      (VersionFileData{"h", "7", 9223372036854775807}));
  // The reader does not refuse negative sizes, so code that uses the value cannot count on it
  // being zero or more.
  EXPECT_EQ(VersionFileData::FromJson(R"({"size": -1})").size, -1);
  EXPECT_EQ(VersionConfigData::FromJson("{}"), VersionConfigData{});
  EXPECT_TRUE(Errors().empty());
}

// The update tool writes through the same field tables the client reads with: what it writes
// reads back equal, dictionaries in their order (the resource system walks them in that order).
TEST_F(ManifestTest, WrittenRecordsReadBackEqualInTheirOrder) {
  VersionConfigData manifest;
  manifest.version = "1.0.2";
  manifest.id = "qz-demo";
  // Zeta goes in before Alpha on purpose: a dictionary that sorted its keys would swap them and
  // fail the position check below.
  manifest.assetBundleDictionary["Zeta"] = {"zeta", "h1"};
  manifest.assetBundleDictionary["Alpha"] = {"alpha", "h2"};
  manifest.packageDependenceDictionary["zeta"] = {"alpha"};
  // An entry with an empty list must also survive the round trip, not vanish from the text.
  manifest.resourceDependenceDictionary["Zeta/a.prefab"] = {};
  const std::string text = manifest.ToJson();
  EXPECT_EQ(VersionConfigData::FromJson(text), manifest);
  // The order is checked on the written text itself, by comparing where the two keys are found.
  EXPECT_LT(text.find("\"Zeta\""), text.find("\"Alpha\""));
  EXPECT_LT(text.find("\"version\""), text.find("\"assetBundleDictionary\""));

  UpdateConfigData full{
      "1.0.2", {"1.0.0", "1.0.1", "1.0.2"}, {{"1.0.0", "1.0.2"}}, {{"1.0.2.zip", {"ab", 12}}}};
  EXPECT_EQ(UpdateConfigData::FromJson(full.ToJson()), full);
  const UpdateLiteConfigData lite{"1.0.2", "1.0.0"};
  EXPECT_EQ(UpdateLiteConfigData::FromJson(lite.ToJson()), lite);
  EXPECT_TRUE(Errors().empty());
}

// The game id names a folder: only safe ids are read, and a bad manifest gives none, quietly
// (the runner asks before an engine exists).
TEST_F(ManifestTest, GameIdsAreReadOnlyWhenSafeAsAFolderName) {
  // The process id keeps test runs that share the temporary folder apart.
  const auto dir =
      (std::filesystem::temp_directory_path() / ("qz-manifest-id-" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(dir);
  struct Case {
    const char* text;  // nullptr: no file
    const char* id;
  };
  // A number is no id, although the text members of the records accept numbers. Slashes, spaces
  // and a leading dot are refused, while dots, underscores, hyphens and capitals inside the name
  // are fine.
  for (const Case& c :
       {Case{R"({"version": "1.0.0", "id": "qz-demo"})", "qz-demo"},
        Case{R"({"id": "A.b_c-9"})", "A.b_c-9"}, Case{R"({"version": "1"})", ""},
        Case{R"({"id": "../other"})", ""}, Case{R"({"id": ".hidden"})", ""},
        Case{R"({"id": "a b"})", ""}, Case{R"({"id": ""})", ""}, Case{R"({"id": 7})", ""},
        Case{R"(["id"])", ""}, Case{"{", ""}, Case{nullptr, ""}}) {
    const std::string path = dir + "/Manifest.json";
    // Removed first so that the case without a file does not read the manifest of the case before
    // it.
    std::filesystem::remove(path);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // ReadGameId opens it.
    if (c.text) std::ofstream(path) << c.text;
    EXPECT_EQ(VersionConfigData::ReadGameId(path), c.id) << (c.text ? c.text : "no file");
  }
  // The length limit is exact: 64 characters pass and 65 do not.
  EXPECT_TRUE(VersionConfigData::IsSafeGameId(std::string(64, 'a')));
  EXPECT_FALSE(VersionConfigData::IsSafeGameId(std::string(65, 'a')));
  EXPECT_TRUE(Errors().empty());
  std::filesystem::remove_all(dir);
}

// Nesting is refused before the parser sees it; brackets inside strings do not count.
TEST_F(ManifestTest, NestingLimitIsExact) {
  log_.ExpectLogged(engine::LogType::Error, "清单格式错误(UpdateLiteConfigData): 嵌套超过64层");
  // The outer object counts as one level, so 1 + 63 arrays reach 64, the deepest nesting still
  // accepted.
  const std::string atLimit = "{\"x\":" + Nested(63, "[", "", "]") + ",\"latestVersion\":\"1\"}";
  EXPECT_EQ(UpdateLiteConfigData::FromJson(atLimit).latestVersion, "1");
  // A thousand brackets would be far over the limit if those in strings counted. The escaped quote
  // does not end the string, so the brace after it is text too.
  const std::string inString = "{\"latestVersion\":\"" + std::string(1000, '[') + "\\\"{\"}";
  EXPECT_EQ(UpdateLiteConfigData::FromJson(inString).latestVersion, std::string(1000, '[') + "\"{");
  EXPECT_TRUE(Errors().empty());

  // One array more than above: 1 + 64 = 65 levels.
  const std::string overLimit = "{\"x\":" + Nested(64, "[", "", "]") + ",\"latestVersion\":\"1\"}";
  UpdateLiteConfigData out;
  EXPECT_FALSE(UpdateLiteConfigData::TryFromJson(overLimit, out));
  // The whole message is compared, so nothing may follow the reason for this kind of error.
  EXPECT_EQ(Errors(), std::vector<std::string>{"清单格式错误(UpdateLiteConfigData): 嵌套超过64层"});
}

// Every way a manifest can have the wrong shape: one clear error, the empty record, no exception.
TEST_F(ManifestTest, WrongShapeLogsWhereAndYieldsTheEmptyRecord) {
  using Reader = std::function<bool(std::string_view)>;
  // Each reader starts from a filled record, so a partly read record cannot slip through.
  const Reader lite = [](std::string_view text) {
    // True means failure here: either the text was accepted or the record was not reset to its
    // empty state. Only a refusal that also clears the old values gives false.
    UpdateLiteConfigData out{"9", "9"};
    return UpdateLiteConfigData::TryFromJson(text, out) || !(out == UpdateLiteConfigData{});
  };
  const Reader full = [](std::string_view text) {
    UpdateConfigData out{"9", {"9"}, {{"9", "9"}}};
    return UpdateConfigData::TryFromJson(text, out) || !(out == UpdateConfigData{});
  };
  const Reader content = [](std::string_view text) {
    VersionConfigData out;
    // One filled member is enough to show whether the record was reset.
    out.version = "9";
    return VersionConfigData::TryFromJson(text, out) || !(out == VersionConfigData{});
  };
  const Reader file = [](std::string_view text) {
    VersionFileData out{"9", "9", 9};
    return VersionFileData::TryFromJson(text, out) || !(out == VersionFileData{});
  };
  struct Case {
    const Reader* reader;
    std::string record;
    std::string text;
    std::string reason;  // expected after "清单格式错误(<record>): "
  };
  // Deep enough to exhaust the stack of a parser that recurses once per level, so the depth check
  // has to answer first.
  const std::string deep = Nested(100000, "[", "", "]");
  // The reason starts with the path to the bad value: members are joined by dots, list elements
  // show their index and dictionary entries their quoted key. A bad endVersion in the first batch
  // is therefore batchPackageDataList[0].endVersion, and the root is called 顶层. Sizes are stricter
  // than text members: "12" and 1.5 are not integers, and 9223372036854775808, one above the
  // largest value, gets a range message of its own.
  const std::vector<Case> cases = {
      {&lite, "UpdateLiteConfigData", "", "不是合法的JSON"},
      {&lite, "UpdateLiteConfigData", "{\"latestVersion\": \"1.0\"", "不是合法的JSON"},
      {&lite, "UpdateLiteConfigData", "{\"latestVersion\": \"1.0\"} x", "不是合法的JSON"},
      {&lite, "UpdateLiteConfigData", "[]", "顶层 应为对象，实际为array"},
      {&lite, "UpdateLiteConfigData", "null", "顶层 应为对象，实际为null"},
      {&lite, "UpdateLiteConfigData", "\"1.0\"", "顶层 应为对象，实际为string"},
      {&lite, "UpdateLiteConfigData", "{\"latestVersion\": [\"1.0\"]}",
       "latestVersion 应为字符串或数字，实际为array"},
      {&lite, "UpdateLiteConfigData",
       "{\"latestVersion\": \"1\", \"allowedUpdateLowestVersion\": true}",
       "allowedUpdateLowestVersion 应为字符串或数字，实际为boolean"},
      {&lite, "UpdateLiteConfigData", "{\"latestVersion\": \"\xFF\"}",
       "不是合法的JSON"},  // invalid UTF-8
      {&lite, "UpdateLiteConfigData", "{\"latestVersion\": \"\xC3\"}",
       "不是合法的JSON"},  // truncated sequence
      {&lite, "UpdateLiteConfigData", "{\"latestVersion\": \"\\ud800\"}",
       "不是合法的JSON"},                                               // lone surrogate
      {&lite, "UpdateLiteConfigData", "\xFF\xFE{}", "不是合法的JSON"},  // a UTF-16 byte-order mark
      {&lite, "UpdateLiteConfigData", "{\"latestVersion\": 1e999}",
       "不是合法的JSON"},  // beyond double
      {&lite, "UpdateLiteConfigData", deep, "嵌套超过64层"},
      {&full, "UpdateConfigData", "{\"latestVersion\": \"1\", \"versionHistoryList\": \"1.0\"}",
       "versionHistoryList 应为数组，实际为string"},
      {&full, "UpdateConfigData", "{\"versionHistoryList\": [\"1.0\", {}]}",
       "versionHistoryList[1] 应为字符串或数字，实际为object"},
      {&full, "UpdateConfigData", "{\"batchPackageDataList\": {}}",
       "batchPackageDataList 应为数组，实际为object"},
      {&full, "UpdateConfigData", "{\"batchPackageDataList\": [{\"beginVersion\": \"1\"}, 3]}",
       "batchPackageDataList[1] 应为对象，实际为number"},
      {&full, "UpdateConfigData", "{\"batchPackageDataList\": [{\"endVersion\": [1]}]}",
       "batchPackageDataList[0].endVersion 应为字符串或数字，实际为array"},
      {&content, "VersionConfigData", "{\"version\": {}}",
       "version 应为字符串或数字，实际为object"},
      {&content, "VersionConfigData", "{\"assetBundleDictionary\": [{\"name\": \"a\"}]}",
       "assetBundleDictionary 应为对象，实际为array"},
      {&content, "VersionConfigData", "{\"assetBundleDictionary\": {\"UI/Common\": \"UI.Common\"}}",
       "assetBundleDictionary[\"UI/Common\"] 应为对象，实际为string"},
      {&content, "VersionConfigData", "{\"assetBundleDictionary\": {\"ui\": {\"name\": false}}}",
       "assetBundleDictionary[\"ui\"].name 应为字符串或数字，实际为boolean"},
      {&content, "VersionConfigData", "{\"packageDependenceDictionary\": {\"a\": \"b\"}}",
       "packageDependenceDictionary[\"a\"] 应为数组，实际为string"},
      {&content, "VersionConfigData",
       "{\"resourceDependenceDictionary\": {\"a\": [\"b\", [\"c\"]]}}",
       "resourceDependenceDictionary[\"a\"][1] 应为字符串或数字，实际为array"},
      {&content, "VersionConfigData", "{\"version\": \"1\", \"fileListPackageDictionary\": 0}",
       "fileListPackageDictionary 应为对象，实际为number"},
      {&file, "VersionFileData", "{\"size\": 1.5}", "size 应为整数，实际为number"},
      {&file, "VersionFileData", "{\"size\": \"12\"}", "size 应为整数，实际为string"},
      {&file, "VersionFileData", "{\"size\": 9223372036854775808}",
       "size 应为64位整数范围内的整数，实际为number"},
  };
  // Each case logs exactly one error, so the expected count follows the table when cases are
  // added.
  log_.ExpectLogged(engine::LogType::Error, "清单格式错误(", static_cast<int>(cases.size()));
  for (const auto& c : cases) {
    // Cut to 80 characters, or the deeply nested case would flood the failure output.
    SCOPED_TRACE(c.record + " <- " + c.text.substr(0, 80));
    // Without this, messages from earlier cases would break the check for exactly one error.
    log_.Clear();
    // Starts as true so that a reader that throws also fails the check after the call.
    bool read = true;
    EXPECT_NO_THROW(read = (*c.reader)(c.text));
    EXPECT_FALSE(read) << "read as a record, or left members behind";
    const auto errors = Errors();
    // Must be fatal, since errors[0] is read below and would not exist in an empty list.
    ASSERT_EQ(errors.size(), 1u);
    const std::string prefix = "清单格式错误(" + c.record + "): " + c.reason;
    EXPECT_EQ(errors[0].substr(0, prefix.size()), prefix) << errors[0];
    // Only the tail is checked, as the prefix itself holds Chinese text. Raw input bytes such as
    // 0xFF, or a line break, would fail here.
    for (unsigned char ch : errors[0].substr(prefix.size()))
      EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "the parser's detail reaches the log as plain ASCII";
  }
}
