/*
 * Gives render tests a small off-screen screen with one canvas and checks what is drawn there,
 * pixel by pixel or against a stored picture. Setup creates the device and the canvas, tests add
 * objects under it, and Frame() steps the engine and copies the pixels into frame_. At() and
 * ExpectMatchesGolden() read that copy, so changes to the scene show up only after another
 * Frame().
 */
#include "RenderFixture.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/Screen.h"
#include "engine/render/Png.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace qztest {

void RenderTest::SetUp() {
  EngineTest::SetUp();
  engine::Screen::SetResolution(kWidth, kHeight);
  std::string error;
  device_ = engine::RenderDevice::CreateOffscreen(kWidth, kHeight, &error);
  // A failed assertion ends SetUp here with canvas_ still null; GoogleTest then skips the test
  // body but still runs TearDown.
  ASSERT_TRUE(device_) << error;
  // The renderer gets a raw pointer while device_ keeps ownership, so TearDown must uninstall it
  // before the reset.
  engine::FrameRenderer::Install(device_.get());
  // Set again for each test because the colour is static and some tests change it.
  engine::FrameRenderer::set_clearColor({0, 0, 0, 1});
  canvas_ = engine::RectTransform::CreateUIObject("Canvas")->AddComponent<engine::Canvas>();
}

void RenderTest::TearDown() {
  engine::FrameRenderer::Install(nullptr);
  EngineTest::TearDown();
  device_.reset();
}

const engine::ImageData& RenderTest::Frame() {
  Step();
  EXPECT_TRUE(device_->ReadPixels(frame_));
  return frame_;
}

Rgba RenderTest::At(int x, int y) const {
  // Rows are stored top first: in a 120 px high frame, y = 0 reads row 119 and y = 119 reads row
  // 0. A y past the top gives a negative row.
  const int row = frame_.height - 1 - y;
  // No real channel is negative, so a probe outside the frame never equals an expected colour.
  if (x < 0 || y < 0 || x >= frame_.width || row < 0) return {-1, -1, -1, -1};
  const uint8_t* p = &frame_.rgba[(static_cast<std::size_t>(row) * frame_.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

Rgba RenderTest::ToRgba(engine::Color c) {
  // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 128, not 127.
  auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

engine::GameObject* RenderTest::Place(const char* name, engine::Rect r, engine::Transform* parent) {
  engine::Transform* p = parent ? parent : canvas_->transform();
  engine::GameObject* go = engine::RectTransform::CreateUIObject(name, p);
  engine::RectTransform* rt = engine::RectTransform::Of(go);
  // Anchored at the parent's bottom-left corner, placed by the own bottom-left corner.
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  rt->set_pivot({0, 0});
  // With both anchors on one point the anchors span nothing, so the size delta is the whole size.
  rt->set_sizeDelta({r.width, r.height});
  rt->set_anchoredPosition({r.x, r.y});
  return go;
}

engine::Graphic* RenderTest::Solid(const char* name, engine::Rect r, engine::Color c,
                                   engine::Transform* parent) {
  auto* image = Place(name, r, parent)->AddComponent<engine::Image>();
  image->set_color(c);
  return image;
}

void RenderTest::ExpectMatchesGolden(const std::string& name, int tolerance) {
  namespace fs = std::filesystem;
  const std::string reference = std::string(QZ_TEST_FIXTURES_DIR) + "/golden/" + name + ".png";
  // Only the exact value "1" rewrites the reference, and then nothing is compared.
  if (const char* update = std::getenv("QZ_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::string error;
    ASSERT_TRUE(engine::WritePng(frame_, reference, &error)) << error;
    return;
  }
  engine::ImageData expected;
  std::string error;
  const bool haveReference = engine::ReadPng(reference, expected, &error);
  int bad = 0, worst = 0;
  engine::ImageData diff;
  diff.width = frame_.width;
  diff.height = frame_.height;
  diff.rgba.assign(frame_.rgba.size(), 0);
  // The loop indexes both pictures with the same offsets, so it may run only when their sizes
  // agree.
  const bool sameSize =
      haveReference && expected.width == frame_.width && expected.height == frame_.height;
  if (sameSize) {
    for (std::size_t i = 0; i < frame_.rgba.size(); i += 4) {
      int d = 0;
      for (int c = 0; c < 4; ++c)
        d = std::max(d, std::abs(frame_.rgba[i + c] - expected.rgba[i + c]));
      worst = std::max(worst, d);
      // The difference picture: mismatches in red over a dim copy of the reference.
      const bool off = d > tolerance;
      // A pixel counts once, by its worst channel, alpha included. With tolerance 2, 103 against
      // 100 is a mismatch, 102 is not.
      bad += off;
      diff.rgba[i] = off ? 255 : expected.rgba[i] / 4;
      diff.rgba[i + 1] = off ? 0 : expected.rgba[i + 1] / 4;
      diff.rgba[i + 2] = off ? 0 : expected.rgba[i + 2] / 4;
      diff.rgba[i + 3] = 255;
    }
    if (bad == 0) return;
  }
  const char* outEnv = std::getenv("QZ_GOLDEN_OUT");
  const fs::path out =
      outEnv && *outEnv ? fs::path(outEnv) : fs::path(::testing::TempDir()) / "qz-golden";
  fs::create_directories(out);
  const std::string actualPath = (out / (name + ".actual.png")).string();
  const std::string diffPath = (out / (name + ".diff.png")).string();
  engine::WritePng(frame_, actualPath);
  // Without a comparison the difference picture is still all zeros, so only the actual frame is
  // written.
  if (sameSize) engine::WritePng(diff, diffPath);
  if (!haveReference)
    ADD_FAILURE() << "no reference picture " << reference << " (" << error << "); this frame is in "
                  << actualPath << " (QZ_UPDATE_GOLDEN=1 writes it as the reference)";
  else if (!sameSize)
    ADD_FAILURE() << "the reference " << reference << " is " << expected.width << "x"
                  << expected.height << ", the frame " << frame_.width << "x" << frame_.height
                  << "; the frame is in " << actualPath;
  else
    ADD_FAILURE() << bad << " pixels differ from " << reference << " by more than " << tolerance
                  << " (worst " << worst << "); in " << out.string() << ": " << name
                  << ".actual.png and " << name << ".diff.png (differences in red)";
}

}  // namespace qztest
