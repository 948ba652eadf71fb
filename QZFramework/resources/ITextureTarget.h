#pragma once
// ITextureTarget: a component that shows a whole texture (a raw image). TextureResourceUser drives
// the one on its object. Implemented by a component (the object's raw image); the engine's UI layer
// is not a dependency of the resource system.
namespace engine {
class Texture2D;
}

namespace QZ::Framework {

class ITextureTarget {
 public:
  virtual ~ITextureTarget() = default;
  // Null shows nothing.
  virtual void SetTexture(engine::Texture2D* texture) = 0;
};

}  // namespace QZ::Framework
