// qzgame --test over the demo content, failing loudly on logged Lua errors, and which content a
// game runs when its save folder holds someone else's update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/render/Png.h"
#include "integration/ProcessRun.h"

namespace fs = std::filesystem;

namespace {

using qztest::RunResult;

// Errors every boot of the demo logs: the skip switch's line and the missing platform SDK.
const std::initializer_list<std::string_view> kBootErrors = {"customConfig.needSkipHotUpdate",
                                                             "AndroidOstrel"};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class GameTestMode : public testing::Test {
 protected:
  // The demo, packed once per process; and a copy whose Main raises.
  static void SetUpTestSuite() {
    scratch_ = qztest::ScratchDir("test-mode");
    const fs::path source = fs::path(QZ_SOURCE_DIR) / "examples" / "demo";
    Pack(source, scratch_ / "demo");
    fs::copy(source, scratch_ / "broken-src", fs::copy_options::recursive);
    const fs::path main = scratch_ / "broken-src" / "Lua" / "Main.lua";
    std::string text = ReadFile(main);
    const std::string anchor = "function Main(schema)\n";
    text.replace(text.find(anchor), anchor.size(), anchor + "  error(\"boom in Main\")\n");
    WriteFile(main, text);
    Pack(scratch_ / "broken-src", scratch_ / "broken");
  }
  static void TearDownTestSuite() { fs::remove_all(scratch_); }

  static void Pack(const fs::path& source, const fs::path& out) {
    const RunResult r =
        qztest::RunProgram(QZPACK_PATH, "build --quiet " + source.string() + " " + out.string());
    ASSERT_EQ(r.status, 0) << r.output;
  }

  static RunResult Qzgame(const std::string& args) { return qztest::RunProgram(QZGAME_PATH, args); }

  // --test over `data` with its own save folder: runner options, then FILE and its arguments.
  static RunResult Test(const std::string& data, const std::string& script,
                        const std::string& options = "", const std::string& args = "") {
    static int run = 0;
    const fs::path save = scratch_ / ("save-" + std::to_string(++run));
    return Qzgame("--data " + (scratch_ / data).string() + " --save " + save.string() + options +
                  " --test " + script + args);
  }

  static fs::path Script(const std::string& name, const std::string& code) {
    const fs::path file = scratch_ / "scripts" / name;
    WriteFile(file, code);
    return file;
  }

  static inline fs::path scratch_;
};

const std::string kClickHello =
    (fs::path(QZ_SOURCE_DIR) / "tests" / "integration" / "scripts" / "ClickHello.lua").string();

// The frames line ClickHello.lua prints: "frames: onInit 180, onShow 180, click 181".
std::string FramesLine(const std::string& output) {
  static const std::regex line("frames: onInit \\d+, onShow \\d+, click \\d+");
  std::smatch m;
  return std::regex_search(output, m, line) ? m.str() : std::string();
}

}  // namespace

TEST_F(GameTestMode, ClicksTheDemoButtonThroughTheInputQueueAndTheGameHandlerRuns) {
  const RunResult r = Test("demo", kClickHello);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("WndHello: BtnClose clicked")) << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("WndHello: onHide")) << r.output;
  EXPECT_NE(FramesLine(r.output), "") << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("the check is skipped (the runner's --test)"));
  EXPECT_THAT(qztest::UndeclaredErrorLines(r.output, kBootErrors), testing::IsEmpty()) << r.output;
}

// The demo's own first scene: WndHello at the centre of the UI area on a portrait and a landscape
// screen, taking no clicks once hidden (HiddenHello.lua). On the landscape screen it is 600 x 375
// pixels, its close button inside, and once hidden nothing of it is drawn.
TEST_F(GameTestMode, TheDemoWindowSitsAtTheCentreAndIsNeitherClickedNorDrawnOnceHidden) {
  const std::string script =
      (fs::path(QZ_SOURCE_DIR) / "tests/integration/scripts/HiddenHello.lua").string();
  RunResult r = Test("demo", script);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("hidden window ok")) << r.output;

  const fs::path shown = scratch_ / "shown.png", hidden = scratch_ / "hidden.png";
  r = Test("demo", script, " --screen 960x540", " " + shown.string() + " " + hidden.string());
  ASSERT_EQ(r.status, 0) << r.output;
  engine::ImageData on, off;
  ASSERT_TRUE(engine::ReadPng(shown.string(), on));
  ASSERT_TRUE(engine::ReadPng(hidden.string(), off));
  // Pixel (x, y) from the bottom-left, as "r,g,b".
  auto at = [](const engine::ImageData& p, int x, int y) {
    const uint8_t* px = &p.rgba[(static_cast<std::size_t>(p.height - 1 - y) * p.width + x) * 4];
    return std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]);
  };
  // The panel covers x 180..780, y 82.5..457.5; the close button 390..570, 112.5..172.5.
  const std::string background = at(on, 900, 270);
  const std::string panel = at(on, 200, 270), button = at(on, 480, 142);
  EXPECT_NE(panel, background);
  EXPECT_NE(button, panel);
  for (const auto& [x, y] : {std::pair{184, 270}, {776, 270}, {480, 86}, {480, 454}, {386, 142}})
    EXPECT_EQ(at(on, x, y), panel) << x << "," << y;
  for (const auto& [x, y] : {std::pair{176, 270}, {784, 270}, {480, 79}, {480, 461}})
    EXPECT_EQ(at(on, x, y), background) << x << "," << y;
  for (const auto& [x, y] : {std::pair{394, 142}, {566, 142}, {480, 116}, {480, 168}})
    EXPECT_EQ(at(on, x, y), button) << x << "," << y;
  // Hidden: the screen right of the quality panel and the frame meter is all background.
  for (int y = 0; y < off.height; y += 8)
    for (int x = 300; x < off.width; x += 8) ASSERT_EQ(at(off, x, y), background) << x << "," << y;
}

