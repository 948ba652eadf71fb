// Builds small content trees with the real qzpack and reads the result back through the engine.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "engine/assets/ZipArchive.h"
#include "fixtures/EngineFixture.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "shell/ComponentTypes.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

using qztest::WriteFile;

using qztest::WritePng;

// SetUp writes a small but complete source tree, Pack() builds it into out_ through the real
// program, and Manifest() or the engine reads it back. Tests that need a fault change src_ or a
// copy of it before building.
class QzpackTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    QZ::Shell::RegisterAllComponentTypes();
    root_ = qztest::ScratchDir("qzpack");
    src_ = root_ / "src";
    out_ = root_ / "out";
    // Later tests depend on the exact text and order here. Their replacements search for pieces
    // such as "package": false, and messages call the Shared rule bundles[1] because it is the
    // second in the list. Shared also has a name of its own and is no package, so it gives a
    // container default.ab but no manifest entry.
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
    // The Icon child points at Icon.png in ui.common, the reference behind the package and
    // resource dependencies checked in the manifest. Its scale of 2 differs from the usual 1, so
    // finding it after loading shows that the field was really read.
    WriteFile(src_ / "UI/Bag/Bag.prefab", R"({"objects":[{"name":"Bag","components":[
        {"type":"Transform","localPosition":[0,1,0]}],
        "children":[{"name":"Icon","components":[{"type":"RectTransform","localScale":[2,2,2]},
          {"type":"Image","m_Sprite":{"bundle":"ui.common","asset":"Icon.png","type":"Sprite"}}]}]}]})");
    WriteFile(src_ / "Lua/Main.lua", "function Main() return 1 end\n");
    WriteFile(src_ / "Lua/UI/Login.lua", "local M = {}\nreturn M\n");
    WriteFile(src_ / "Proto/msg.proto", "syntax = \"proto3\";\nmessage Ping { int32 id = 1; }\n");
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(root_);
  }
  // Runs without --quiet, since some tests look for progress lines in the output.
  qztest::RunResult Pack() {
    return qztest::RunProgram(QZPACK_PATH, "build " + src_.string() + " " + out_.string());
  }
  // ordered_json keeps the keys as the file has them. The plain json type sorts them, which would
  // hide a wrong order from the test.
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
  // The progress count covers the three bundles in the order of the rules; the two script
  // containers are not part of the 3.
  EXPECT_NE(r.output.find("[3/3] ui.bag.ab"), std::string::npos) << r.output;

  EXPECT_EQ(qztest::ReadText(out_ / "FirstScene.scene"),
            qztest::ReadText(src_ / "FirstScene.scene"));
  auto m = Manifest();
  EXPECT_EQ(m["version"], "1.2.3");
  EXPECT_EQ(m["assetBundleDictionary"]["UI/Common"]["name"], "ui.common");
  // Only the length of the hash is checked, so a change to the content above does not break this
  // test.
  EXPECT_EQ(m["assetBundleDictionary"]["UI/Common"]["hash"].get<std::string>().size(), 32u);
  EXPECT_FALSE(m["assetBundleDictionary"].contains("Shared"));  // "package": false
  // Packages are listed here by container name, while the resource dictionary below uses paths
  // relative to the source folder, with their extensions.
  EXPECT_EQ(m["packageDependenceDictionary"]["ui.bag"],
            nlohmann::ordered_json::array({"ui.common"}));
  EXPECT_EQ(m["resourceDependenceDictionary"]["UI/Bag/Bag.prefab"],
            nlohmann::ordered_json::array({"UI/Common/Icon.png"}));
  // An asset without references still has a key, with an empty array, so a lookup finds it.
  EXPECT_EQ(m["resourceDependenceDictionary"]["UI/Common/Icon.png"],
            nlohmann::ordered_json::array());
  // Keys keep the order of the rules: lookups that walk them depend on it.
  std::vector<std::string> keys;
  for (auto& [k, v] : m["assetBundleDictionary"].items()) keys.push_back(k);
  // Sorted keys would put UI/Bag first, so this order can only come from the rules. Shared, second
  // in the rules, is left out as a non-package.
  EXPECT_EQ(keys, (std::vector<std::string>{"UI/Common", "UI/Bag"}));

  for (const char* f : {"ui.common.ab", "default.ab", "ui.bag.ab", "lua64.ab", "lua32.ab"})
    EXPECT_TRUE(fs::exists(out_ / "AssetBundle" / f)) << f;

  AssetBundle* common = AssetBundle::LoadFromFile((out_ / "AssetBundle/ui.common.ab").string());
  ASSERT_NE(common, nullptr);
  // Entries are found without their extension, and in the next check in another case too:
  // "strings" finds Strings.json.
  EXPECT_NE(common->LoadAsset<Sprite>("Icon"), nullptr);
  EXPECT_NE(common->LoadAsset<TextAsset>("strings"), nullptr);
  AssetBundle* bag = AssetBundle::LoadFromFile((out_ / "AssetBundle/ui.bag.ab").string());
  GameObject* instance = Instantiate(bag->LoadAsset<Template>("Bag"));
  ASSERT_NE(instance, nullptr);
  // Child 0 is Icon, whose RectTransform carries the scale of 2 from the template.
  EXPECT_EQ(instance->transform()->GetChild(0)->localScale(), Vector3(2, 2, 2));

  AssetBundle* lua = AssetBundle::LoadFromFile((out_ / "AssetBundle/lua64.ab").string());
  ASSERT_NE(lua, nullptr);
  EXPECT_TRUE(lua->Contains("Main.lua.bytes"));
  // A script's entry name is its path under the script folder with dots for slashes and .bytes at
  // the end, so Lua/UI/Login.lua becomes UI.Login.lua.bytes.
  EXPECT_TRUE(lua->Contains("UI.Login.lua.bytes"));
  // The compiled schema travels inside the script container, next to the scripts that load it.
  auto* schema = lua->LoadAsset<TextAsset>("Protobuf.pb.bytes");
  ASSERT_NE(schema, nullptr);
  EXPECT_NE(schema->text().find("Ping"), std::string::npos);  // a serialized descriptor set
}

