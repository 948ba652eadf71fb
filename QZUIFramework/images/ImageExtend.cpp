/*
 * Takes a path to an engine resource and hands that resource to a user component on the image's
 * own object, which is added when missing. The sprite call also leaves a callback on the user that
 * shows the sprite and passes it on, while the texture call leaves showing to the user.
 */
#include "QZUIFramework/images/ImageExtend.h"

#include <utility>

#include "QZFramework/resources/ResourceManager.h"
#include "QZFramework/resources/SpriteResourceUser.h"
#include "QZFramework/resources/TextureResourceUser.h"
#include "QZUtility/log/Common.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace QZ::Framework {

namespace {

template <class T>
T* GetOrAdd(engine::GameObject* go) {
  if (T* found = go->GetComponent<T>()) return found;
  return go->AddComponent<T>();
}

}  // namespace

void ImageExtend::ChangeSpriteBy(engine::Image* image, std::string_view path,
                                 std::function<void(engine::Sprite*)> loadComplete) {
  if (!image || path.empty()) {
    Common::LogError("参数错误");
    return;
  }
  auto resource = ResourceManager::GetResource<engine::Sprite>(path);
  if (!resource) return;
  auto* user = GetOrAdd<SpriteResourceUser>(image->gameObject());
  // The callback can outlive the image, so it holds a checked reference: a destroyed image is
  // skipped, but loadComplete still gets the sprite.
  engine::Ref<engine::Image> target(image);
  auto show = [target, loadComplete = std::move(loadComplete)](engine::Sprite* sprite) {
    if (!sprite) return;
    if (target) target->set_sprite(sprite);
    if (loadComplete) loadComplete(sprite);
  };
  if (user->resource() == resource) {
    // The user would complete at once with nothing: the held sprite is shown here.
    if (resource->loadStatus() == LoadStatus::Complete) show(resource->value());
    return;
  }
  // Installed before SetResource, so that a completion during that call already finds it.
  user->SpriteLoadComplete = std::move(show);
  (void)user->SetResource(std::move(resource));
}

void RawImageExtend::ChangeTextureBy(engine::RawImage* image, std::string_view path) {
  if (!image || path.empty()) {
    Common::LogError("参数错误");
    return;
  }
  auto resource = ResourceManager::GetResource<engine::Texture2D>(path);
  if (!resource) return;
  (void)GetOrAdd<TextureResourceUser>(image->gameObject())->SetResource(std::move(resource));
}

}  // namespace QZ::Framework
