// Screen.Capture from Lua: the picture appears at the end of the frame, relative paths land in the
// save folder, and bad paths fail as documented.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Png.h"
#include "engine/render/FrameRenderer.h"
#include "fixtures/LuaFixture.h"

namespace {

namespace fs = std::filesystem;

class RenderExportsTest : public qztest::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    // One folder per process and case: ctest runs cases side by side.
    dir_ = fs::path(::testing::TempDir()) /
           ("qz-capture-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::Application::SetDataPaths(dir_.string(), dir_.string());
    engine::Screen::SetResolution(64, 48);
  }
  void TearDown() override {
    LuaTest::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(RenderExportsTest, CaptureWritesTheScreenAtTheEndOfTheFrame) {
  EXPECT_EQ(Run("Screen.Capture('shot.png')"), "");
  EXPECT_FALSE(fs::exists(dir_ / "shot.png"));  // not before the frame is drawn
  Step();
  engine::ImageData picture;
  ASSERT_TRUE(engine::ReadPng((dir_ / "shot.png").string(), picture));
  EXPECT_EQ(64, picture.width);
  EXPECT_EQ(48, picture.height);
  const engine::Color clear = engine::FrameRenderer::clearColor();
  EXPECT_EQ(static_cast<int>(clear.r * 255 + 0.5f), picture.rgba[0]);
  EXPECT_EQ(0, engine::FrameRenderer::pendingCaptures());
}

TEST_F(RenderExportsTest, BadPathsFailAsDocumented) {
  EXPECT_NE(Run("Screen.Capture('')").find("needs a file path"), std::string::npos);
  ExpectLogged(engine::LogType::Error, "Screen capture");
  EXPECT_EQ(Run("Screen.Capture('no/such/folder/shot.png')"), "");
  Step();  // logged, and the frame goes on
  EXPECT_EQ(Run("return Time.frameCount"), "1");
}

}  // namespace
