#include "QZFramework/resources/SpriteResourceUser.h"

#include <utility>

namespace QZ::Framework {

SpriteResourceUser::~SpriteResourceUser() { SpriteResourceUser::OnUnUsedResource(); }

void SpriteResourceUser::OnUsedResource(engine::Sprite* sprite) {
  // Cleared before the call: the callback may set the next one.
  if (auto complete = std::exchange(SpriteLoadComplete, nullptr)) complete(sprite);
}

}  // namespace QZ::Framework
