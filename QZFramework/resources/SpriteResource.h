#pragma once
// SpriteResource: the sprite view of a texture resource's image. There is exactly one per
// TextureResource (its `spriteResource`), sharing its path; it is reached only through it.
// - It looks up no dependencies.
// - Announcing it announces its texture when that is None; loading it first awaits the texture's
//   load, then loads the sprite itself. Sprite loads are not logged.
// - It is released with its texture (reset to None, never replaced); see TextureResource.
#include <array>
#include <memory>

#include "QZFramework/resources/AResourceBase.h"

namespace QZ::Framework {

class TextureResource;

class SpriteResource final : public AResourceBase<engine::Sprite, engine::Sprite*> {
 public:
  SpriteResource(ConstructKey, std::string path, std::weak_ptr<TextureResource> textureResource)
      : AResourceBase(std::move(path), false), _textureResource(std::move(textureResource)) {}
  std::string_view fullName() const override { return "QZ.Framework.SpriteResource"; }

  void SetPreloadStatus() override;
  engine::Task<> PreLoadAsync(LoadPriority thePriority) override;
  std::shared_ptr<TextureResource> textureResource() const { return _textureResource.lock(); }

 protected:
  static constexpr std::array<std::string_view, 2> kExtensions{".png", ".jpg"};
  std::span<const std::string_view> _extensionArray() const override { return kExtensions; }
  engine::Sprite* _value() override { return _asset.get(); }

 private:
  friend class TextureResource;
  std::weak_ptr<TextureResource> _textureResource;  // the texture owns its sprite
};

}  // namespace QZ::Framework
