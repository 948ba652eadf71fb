// qzgame --screenshot: a headless run writes the screen as a PNG of the screen's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Png.h"
#include "integration/ProcessRun.h"

namespace {

TEST(RenderRunner, ScreenshotWritesThePictureAfterTheRunAndFailsOnABadPath) {
  const auto dir = qztest::ScratchDir("qzgame-screenshot");
  std::ofstream(dir / "FirstScene.scene") << R"({"objects":[{"name":"UICamera"}]})";
  const std::string common = " --frames 2 --fps 240 --screen 90x160 --data " + dir.string() +
                             " --save " + (dir / "save").string();
  const std::string shot = (dir / "shot.png").string();
  qztest::RunResult r = qztest::RunProgram(QZGAME_PATH, "--screenshot " + shot + common);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("screenshot written"), std::string::npos) << r.output;
  engine::ImageData picture;
  ASSERT_TRUE(engine::ReadPng(shot, picture));
  EXPECT_EQ(90, picture.width);
  EXPECT_EQ(160, picture.height);

  r = qztest::RunProgram(QZGAME_PATH,
                         "--screenshot " + (dir / "missing/shot.png").string() + common);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write the screenshot"), std::string::npos) << r.output;
  EXPECT_EQ(qztest::RunProgram(QZGAME_PATH, "--screenshot").status, 2);
  // No display: --window refuses instead of drawing where nobody sees it.
  r = qztest::RunProgram(
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(QZGAME_PATH),
      "--window" + common);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot open the window: no display"), std::string::npos) << r.output;
  r = qztest::RunProgram(QZGAME_PATH, "--help");
  EXPECT_NE(r.output.find("--window"), std::string::npos);
  EXPECT_NE(r.output.find("--screenshot FILE"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
