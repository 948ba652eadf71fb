/*
 * Checks that SystemInfo answers from whichever graphics device is currently installed, using a
 * fake device whose texture origin is at the top.
 */
#include "engine/graphics/GraphicsDevice.h"

#include <gtest/gtest.h>

namespace {
class TopOriginDevice final : public engine::GraphicsDevice {
 public:
  std::string_view name() const override { return "fake top-origin"; }
  bool uvStartsAtTop() const override { return true; }
};
}  // namespace

TEST(GraphicsDeviceTest, NullDeviceByDefaultAndAFakeFlipsTheFlagUntilRestored) {
  EXPECT_FALSE(engine::SystemInfo::graphicsUVStartsAtTop());
  TopOriginDevice fake;
  // SetCurrent hands back the device it replaces. The fake is a local, so the previous device must
  // be reinstated before the test ends.
  const engine::GraphicsDevice* previous = engine::GraphicsDevice::SetCurrent(&fake);
  EXPECT_TRUE(engine::SystemInfo::graphicsUVStartsAtTop());
  EXPECT_EQ(engine::SystemInfo::graphicsDeviceName(), "fake top-origin");
  engine::GraphicsDevice::SetCurrent(previous);
  EXPECT_FALSE(engine::SystemInfo::graphicsUVStartsAtTop());
  engine::GraphicsDevice::SetCurrent(nullptr);  // null means the null device, never a dangling one
  EXPECT_FALSE(engine::SystemInfo::graphicsUVStartsAtTop());
}
