#include "QZFramework/resources/TextureResource.h"

#include "QZUtility/awaiter/Awaiters.h"

namespace QZ::Framework {

// ---------------------------------------------------------------------------------------------
// TextureResource
// ---------------------------------------------------------------------------------------------
const std::shared_ptr<SpriteResource>& TextureResource::spriteResource() {
  if (!_spriteResource) {
    // The sprite gets a weak pointer, as a strong one would close a cycle that keeps both alive.
    auto self = std::static_pointer_cast<TextureResource>(shared_from_this());
    _spriteResource = Create<SpriteResource>(_path, std::weak_ptr<TextureResource>(self));
  }
  return _spriteResource;
}

bool TextureResource::_canUnload() const {
  if (!AResourceBase::_canUnload()) return false;
  if (!_spriteResource) return true;
  switch (_spriteResource->loadStatus()) {
    case LoadStatus::Loading: return false;
    case LoadStatus::Complete: return _spriteResource->_canUnload();
    default: return true;  // not loaded: nothing of it to keep
  }
}

void TextureResource::_Unload() {
  if (_spriteResource && _spriteResource->loadStatus() == LoadStatus::Complete)
    _spriteResource->_DoUnload(false);
  AResourceBase::_Unload();
}

// ---------------------------------------------------------------------------------------------
// SpriteResource
// ---------------------------------------------------------------------------------------------
void SpriteResource::SetPreloadStatus() {
  if (auto texture = _textureResource.lock();
      texture && texture->loadStatus() == LoadStatus::None) {
    texture->SetPreloadStatus();
  }
  AResourceBase::SetPreloadStatus();
}

engine::Task<> SpriteResource::PreLoadAsync(LoadPriority thePriority) {
  auto self = shared_from_this();
  if (_loadStatus == LoadStatus::None) SetPreloadStatus();
  if (auto texture = _textureResource.lock();
      texture && !LoadStatusExtend::IsFinished(texture->loadStatus())) {
    const engine::Task<> textureLoad = texture->PreLoadAsync(thePriority);
    co_await textureLoad;
  }
  const engine::Task<> load = AResourceBase<void, void>::PreLoadAsync(thePriority);
  co_await load;
}

}  // namespace QZ::Framework
