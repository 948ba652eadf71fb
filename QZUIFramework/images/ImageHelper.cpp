/*
 * Makes a tiny transparent texture and a sprite over it on demand and keeps both per engine. Both
 * getters go through Create, which returns at once while the pair lives.
 */
#include "QZUIFramework/images/ImageHelper.h"

#include <memory>

#include "engine/core/Engine.h"

namespace QZ::Framework {

namespace {

struct State {
  engine::Ref<engine::Texture2D> m_TransparentTexture;
  engine::Ref<engine::Sprite> m_TransparentSprite;
};
State& s() { return engine::EngineOwned<State>(); }

void Create() {
  State& state = s();
  // The sprite is built on the texture, so losing either one remakes both.
  if (state.m_TransparentSprite && state.m_TransparentTexture) return;
  auto image = std::make_shared<engine::ImageData>();
  image->width = 2;
  image->height = 2;
  image->rgba.assign(2 * 2 * 4, 0);
  // The texture comes first, because the sprite's constructor takes a pointer to it.
  state.m_TransparentTexture = engine::AssetStore::Add(
      std::make_unique<engine::Texture2D>("TransparentTexture", std::move(image)));
  state.m_TransparentSprite = engine::AssetStore::Add(
      std::make_unique<engine::Sprite>("TransparentSprite", state.m_TransparentTexture.get(),
                                       engine::Rect{0, 0, 2, 2}, engine::Vector2{0.5f, 0.5f}));
}

}  // namespace

engine::Sprite* ImageHelper::transparentSprite() {
  Create();
  return s().m_TransparentSprite.get();
}

engine::Texture2D* ImageHelper::transparentTexture() {
  Create();
  return s().m_TransparentTexture.get();
}

}  // namespace QZ::Framework
