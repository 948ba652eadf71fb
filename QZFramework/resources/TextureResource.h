#pragma once
// TextureResource: a texture (".png", ".jpg"); `value` is the texture.
// - spriteResource: the one SpriteResource of this image, created on first request and kept.
// - Release: besides the common rules, a loaded sprite must be releasable too (a sprite that is
//   not loaded never blocks). Releasing the texture first releases the sprite's asset and resets
//   the sprite to None.
#include <array>
#include <memory>

#include "QZFramework/resources/AResourceBase.h"
#include "QZFramework/resources/SpriteResource.h"

namespace QZ::Framework {

class TextureResource final : public AResourceBase<engine::Texture2D, engine::Texture2D*> {
 public:
  TextureResource(ConstructKey, std::string path) : AResourceBase(std::move(path), true) {}
  std::string_view fullName() const override { return "QZ.Framework.TextureResource"; }

  const std::shared_ptr<SpriteResource>& spriteResource();

 protected:
  static constexpr std::array<std::string_view, 2> kExtensions{".png", ".jpg"};
  std::span<const std::string_view> _extensionArray() const override { return kExtensions; }
  engine::Texture2D* _value() override { return _asset.get(); }
  bool _canUnload() const override;
  void _Unload() override;

 private:
  std::shared_ptr<SpriteResource> _spriteResource;
};

}  // namespace QZ::Framework
