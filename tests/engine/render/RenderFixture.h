#pragma once
// A small screen drawn by the off-screen software renderer, and the pictures it gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/FrameRenderer.h"
#include "engine/ui/Canvas.h"
#include "fixtures/EngineFixture.h"

namespace qztest {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
  }
};

// Within `tolerance` per channel (blending rounds a little differently per back end).
inline bool Near(Rgba a, Rgba b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

class RenderTest : public EngineTest {
 protected:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  void SetUp() override;
  void TearDown() override;

  // Steps one frame (the renderer draws at its end) and reads the picture.
  const engine::ImageData& Frame();
  // The pixel at engine screen coordinates (bottom-left origin, y up) of the last frame.
  Rgba At(int x, int y) const;
  static Rgba ToRgba(engine::Color c);

  // A UI object under `parent` (the canvas by default) placed by its bottom-left corner in
  // screen pixels (the canvas has scale 1, origin at the bottom-left of the screen).
  engine::GameObject* Place(const char* name, engine::Rect r, engine::Transform* parent = nullptr);
  // An image of one colour (no sprite) over `r`.
  engine::Graphic* Solid(const char* name, engine::Rect r, engine::Color c,
                         engine::Transform* parent = nullptr);
  // A texture of w x h filled by `pixel(x, y)` (x, y from the bottom-left).
  template <class F>
  engine::Texture2D* MakeTexture(const char* name, int w, int h, F pixel);
  // Compares the last frame with tests/fixtures/<name>.png within `tolerance` per channel; on a
  // mismatch writes <name>.actual.png and <name>.diff.png into the test's output folder and fails
  // naming them. QZ_UPDATE_GOLDEN=1 rewrites the reference instead.
  void ExpectMatchesGolden(const std::string& name, int tolerance = 2);

  engine::Canvas* canvas_ = nullptr;
  std::unique_ptr<engine::RenderDevice> device_;
  engine::ImageData frame_;
};

template <class F>
engine::Texture2D* RenderTest::MakeTexture(const char* name, int w, int h, F pixel) {
  auto image = std::make_shared<engine::ImageData>();
  image->width = w;
  image->height = h;
  image->rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgba c = pixel(x, y);
      uint8_t* p = &image->rgba[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
      p[3] = static_cast<uint8_t>(c.a);
    }
  return engine::AssetStore::Add(std::make_unique<engine::Texture2D>(name, image));
}

}  // namespace qztest
