#pragma once
// SpriteResourceUser: holds the sprite an image on its object shows (see AResourceUser).
// - SpriteLoadComplete: called once, with the value of the next switch (the sprite, or null when
//   its load failed), then cleared; set it again for the next one.
// - OnUnUsedResource lets go of the sprite.
#include <functional>
#include <memory>

#include "QZFramework/resources/AResourceUser.h"
#include "QZFramework/resources/SpriteResource.h"

namespace QZ::Framework {

class SpriteResourceUser final : public AResourceUser<engine::Sprite, engine::Sprite*> {
 public:
  ~SpriteResourceUser() override;

  std::function<void(engine::Sprite*)> SpriteLoadComplete;

  std::shared_ptr<Resource> resource() const override { return _resource; }
  void set_resource(const std::shared_ptr<Resource>& value) override { _Hold(_resource, value); }
  void OnUsedResource(engine::Sprite* sprite) override;
  void OnUnUsedResource() override { _Release(_resource); }

 private:
  std::shared_ptr<SpriteResource> _resource;
};

}  // namespace QZ::Framework
