/*
 * Holds the current graphics device as a non-owning pointer that starts at a built-in null device.
 */
#include "engine/graphics/GraphicsDevice.h"

namespace engine {

namespace {
class NullGraphicsDevice final : public GraphicsDevice {
 public:
  std::string_view name() const override { return "Null Device"; }
  bool uvStartsAtTop() const override { return false; }
};
const NullGraphicsDevice g_nullDevice;
const GraphicsDevice* g_current = &g_nullDevice;
}  // namespace

const GraphicsDevice& GraphicsDevice::current() { return *g_current; }

const GraphicsDevice* GraphicsDevice::SetCurrent(const GraphicsDevice* device) {
  const GraphicsDevice* previous = g_current;
  // Null selects the built-in device, so current() always has something to dereference.
  g_current = device ? device : &g_nullDevice;
  return previous;
}

}  // namespace engine