TEST_F(GameTestMode, InputHelpersMissWhatIsNotThereAndNameBadAddresses) {
  const RunResult r = Test(
      "demo", (fs::path(QZ_SOURCE_DIR) / "tests/integration/scripts/InputHelpers.lua").string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("input helpers ok")) << r.output;
  EXPECT_THAT(qztest::UndeclaredErrorLines(r.output, kBootErrors), testing::IsEmpty()) << r.output;
}

// Local loads settle between simulated frames, so the frame of every event is the same on every
// run, however busy the machine is.
TEST_F(GameTestMode, TwentyRunsEightAtOnceSeeTheSameFrames) {
  const fs::path out = scratch_ / "parallel";
  fs::create_directories(out);
  const std::string command =
      "seq 1 20 | xargs -P 8 -I{} sh -c '" + std::string(QZGAME_PATH) + " --data " +
      (scratch_ / "demo").string() + " --save " + out.string() + "/save{} --test " + kClickHello +
      " > " + out.string() + "/out{}.txt 2>&1; echo $? > " + out.string() + "/rc{}.txt'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::map<std::string, int> lines;
  for (int i = 1; i <= 20; ++i) {
    const std::string output = ReadFile(out / ("out" + std::to_string(i) + ".txt"));
    EXPECT_EQ(ReadFile(out / ("rc" + std::to_string(i) + ".txt")), "0\n") << output;
    ++lines[FramesLine(output)];
  }
  EXPECT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_EQ(lines.count(""), 0u);
}

