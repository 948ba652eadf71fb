#pragma once
// GraphicsDevice: what the rest of the engine may ask of the graphics back end without drawing.
//
// - The current device is the null device (headless) unless the platform or a test installs one.
//   SetCurrent does not take ownership: the installer keeps the device alive while it is current
//   and restores the previous one (or null, meaning the null device) before destroying it.
// - uvStartsAtTop: whether the back end addresses textures from the top row (its UV origin is at
//   the top). False on every back end we ship (null, SDL/OpenGL); screen-space code that maps
//   between screen and texture coordinates flips y when it is true.
// Main thread only.
#include <string_view>

namespace engine {

class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;
  virtual std::string_view name() const = 0;
  virtual bool uvStartsAtTop() const = 0;

  static const GraphicsDevice& current();
  // Returns the device that was current before (never null).
  static const GraphicsDevice* SetCurrent(const GraphicsDevice* device);
};

// The usual query names, over the current device.
class SystemInfo {
 public:
  static bool graphicsUVStartsAtTop() { return GraphicsDevice::current().uvStartsAtTop(); }
  static std::string_view graphicsDeviceName() { return GraphicsDevice::current().name(); }
};

}  // namespace engine