// A template "Label" whose object "Title" (under "Panel") has a component of `type` with `field`.
std::string LabelTemplate(const std::string& type, const std::string& field) {
  // With "Text" and "m_FontSiz" the Title object gets
  // {"type":"Text","m_Text":"Hi","m_FontSiz":30}. The rest of the template is well formed, so a
  // complaint can only concern the given type or field, and the nesting makes the expected path
  // Label/Panel/Title.
  return R"({"objects":[{"name":"Label","components":[{"type":"RectTransform"}],"children":[
    {"name":"Panel","components":[{"type":"RectTransform"}],"children":[
      {"name":"Title","components":[{"type":"RectTransform"},{"type":")" +
         type + R"(","m_Text":"Hi",")" + field + R"(":30}]}]}]}]})";
}

// One good build sets up out_, then each case breaks a fresh copy of the source in one way and
// builds it into that same out_. The build must exit with 1, name the fault, and leave the earlier
// output in place.
TEST_F(QzpackTest, ContentErrorsFailTheBuildAndLeaveTheOutputAlone) {
  ASSERT_EQ(Pack().status, 0);
  // The manifest's write time stands for the whole output: a build that replaced the folder would
  // bring a newer manifest.
  const auto before = fs::last_write_time(out_ / "Manifest.json");
  struct Case {
    const char* what;
    // Receives the root of the copied source tree, never src_ itself.
    std::function<void(const fs::path&)> breakIt;
    // A part of the expected output, not the whole of it; for many cases it names the file or key
    // at fault.
    std::string message;
  };
  // Makes a breaker that replaces one piece of qzpack.json. The inner lambda copies the two
  // pointers, which is enough because they point at string literals. It checks that the
  // replacement happened, since an unchanged file would build and the case would fail for a
  // confusing reason.
  const auto rename = [](const char* from, const char* to) {
    return
        [=](const fs::path& s) { ASSERT_TRUE(qztest::ReplaceInFile(s / "qzpack.json", from, to)); };
  };
  // Each entry is a label for the trace, the change that breaks the copy, and the message to
  // expect. In the name clash, Icon.png and icon.JPG differ in both case and extension, yet both
  // come down to the entry name 'icon', so the second file is enough to fail the build.
  const Case cases[] = {
      {"missing folder", [](const fs::path& s) { fs::remove_all(s / "Shared"); },
       "the folder 'Shared' does not exist"},
      {"name clash", [](const fs::path& s) { WriteFile(s / "UI/Common/icon.JPG", "x"); },
       "collide as 'icon'"},
      {"bad template", [](const fs::path& s) { WriteFile(s / "UI/Bag/Broken.prefab", "{"); },
       "Broken.prefab: not valid JSON"},
      {"bad skeleton data",
       [](const fs::path& s) { WriteFile(s / "UI/Bag/Hero.skel", R"({"bones": []})"); },
       "UI/Bag/Hero.skel: bones: must be a non-empty array"},
      {"missing asset",
       [](const fs::path& s) {
         // The bundle ui.common exists and only the asset Nope.png does not, so this tests the
         // check on the asset, not on the bundle name.
         WriteFile(s / "UI/Bag/Ref.prefab",
                   R"({"objects":[{"components":[{"type":"RectTransform"},
               {"type":"Image","m_Sprite":{"bundle":"ui.common","asset":"Nope.png"}}]}]})");
       },
       "references an asset that does not exist"},
      {"bad mixer",
       [](const fs::path& s) {
         // The message says "Master" although the key is "master": it gives the name of the group,
         // not the spelling in the file.
         WriteFile(s / "Shared/Main.mixer", R"({"master": {"pitch": "x"}})");
       },
       "Shared/Main.mixer: group \"Master\": \"pitch\" must be a number"},
      {"bad animation clip",
       [](const fs::path& s) { WriteFile(s / "Shared/Pop.anim", R"({"wrapMode": "Sometimes"})"); },
       "Shared/Pop.anim: unknown wrapMode \"Sometimes\""},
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
         // The path starts inside the source but climbs out: UI, back to the source folder, then
         // one level above it. A check of the first segment alone would let it through.
         qztest::ReplaceInFile(s / "qzpack.json", "\"folder\": \"Shared\"",
                               "\"folder\": \"UI/../../Shared\"");
       },
       "bundle folder 'UI/../../Shared' must be a relative path inside the source folder"},
      // Scripts answer to one entry name each, found ignoring case.
      {"script entry taken twice", [](const fs::path& s) { WriteFile(s / "Lua/UI.Login.lua", ""); },
       "scripts: 'Lua/UI/Login.lua' and 'Lua/UI.Login.lua' collide as 'ui.login.lua.bytes'"},
      {"scripts differing in case", [](const fs::path& s) { WriteFile(s / "Lua/main.lua", ""); },
       "scripts: 'Lua/Main.lua' and 'Lua/main.lua' collide as 'main.lua.bytes'"},
      // Every key is known; a misspelt one would drop its part of the content.
      {"misspelt key", rename("\"scripts\"", "\"scirpts\""),
       "qzpack.json: unknown key \"scirpts\" (did you mean \"scripts\"?)"},
      {"misspelt files", rename("\"files\"", "\"fiels\""),
       "qzpack.json: unknown key \"fiels\" (did you mean \"files\"?)"},
      {"misspelt bundle key", rename("\"package\"", "\"pakage\""),
       "qzpack.json: bundles[1]: unknown key \"pakage\" (did you mean \"package\"?)"},
      {"misspelt scripts key", rename("\"schema\"", "\"shema\""),
       "qzpack.json: scripts: unknown key \"shema\" (did you mean \"schema\"?)"},
      {"value of the wrong kind", rename("\"package\": false", "\"package\": \"no\""),
       "qzpack.json: bundles[1]: \"package\" must be true or false"},
      {"script folder outside the source", rename("\"folder\": \"Lua\"", "\"folder\": \"../Lua\""),
       "scripts: folder '../Lua' must be a relative path inside the source folder"},
      {"schema folder outside the source", rename("\"Proto\"", "\"/tmp/Proto\""),
       "scripts: schema '/tmp/Proto' must be a relative path inside the source folder"},
      {"version not digits and dots", rename("\"1.2.3\"", "\"1.2.3-beta\""),
       "qzpack.json: version \"1.2.3-beta\" must be digits separated by dots"},
      // Templates are read as strictly as qzpack.json: the engine would skip an unknown field or
      // refuse an unknown type at run time, far from the author. Objects go by their path.
      {"misspelt component field",
       [](const fs::path& s) {
         // The type is right and the field lacks its last letter, so the message must name the
         // component and suggest m_FontSize.
         WriteFile(s / "UI/Bag/Label.prefab", LabelTemplate("Text", "m_FontSiz"));
       },
       "UI/Bag/Label.prefab: object \"Label/Panel/Title\": Text: unknown field \"m_FontSiz\" (did "
       "you mean \"m_FontSize\"?)"},
      {"wrong component name",
       [](const fs::path& s) {
         // Here the field is right and the type is misspelt, so the type itself must be reported.
         WriteFile(s / "UI/Bag/Label.prefab", LabelTemplate("Txet", "m_FontSize"));
       },
       "UI/Bag/Label.prefab: object \"Label/Panel/Title\": unknown component type \"Txet\" (did "
       "you mean \"Text\"?)"},
      {"misspelt field in the first scene",
       [](const fs::path& s) {
         // Covers the plain files list: a .scene copied from there is checked like a template in a
         // bundle, down to its field names.
         WriteFile(
             s / "FirstScene.scene",
             R"({"objects":[{"name":"UICamera","components":[{"type":"Transform","localScal":[1,1,1]}]}]})");
       },
       "FirstScene.scene: object \"UICamera\": Transform: unknown field \"localScal\" (did you "
       "mean "
       "\"localScale\"?)"},
      {"broken data JSON",
       [](const fs::path& s) {
         WriteFile(s / "UI/Common/Strings.json", "{\n  \"hello\": \"world\",\n  x\n}");
       },
       "UI/Common/Strings.json: not valid JSON at line 3, column 3: syntax error"},
      // The engine refuses to read a larger entry; the size is checked before the file is read, so
      // a sparse file makes the case.
      {"file over the engine's entry cap",
       [](const fs::path& s) {
         // The file must exist before resize_file can stretch it. One byte over kMaxEntrySize is
         // the smallest size that must be refused.
         WriteFile(s / "Shared/Huge.bin", "");
         fs::resize_file(s / "Shared/Huge.bin", ZipArchive::kMaxEntrySize + 1);
       },
       "Shared/Huge.bin is " + std::to_string(ZipArchive::kMaxEntrySize + 1) +
           " bytes, more than the " + std::to_string(ZipArchive::kMaxEntrySize) +
           " bytes a container entry may hold"},
  };
  // The copy is removed and made again on each turn, so a fault from one case cannot reach the
  // next, and src_ stays whole throughout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "copy");
    fs::copy(src_, root_ / "copy", fs::copy_options::recursive);
    c.breakIt(root_ / "copy");
    auto r =
        qztest::RunProgram(QZPACK_PATH, "build " + (root_ / "copy").string() + " " + out_.string());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    // Compared with the time taken before the first case, so a write by an earlier case would show
    // here too.
    EXPECT_EQ(fs::last_write_time(out_ / "Manifest.json"), before);
  }
  // Temporary folders are made beside OUT with names like out.tmp-<process id>, so this looks in
  // root_ rather than in out_. A failed build must have taken its own away.
  for (auto& e : fs::directory_iterator(root_))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos);
}

