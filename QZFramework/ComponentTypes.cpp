#include "QZFramework/ComponentTypes.h"

#include "QZFramework/effects/ExternalPlayableListener.h"
#include "QZFramework/audio/AudioService.h"
#include "QZFramework/resources/PrefabResourceUser.h"
#include "QZFramework/resources/SpriteResourceUser.h"
#include "QZFramework/resources/TextureResourceUser.h"
#include "engine/assets/ComponentRegistry.h"

namespace QZ::Framework {

void RegisterFrameworkComponentTypes() {
  // The resource users have no authored fields: they are added at run time, and a copied
  // instance gets an empty one.
  engine::ComponentRegistry::Register<PrefabResourceUser>("PrefabResourceUser");
  engine::ComponentRegistry::Register<SpriteResourceUser>("SpriteResourceUser");
  engine::ComponentRegistry::Register<TextureResourceUser>("TextureResourceUser");
  engine::ComponentRegistry::Register<ExternalPlayableListener>("ExternalPlayableListener")
      .Field("m_AnimationLifeTime", &ExternalPlayableListener::m_AnimationLifeTime)
      .Field("m_EndPosition", &ExternalPlayableListener::m_EndPosition)
      .Field("m_ForceSampleAtStart", &ExternalPlayableListener::m_ForceSampleAtStart);
  // The scene's audio start: its mixer is an asset reference ({"bundle", "asset", "type":
  // "AudioMixer"}).
  engine::ComponentRegistry::Register<AudioManager>("AudioManager")
      .Property("masterMixer", &AudioManager::masterMixer, &AudioManager::set_masterMixer);
}

}  // namespace QZ::Framework
