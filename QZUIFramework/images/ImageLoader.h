#pragma once
// ImageLoader: puts a sprite loaded by resource path into the image on its object, keeps that
// sprite's resource referenced (this component is the referencer) and fades the image in.
//
// SetImage(name, action), asynchronous:
// - No image on the object: nothing happens (the action is not called).
// - Empty name: the transparent sprite (ImageHelper), the resource let go, the path forgotten;
//   the action is called at once.
// - The path last asked for (shown or still loading): the action is called at once, nothing is
//   loaded again.
// - Otherwise the path's resource must be a sprite resource, else nothing happens. It becomes the
//   held resource at once (the previous one is let go; m_AutoUseTransparentSprite shows the
//   transparent sprite meanwhile) and loads with high priority. When it arrives and nothing newer
//   was asked for (and the loader and its image still live): the sprite is shown, the action is
//   called, and the image fades in when the load took a frame or more or ImageService::alwaysFade.
// - A failed load (no sprite): the transparent sprite, the path forgotten, the failed resource let
//   go, an error logged, and the action still called; the next request of that path loads again.
// - An action that throws is logged; the loader stays consistent.
// SetResource / ReleaseResource: the held resource, referenced once by this loader.
// Destroying the loader (or freeing one that never became active) lets go.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "QZFramework/resources/SpriteResource.h"
#include "engine/core/Delegate.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"

namespace engine {
class Image;
}

namespace QZ::Framework {

class ImageLoader final : public engine::Behaviour {
 public:
  using Action = engine::Delegate<void()>;

  ~ImageLoader() override;
  void OnDestroy() override { ReleaseResource(); }

  void SetImage(const std::string& name, Action action);
  void SetResource(std::shared_ptr<SpriteResource> resource);
  void ReleaseResource();

  engine::Image* image() const;
  const std::string& imageName() const { return m_ImageName; }
  const std::shared_ptr<SpriteResource>& spriteResource() const { return m_SpriteResource; }

 private:
  static engine::Task<> _LoadAsync(engine::Ref<ImageLoader> self,
                                   std::shared_ptr<SpriteResource> resource, Action action,
                                   int32_t frame);
  static void _Call(const Action& action);
  void _ShowTransparent();
  bool _FindImage();

  engine::Ref<engine::Image> m_Image;
  std::string m_ImageName;
  std::shared_ptr<SpriteResource> m_SpriteResource;
};

}  // namespace QZ::Framework
