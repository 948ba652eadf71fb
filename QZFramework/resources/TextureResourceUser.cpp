#include "QZFramework/resources/TextureResourceUser.h"

#include "engine/scene/GameObject.h"

namespace QZ::Framework {

TextureResourceUser::~TextureResourceUser() { TextureResourceUser::OnUnUsedResource(); }

ITextureTarget* TextureResourceUser::image() const {
  return dynamic_cast<ITextureTarget*>(_image.get());
}

void TextureResourceUser::Start() {
  for (const auto& component : gameObject()->components()) {
    if (component->destroyed() || !dynamic_cast<ITextureTarget*>(component.get())) continue;
    _image = component.get();
    break;
  }
  ITextureTarget* target = image();
  if (!target) return;
  const bool complete = _resource && _resource->loadStatus() == LoadStatus::Complete;
  target->SetTexture(complete ? _resource->value() : nullptr);
}

void TextureResourceUser::OnUsedResource(engine::Texture2D* texture) {
  if (ITextureTarget* target = image(); target && texture) target->SetTexture(texture);
}

void TextureResourceUser::OnUnUsedResource() {
  _Release(_resource);
  if (ITextureTarget* target = image()) target->SetTexture(nullptr);
}

}  // namespace QZ::Framework
