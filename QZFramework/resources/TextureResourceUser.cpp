#include "QZFramework/resources/TextureResourceUser.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RawImage.h"

namespace QZ::Framework {

TextureResourceUser::~TextureResourceUser() { TextureResourceUser::OnUnUsedResource(); }

ITextureTarget* TextureResourceUser::image() const {
  return dynamic_cast<ITextureTarget*>(_image.get());
}

engine::RawImage* TextureResourceUser::rawImage() const {
  return dynamic_cast<engine::RawImage*>(_image.get());
}

bool TextureResourceUser::_Show(engine::Texture2D* texture) {
  if (ITextureTarget* target = image()) {
    target->SetTexture(texture);
    return true;
  }
  if (engine::RawImage* raw = rawImage()) {
    raw->set_texture(texture);
    return true;
  }
  return false;
}

void TextureResourceUser::Start() {
  for (const auto& component : gameObject()->components()) {
    if (component->destroyed()) continue;
    if (!dynamic_cast<ITextureTarget*>(component.get()) &&
        !dynamic_cast<engine::RawImage*>(component.get()))
      continue;
    _image = component.get();
    break;
  }
  const bool complete = _resource && _resource->loadStatus() == LoadStatus::Complete;
  _Show(complete ? _resource->value() : nullptr);
}

void TextureResourceUser::OnUsedResource(engine::Texture2D* texture) {
  if (texture) _Show(texture);
}

void TextureResourceUser::OnUnUsedResource() {
  _Release(_resource);
  _Show(nullptr);
}

}  // namespace QZ::Framework
