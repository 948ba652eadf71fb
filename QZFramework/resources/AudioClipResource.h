/*
 * Binds the shared resource loading to audio clips by supplying the accepted extensions, the name
 * for messages and the typed pointer.
 */
#pragma once
// AudioClipResource: an audio clip (".mp3", ".wav"); `value` is the clip.
#include <array>

#include "QZFramework/resources/AResourceBase.h"

namespace QZ::Framework {

class AudioClipResource final : public AResourceBase<engine::AudioClip, engine::AudioClip*> {
 public:
  AudioClipResource(ConstructKey, std::string path) : AResourceBase(std::move(path), true) {}
  std::string_view fullName() const override { return "QZ.Framework.AudioClipResource"; }

 protected:
  // Order matters: for "Audio/Hit", "Audio/Hit.mp3" is tried before "Audio/Hit.wav" and wins if
  // both have manifest entries.
  static constexpr std::array<std::string_view, 2> kExtensions{".mp3", ".wav"};
  std::span<const std::string_view> _extensionArray() const override { return kExtensions; }
  engine::AudioClip* _value() override { return _asset.get(); }
};

}  // namespace QZ::Framework
