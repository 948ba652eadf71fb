// qzgame --window on the demo content: a real click through the window system (xdotool, under a
// display such as Xvfb) reaches the button's Lua callback. Without a display or xdotool the case
// is skipped; scripts/test.sh runs it under xvfb-run.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/render/Png.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool Contains(const fs::path& file, const std::string& text) {
  return fs::exists(file) && qztest::ReadText(file).find(text) != std::string::npos;
}

// Waits (polling the file, at most `seconds` of real time) until `text` appears in it.
bool WaitFor(const fs::path& file, const std::string& text, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (Contains(file, text)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Contains(file, text);
}

// The centre of the pixels of the demo button's blue in a picture (top-left origin), or -1.
std::pair<int, int> FindButton(const engine::ImageData& picture) {
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
      if (p[2] > 200 && p[0] < 90 && p[1] > 100 && p[1] < 160) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  if (n < 50) return {-1, -1};
  return {static_cast<int>(sx / n), static_cast<int>(sy / n)};
}

TEST(Window, AClickThroughTheWindowSystemReachesTheButtonsLuaCallback) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    GTEST_SKIP() << "no display (scripts/test.sh runs this under xvfb-run)";
  if (qztest::RunProgram("xdotool", "version").status != 0) GTEST_SKIP() << "xdotool is missing";

  const fs::path scratch = qztest::ScratchDir("window");
  fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", scratch / "src", fs::copy_options::recursive);
  // No update server here.
  ASSERT_TRUE(qztest::ReplaceInFile(scratch / "src/FirstScene.scene",
                                    "\"needSkipHotUpdate\": false", "\"needSkipHotUpdate\": true"));
  const auto built = qztest::RunProgram(QZPACK_PATH, "build --quiet " + (scratch / "src").string() +
                                                         " " + (scratch / "data").string());
  ASSERT_EQ(built.status, 0) << built.output;
  const std::string common = " --screen 960x540 --data " + (scratch / "data").string() +
                             " --save " + (scratch / "save").string();

  // Where the button is: the same screen drawn headless.
  const fs::path shot = scratch / "first.png";
  const auto headless = qztest::RunProgram(
      QZGAME_PATH, "--after-boot 0.2 --seconds 30 --screenshot " + shot.string() + common);
  ASSERT_EQ(headless.status, 0) << headless.output;
  engine::ImageData picture;
  ASSERT_TRUE(engine::ReadPng(shot.string(), picture));
  const auto [bx, by] = FindButton(picture);
  ASSERT_GE(bx, 0) << "no button on the first screen (" << shot << ")";

  const fs::path log = scratch / "window.log";
  const std::string command = std::string(QZGAME_PATH) + " --window --seconds 60 --log " +
                              log.string() + common + " > " + (scratch / "out.txt").string() +
                              " 2>&1";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(0, posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ));
  struct Stop {  // the game is stopped whatever the test's outcome
    pid_t pid;
    ~Stop() {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  } stop{pid};

  ASSERT_TRUE(WaitFor(log, "the boot is done", 30)) << qztest::ReadText(scratch / "out.txt");
  ASSERT_TRUE(WaitFor(log, "WndHello: onShow", 10));
  if (Contains(log, "this build has no click listeners"))
    GTEST_SKIP() << "the demo's scripts cannot listen to clicks in this build";
  const auto window = qztest::RunProgram("xdotool", "search --sync --name qzgame");
  ASSERT_EQ(window.status, 0) << window.output;
  const std::string id = window.output.substr(0, window.output.find('\n'));
  // The window shows the whole screen (fitted to the display): scale the point with it.
  const auto geometry = qztest::RunProgram("xdotool", "getwindowgeometry " + id);
  int ww = 960, wh = 540;
  if (const auto at = geometry.output.find("Geometry: "); at != std::string::npos)
    std::sscanf(geometry.output.c_str() + at, "Geometry: %dx%d", &ww, &wh);
  const int x = bx * ww / picture.width, y = by * wh / picture.height;
  const auto click = qztest::RunProgram(
      "xdotool", "mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                     " sleep 0.2 mousedown 1 sleep 0.2 mouseup 1");
  ASSERT_EQ(click.status, 0) << click.output;
  EXPECT_TRUE(WaitFor(log, "WndHello: BtnClose clicked", 10)) << qztest::ReadText(log);
  fs::remove_all(scratch);
}

}  // namespace
