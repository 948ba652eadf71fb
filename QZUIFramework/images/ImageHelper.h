#pragma once
// ImageHelper: the one transparent sprite images show while they have nothing to show.
// - transparentSprite: made on first use from a 2x2 texture whose four pixels are (0, 0, 0, 0),
//   covering it whole with a centre pivot; the same sprite from then on. Run-time assets belong to
//   the engine: a new engine (or a sprite destroyed meanwhile) gets a new one.
// Main thread only.
#include "engine/assets/Asset.h"

namespace QZ::Framework {

class ImageHelper {
 public:
  static engine::Sprite* transparentSprite();
  static engine::Texture2D* transparentTexture();
};

}  // namespace QZ::Framework