// Scripts name windows at run time; one missing from the name map is the game's to report
// ("拆分失败" with a hint), not a reason to refuse the content.
TEST_F(QzpackTest, AWindowMissingFromTheNameMapIsNoPackError) {
  // The map knows only Bag, while the script written next loads WndMissing, so the lookup is bound
  // to miss.
  WriteFile(src_ / "UI/Common/ResourceMap.json", R"({"Bag": "UI/Bag/Bag"})");
  WriteFile(src_ / "Lua/UI/Login.lua", "UIManager.LoadWnd(\"WndMissing\", \"WndMissing\")\n");
  auto r = Pack();
  EXPECT_EQ(r.status, 0) << r.output;
  // Exit status 0 is not enough. With no declared texts, a single "[Error]" or "[Exception]" line
  // makes the list non-empty.
  EXPECT_TRUE(qztest::UndeclaredErrorLines(r.output, {}).empty()) << r.output;
}

// Only a whole ".." segment leaves the source folder; two dots inside a name are an ordinary name.
TEST_F(QzpackTest, ABundleFolderMayHoldTwoDotsInsideAName) {
  // The folder and its rule have to change together, or the build would stop at a missing folder
  // instead of testing the name. The container is still default.ab, as the rule sets its name
  // separately.
  fs::rename(src_ / "Shared", src_ / "Sha..red");
  ASSERT_TRUE(qztest::ReplaceInFile(src_ / "qzpack.json", "\"folder\": \"Shared\"",
                                    "\"folder\": \"Sha..red\""));
  const auto r = Pack();
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(out_ / "AssetBundle/default.ab"));
}

