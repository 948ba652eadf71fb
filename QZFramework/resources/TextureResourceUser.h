#pragma once
// TextureResourceUser: holds the texture the raw image on its object shows (see AResourceUser).
// The raw image is the first live component of the object that is the engine's RawImage or an
// ITextureTarget (a stand-in), found before the user's first frame (Start).
// - Start: shows the held texture if it is Complete, else clears the image.
// - OnUsedResource(texture): shows it when both the image and the texture are there.
// - OnUnUsedResource: lets go of the texture and clears the image (an empty request clears it).
#include <memory>

#include "QZFramework/resources/AResourceUser.h"
#include "QZFramework/resources/ITextureTarget.h"
#include "QZFramework/resources/TextureResource.h"

namespace engine {
class RawImage;
}

namespace QZ::Framework {

class TextureResourceUser final : public AResourceUser<engine::Texture2D, engine::Texture2D*> {
 public:
  ~TextureResourceUser() override;

  void Start() override;

  std::shared_ptr<Resource> resource() const override { return _resource; }
  void set_resource(const std::shared_ptr<Resource>& value) override { _Hold(_resource, value); }
  void OnUsedResource(engine::Texture2D* texture) override;
  void OnUnUsedResource() override;

  // The image found by Start, or null (none, or destroyed since).
  ITextureTarget* image() const;
  engine::RawImage* rawImage() const;

 private:
  // Shows `texture` (null: nothing) in whichever target was found; false without one.
  bool _Show(engine::Texture2D* texture);

  engine::Ref<engine::Component> _image;
  std::shared_ptr<TextureResource> _resource;
};

}  // namespace QZ::Framework