TEST_F(GameTestMode, TheScriptsEndDecidesTheExitStatus) {
  struct Case {
    const char* name;
    const char* code;
    const char* options;
    const char* args;
    int status;
    const char* output;
  };
  for (const Case& c : {
           Case{"returns", "assert(Time.frameCount > 0)\nreturn", "", "", 0, ""},
           Case{"fails", "local function f() error('the test failed here') end\nf()", "", "", 1,
                "the test failed here"},
           Case{"exits", "os.exit(3)", "", "", 3, ""},
           // Options after FILE are the script's; "--" right after FILE is not passed on.
           Case{"args",
                "local a, b = ...\nassert(a == '--frames' and b == '3', tostring(a))\n"
                "assert(arg[1] == '--frames')",
                "", " -- --frames 3", 0, ""},
           // The limit counts from the first frame of the boot.
           Case{"runs-out", "while true do coroutine.step(1) end", " --seconds 400", "", 1,
                "did not finish within 400 seconds of simulated time"},
           Case{"boot-runs-out", "return", " --frames 3", "", 1,
                "did not finish within 3 frames: the boot still ran after 3 frames"},
       }) {
    const RunResult r =
        Test("demo", Script(std::string(c.name) + ".lua", c.code).string(), c.options, c.args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.output;
    EXPECT_THAT(r.output, testing::HasSubstr(c.output)) << c.name;
  }
  const RunResult traceback = Test("demo", Script("fails.lua", "error('x')").string());
  EXPECT_THAT(traceback.output, testing::HasSubstr("stack traceback")) << traceback.output;
}

TEST_F(GameTestMode, ALuaErrorLoggedDuringTheRunFailsItUnlessKeepGoing) {
  const fs::path nothing = Script("nothing.lua", "return");
  struct Case {
    std::string args;
    int status;
  };
  for (const Case& c : {
           Case{"--fps 600 --after-boot 0 --seconds 60", 1},
           Case{"--fps 600 --after-boot 0 --seconds 60 --keep-going", 0},
           Case{"--test " + nothing.string(), 1},
           Case{"--keep-going --test " + nothing.string(), 0},
       }) {
    const RunResult r = Qzgame("--data " + (scratch_ / "broken").string() + " --save " +
                               (scratch_ / "save-broken").string() + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.output;
    EXPECT_THAT(r.output, testing::HasSubstr("boom in Main")) << c.args;
    if (c.status == 1) {
      EXPECT_THAT(r.output, testing::HasSubstr("qzgame: 1 Lua error was logged during the run; "
                                               "the first:"))
          << c.args << ": " << r.output;
      EXPECT_THAT(r.output, testing::HasSubstr("stack traceback")) << c.args;
    }
  }
}

// Another game's update in the save folder (same installed version, so the same folder name) is
// never run; and by default every game has a save folder of its own.
TEST_F(GameTestMode, AnotherGamesUpdateInTheSaveFolderIsNotRun) {
  const auto plantStranger = [](const fs::path& save) {
    WriteFile(save / "1.0.0" / "Version.txt", "2.0.0");
    WriteFile(save / "1.0.0" / "Manifest.json", R"({"version": "2.0.0", "id": "other-game"})");
    WriteFile(save / "1.0.0" / "AssetBundle" / "lua64.ab", "not a container");
  };
  const fs::path nothing = Script("nothing.lua", "return");
  const std::string installed =
      "Game: running the installed content 1.0.0 at " + (scratch_ / "demo").string();

  const fs::path shared = scratch_ / "shared-save";
  plantStranger(shared);
  RunResult r = Qzgame("--data " + (scratch_ / "demo").string() + " --save " + shared.string() +
                       " --test " + nothing.string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output,
              testing::HasSubstr("Game: hot-update content at " + (shared / "1.0.0").string() +
                                 " belongs to game other-game, not qz-demo; running the "
                                 "installed content"))
      << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr(installed)) << r.output;

  const fs::path xdg = scratch_ / "xdg";
  plantStranger(xdg / "qzgame");  // where every game's updates went before
  r = qztest::RunProgram("XDG_DATA_HOME=" + xdg.string() + " " + QZGAME_PATH,
                         "--data " + (scratch_ / "demo").string() + " --test " + nothing.string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("save '" + (xdg / "qzgame" / "qz-demo").string() + "'"))
      << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr(installed)) << r.output;
  EXPECT_THAT(r.output, testing::Not(testing::HasSubstr("other-game")));
  EXPECT_THAT(qztest::UndeclaredErrorLines(r.output, kBootErrors), testing::IsEmpty()) << r.output;

  // The game's own update wins, and the line says so.
  const fs::path own = scratch_ / "own-save";
  std::string manifest = ReadFile(scratch_ / "demo" / "Manifest.json");
  manifest.replace(manifest.find("\"1.0.0\""), 7, "\"1.0.1\"");
  WriteFile(own / "1.0.0" / "Manifest.json", manifest);
  WriteFile(own / "1.0.0" / "Version.txt", "1.0.1");
  r = Qzgame("--data " + (scratch_ / "demo").string() + " --save " + own.string() + " --test " +
             nothing.string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("Game: running the hot-updated content 1.0.1 at " +
                                           (own / "1.0.0").string() +
                                           " over the installed content 1.0.0 at " +
                                           (scratch_ / "demo").string()))
      << r.output;
}

// The id names a folder, so qzpack refuses one that could climb out of the save folder.
TEST_F(GameTestMode, QzpackWritesTheIdAndRefusesAnUnsafeOne) {
  EXPECT_THAT(ReadFile(scratch_ / "demo" / "Manifest.json"),
              testing::HasSubstr(R"("id": "qz-demo")"));
  const fs::path src = scratch_ / "bad-id-src";
  fs::copy(fs::path(QZ_SOURCE_DIR) / "examples" / "demo", src, fs::copy_options::recursive);
  std::string rules = ReadFile(src / "qzpack.json");
  rules.replace(rules.find("qz-demo"), 7, "../up");
  WriteFile(src / "qzpack.json", rules);
  const RunResult r = qztest::RunProgram(
      QZPACK_PATH, "build --quiet " + src.string() + " " + (scratch_ / "bad-id").string());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("qzpack.json: id \"../up\" must be 1 to 64 letters"))
      << r.output;
  EXPECT_FALSE(fs::exists(scratch_ / "bad-id"));
}

TEST_F(GameTestMode, HelpNamesTheTestOptions) {
  const RunResult r = Qzgame("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* text :
       {"--test FILE", "--keep-going", "`--` right after FILE", "600 seconds", "qzgame/ID"})
    EXPECT_THAT(r.output, testing::HasSubstr(text)) << text;
  for (const char* args : {"--test", "--frames 3 -- a.lua"}) {
    const RunResult bad = Qzgame(args);
    EXPECT_EQ(bad.status, 2) << args << ": " << bad.output;
  }
}