// Three exit statuses are kept apart: 0 for help, 2 for a command line that cannot be understood,
// and 1 for a well-formed command whose build fails.
TEST_F(QzpackTest, BadArgumentsAndHelp) {
  EXPECT_EQ(qztest::RunProgram(QZPACK_PATH, "--help").status, 0);
  EXPECT_EQ(qztest::RunProgram(QZPACK_PATH, "").status, 2);
  EXPECT_EQ(qztest::RunProgram(QZPACK_PATH, "build onlyone").status, 2);
  auto r = qztest::RunProgram(QZPACK_PATH, "build /nonexistent/src " + out_.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("does not exist"), std::string::npos);
}

// OUT is replaced whole, so every OUT that is not an earlier output of qzpack must be refused
// before anything is written, and the stale temporary folders a dead build left behind are the
// only thing a build removes besides its own output.
TEST_F(QzpackTest, DangerousOutputsLeaveTheUsersFilesByteIdentical) {
  // A process id above the system's largest is never alive.
  std::ifstream pidMax("/proc/sys/kernel/pid_max");
  // Starts at 0 and must be read successfully: the cases for dead builds need a number that no
  // process can have.
  long largest = 0;
  ASSERT_TRUE(pidMax >> largest);
  // For example, a limit of 32768 gives 32769.
  const std::string dead = std::to_string(largest + 1);
  // RunProgram waits for qzpack to finish, so this process is sure to be running while qzpack
  // looks at the folder names.
  const std::string alive = std::to_string(::getpid());  // this test's, while qzpack runs
  // Puts the .qzpack-output file into a folder, which marks it as written by qzpack. The mark and
  // a dead process id are both needed before a build removes a temporary folder.
  const auto stamped = [](const fs::path& p) { WriteFile(p / ".qzpack-output", "earlier build"); };
  struct Case {
    const char* what;
    fs::path out;
    // Sets up whatever the case needs beyond the common tree; empty when it needs nothing.
    std::function<void()> prepare;
    int status;
    std::string message;
    fs::path removed = {};  // a stale folder the build removes (not the user's)
  };
  // Stands for a folder with the user's own work. It is an OUT in two cases and a bystander in the
  // others, and must keep its bytes in both roles.
  const fs::path user = root_ / "mine";
  const Case cases[] = {
      {"OUT is SRC", src_, {}, 1, "the output folder '" + src_.string() + "' is the source folder"},
      {"OUT is SRC through a link", root_ / "link",
       [&] { fs::create_directory_symlink(src_, root_ / "link"); }, 1, "is the source folder"},
      {"OUT inside SRC",
       src_ / "Out",
       {},
       1,
       "lies inside the source folder '" + src_.string() + "'"},
      {"OUT holds SRC",
       root_,
       {},
       1,
       "the output folder '" + root_.string() + "' holds the source folder"},
      {"OUT holds SRC, spelt with ..", src_ / "../", {}, 1, "holds the source folder"},
      {"OUT is a regular file",
       user / "notes.txt",
       {},
       1,
       "exists and is not a folder; qzpack build replaces only a folder it wrote"},
      {"OUT is a folder qzpack did not write",
       user,
       {},
       1,
       "holds files that qzpack did not write (it has no .qzpack-output file"},
      {"a stale temporary folder beside OUT", out_,
       [&] {
         // A stamped folder with a dead owner: the build must remove it, say so, and still
         // succeed.
         stamped(root_ / ("out.tmp-" + dead));
         WriteFile(root_ / ("out.tmp-" + dead) / "x", "x");
       },
       0, "removed " + (root_ / ("out.tmp-" + dead)).string(), root_ / ("out.tmp-" + dead)},
      {"the old output of a stale build", out_,
       [&] { stamped(root_ / ("out.tmp-" + dead + ".old")); }, 0,
       "left by a build that did not finish", root_ / ("out.tmp-" + dead + ".old")},
      // Kept: named like a temporary folder but not stamped, or owned by a live process.
      {"a user's folder named like a temporary folder", out_,
       [&] { WriteFile(root_ / ("out.tmp-" + dead) / "mine.txt", "mine"); }, 0, "wrote "},
      {"the temporary folder of a running build", out_,
       [&] { stamped(root_ / ("out.tmp-" + alive)); }, 0, "wrote "},
  };
  // Each case starts from the same tree: the source, the user's folder, nothing else.
  const fs::path pristine = root_.string() + "-pristine";
  // The spare copy lies next to root_, not in it, because each turn deletes root_ as a whole.
  // Adding the suffix to the string does that; the / operator would put the copy inside.
  fs::remove_all(pristine);
  fs::copy(src_, pristine, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(pristine, src_, fs::copy_options::recursive);
    WriteFile(user / "notes.txt", "the user's notes");
    WriteFile(user / "deep/more.txt", "more");
    // Runs after the common tree is in place and before the snapshot, so the folders and links it
    // makes belong to the state that must survive. The test for empty is needed because calling an
    // empty std::function throws.
    if (c.prepare) c.prepare();
    // Leaves out the two places a good build may change: its own output and the stale folder it
    // should remove. A temporary-looking folder that must be kept is not left out, so losing it
    // would make the snapshots differ.
    const auto before = qztest::TreeBytes(root_, {out_, c.removed});
    const auto r = qztest::RunProgram(QZPACK_PATH, "build " + src_.string() + " " + c.out.string());
    EXPECT_EQ(r.status, c.status) << r.output;
    // For the folders that must be kept, "wrote " only shows that the build went through; the
    // snapshot comparison below is what proves they survived.
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(qztest::TreeBytes(root_, {out_, c.removed}), before);
    if (!c.removed.empty()) {
      EXPECT_FALSE(fs::exists(c.removed));
    }
    // Ties the output to the status in both directions. The refused cases name some other OUT, so
    // out_ must not appear at all; the others build into out_ and must leave a manifest.
    EXPECT_EQ(fs::exists(out_ / "Manifest.json"), c.status == 0);
  }
  // TearDown removes root_ only, so the copy beside it has to be removed here.
  fs::remove_all(pristine);
}

