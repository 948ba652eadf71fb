#pragma once
// Shorthands that hand a resource path to the resource users of an image's object (the localised
// images use them).
// - ImageExtend::ChangeSpriteBy(image, path, loadComplete): a null image or an empty path logs
//   "参数错误". Otherwise the object's SpriteResourceUser (added when missing) switches to the
//   path's sprite resource; when the sprite is there (a failed load gives none) the image shows
//   it and loadComplete(sprite) is called (may be empty). Asking again for the resource the user
//   already holds shows its sprite at once when it is loaded.
// - RawImageExtend::ChangeTextureBy(image, path): the same with the object's TextureResourceUser,
//   which shows the texture in the raw image; no completion callback.
// Main thread only.
#include <functional>
#include <string_view>

namespace engine {
class Image;
class RawImage;
class Sprite;
}  // namespace engine

namespace QZ::Framework {

class ImageExtend {
 public:
  static void ChangeSpriteBy(engine::Image* image, std::string_view path,
                             std::function<void(engine::Sprite*)> loadComplete);
};

class RawImageExtend {
 public:
  static void ChangeTextureBy(engine::RawImage* image, std::string_view path);
};

}  // namespace QZ::Framework
