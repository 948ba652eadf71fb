#pragma once
// ImageFader: fades freshly loaded images in, all of them in one step at the end of the frame.
// - EnqueueImage(image): nothing for an image with m_IgnoreFade (or null); otherwise an entry
//   {image, now, 0, the image's current alpha}. Now is the framework clock (Common::time).
// - LastLateUpdate: run last in every frame by WndManager, before the sorting pass. First the
//   entries are compacted in order: those without an image (destroyed, or finished) go; an image
//   entered more than once keeps its first entry, restarted now. Then every image's alpha becomes
//   the linear step from startAlpha to targetAlpha by elapsed / ImageService::fadeTime (the
//   target once the time is over); an entry that reached its target is finished.
// - Storage grows to 8 entries at the first enqueue, then doubles; a frame allocates nothing once
//   it has grown. Engine-owned: a new engine starts empty.
// Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Image;
}

namespace QZ::Framework {

struct ImageFadeInfo {
  engine::Ref<engine::Image> image;  // null when finished (or destroyed)
  float startTime = 0;
  float startAlpha = 0;
  float targetAlpha = 0;
};

class ImageFader {
 public:
  static void EnqueueImage(engine::Image* image);
  static void LastLateUpdate();

  // Inspection.
  static int32_t count();
  static int32_t capacity();
  static const ImageFadeInfo* infos();
};

}  // namespace QZ::Framework
