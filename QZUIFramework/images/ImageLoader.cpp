/*
 * Turns a request for a path into a sprite on the object's image, across a load that may take
 * several frames. SetImage records the path and the held resource, then starts _LoadAsync, which
 * compares its own resource with the held one when it resumes and gives up if they differ. A shown
 * sprite may then go on to ImageFader.
 */
#include "QZUIFramework/images/ImageLoader.h"

#include <exception>
#include <utility>

#include "QZFramework/resources/ResourceManager.h"
#include "QZUIFramework/images/ImageFader.h"
#include "QZUIFramework/images/ImageHelper.h"
#include "QZUIFramework/images/ImageService.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

namespace QZ::Framework {

ImageLoader::~ImageLoader() { ReleaseResource(); }

engine::Image* ImageLoader::image() const { return m_Image.get(); }

bool ImageLoader::_FindImage() {
  if (!m_Image) m_Image = GetComponent<engine::Image>();
  return m_Image.get() != nullptr;
}

void ImageLoader::_ShowTransparent() {
  engine::Sprite* transparent = ImageHelper::transparentSprite();
  if (m_Image && m_Image->sprite() != transparent) m_Image->set_sprite(transparent);
}

// Exceptions stop here, so the caller's remaining steps still run after a throwing action.
void ImageLoader::_Call(const Action& action) {
  if (!action || action.IsNoOp()) return;
  try {
    action();
  } catch (...) {
    Common::LogException(std::current_exception());
  }
}

void ImageLoader::SetImage(const std::string& name, Action action) {
  if (!_FindImage()) return;
  if (name.empty()) {
    _ShowTransparent();
    ReleaseResource();
    m_ImageName.clear();
    _Call(action);
    return;
  }
  if (name == m_ImageName) {
    _Call(action);
    return;
  }
  auto resource = ResourceManager::GetResource<engine::Sprite>(name);
  if (!resource) return;
  if (m_Image->m_AutoUseTransparentSprite) _ShowTransparent();
  m_ImageName = name;
  // Must come before _LoadAsync, which gives up when the held resource is not its own. A copy is
  // passed because the load needs the pointer too.
  SetResource(resource);
  // Not awaited: the task keeps itself alive and checks the loader again when it resumes.
  (void)_LoadAsync(engine::Ref<ImageLoader>(this), std::move(resource), std::move(action),
                   engine::Time::frameCount());
}

engine::Task<> ImageLoader::_LoadAsync(engine::Ref<ImageLoader> self,
                                       std::shared_ptr<SpriteResource> resource, Action action,
                                       int32_t frame) {
  const engine::Task<engine::Sprite*> load = resource->LoadAsync(LoadPriority::High);
  engine::Sprite* sprite = co_await load;
  // Overtaken by a newer request, or the loader or its image gone: nothing of this one shows.
  if (!self || self->m_SpriteResource != resource || !self->m_Image) co_return;
  engine::Image* image = self->m_Image.get();
  if (!sprite) {
    // Not an empty sprite with the path remembered: a later request of the path would "complete"
    // at once and show nothing.
    Common::LogError("ImageLoader: 载入图片失败: " + resource->path());
    self->_ShowTransparent();
    self->m_ImageName.clear();
    self->ReleaseResource();
    // Called after the path and the resource are cleared, so an action that asks for the same path
    // again starts a new load.
    _Call(action);
    co_return;
  }
  image->set_sprite(sprite);
  _Call(action);
  // Checked again because the action may have destroyed the loader or its image.
  if (!self || !self->m_Image) co_return;
  // A load that ends in the frame of its request fades only with alwaysFade on.
  if (engine::Time::frameCount() != frame || ImageService::alwaysFade())
    ImageFader::EnqueueImage(self->m_Image.get());
}

void ImageLoader::SetResource(std::shared_ptr<SpriteResource> resource) {
  ReleaseResource();
  if (!resource) return;
  m_SpriteResource = std::move(resource);
  m_SpriteResource->AddReference(ResourceReferencer::Of(this), "");
}

void ImageLoader::ReleaseResource() {
  // The member is emptied before the reference goes, so a second call, as from OnDestroy and then
  // the destructor, does nothing.
  if (auto previous = std::exchange(m_SpriteResource, nullptr))
    previous->RemoveReference(ResourceReferencer::Of(this), "");
}

}  // namespace QZ::Framework