// Goes through the states of OUT in turn: absent, stamped by an earlier build, the same folder
// without its stamp, and empty. Only the third is refused.
TEST_F(QzpackTest, AnOutputIsReplacedOnlyWhenItHoldsTheStampOfAnEarlierBuild) {
  ASSERT_EQ(Pack().status, 0);
  EXPECT_TRUE(fs::is_regular_file(out_ / ".qzpack-output"));
  // A file no build writes; if it outlived the next build, the output would have been merged
  // instead of replaced.
  WriteFile(out_ / "left.txt", "from the earlier build");
  ASSERT_EQ(Pack().status, 0);
  EXPECT_FALSE(fs::exists(out_ / "left.txt"));  // replaced whole
  // The remaining files are still qzpack's own, but without the stamp the folder counts as someone
  // else's. The decision rests on the stamp, not on what the files look like.
  fs::remove(out_ / ".qzpack-output");
  const auto r = Pack();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("holds files that qzpack did not write"), std::string::npos) << r.output;
  fs::remove_all(out_);
  fs::create_directory(out_);  // an empty folder holds nothing to lose
  EXPECT_EQ(Pack().status, 0);
}

// The server folder is written and the builds are read: publishing into a build (or a build into
// the server folder) is refused and leaves both builds as they were.
TEST_F(QzpackTest, UpdateRefusesAServerFolderThatOverlapsABuild) {
  // This build, version 1.2.3, serves as OLD; the source then moves to 1.2.4 and is built into
  // next as NEW. Both must succeed, or the refusals below could have another cause.
  ASSERT_EQ(Pack().status, 0);
  const fs::path next = root_ / "next";
  ASSERT_TRUE(qztest::ReplaceInFile(src_ / "qzpack.json", "1.2.3", "1.2.4"));
  ASSERT_EQ(qztest::RunProgram(QZPACK_PATH, "build --quiet " + src_.string() + " " + next.string())
                .status,
            0);
  // Each server folder comes with the relation the message must state. For out_ / "server" the
  // output has to contain SERVERDIR, the quoted path, and then "lies inside OLD". root_ holds both
  // builds, and the message is expected to name OLD.
  const std::pair<fs::path, std::string> cases[] = {
      {out_, "is OLD"},
      {out_ / "server", "lies inside OLD"},
      {next / "AssetBundle/server", "lies inside NEW"},
      {root_, "holds OLD"},
  };
  // Taken once over the whole of root_, so it covers the source and both builds, and anything a
  // refused run creates there shows up as a difference.
  const auto before = qztest::TreeBytes(root_);
  for (const auto& [server, message] : cases) {
    SCOPED_TRACE(server.string());
    // The order of the arguments is OLD, NEW, SERVERDIR.
    const auto r = qztest::RunProgram(QZPACK_PATH, "update " + out_.string() + " " + next.string() +
                                                       " " + server.string() + " --platform P");
    EXPECT_EQ(r.status, 1) << r.output;
    // The program prints the path in its normalized form, so the expected text is normalized as
    // well.
    EXPECT_NE(r.output.find("SERVERDIR '" + server.lexically_normal().string() + "' " + message),
              std::string::npos)
        << r.output;
    EXPECT_EQ(qztest::TreeBytes(root_), before);
  }
}
